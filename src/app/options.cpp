#include "app/options.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace mbs {

const char* const kUsage =
    "usage: marker_backsolve [--memory SIZE] [--plots [--map FILE] [--window N]]\n"
    "       marker_backsolve --help | --version\n"
    "\n"
    "Back-solves the allele-substitution effect of every SNP on every trait from a\n"
    "genomic evaluation (DGVs and the ZPZZP-1 matrix), and recomputes genomic breeding\n"
    "values from genotypes. It runs in the current directory, reads its settings from\n"
    "\"marker_backsolve.inp\" there and writes its files there.\n"
    "\n"
    "Reads:  marker_backsolve.inp, ZPZZP-1_first_10_lines.txt, genotype_statistics.txt;\n"
    "        when computing effects: ZPZZP-1.bin, Animal_ID_in_ZPZZP-1.txt and the DGV\n"
    "        file named on line 1; with \"read_SNP_effects\" on line 7: the stored effects\n"
    "        (SNP-effects.txt or the file named after it); the genotype file named on\n"
    "        line 2 unless it is \"no\".\n"
    "Writes: SNP-effects.txt (when computing effects), GEBVs.txt (with a genotype file),\n"
    "        WARNING_ERROR_marker_backsolv.log, and with an eighth parameter line one\n"
    "        directory per trait (1/, 2/, ...) of input files for vantor.\n"
    "Progress lines with CPU and wall-clock seconds go to standard output.\n"
    "\n"
    "Options:\n"
    "  --memory SIZE  working memory for the matrix blocks and genotype chunks, with K, M\n"
    "                 or G; a bare number is MiB (default 16M). The matrix and the\n"
    "                 genotypes are streamed through it, so any size of data runs in it.\n"
    "  --plots        also write SNP-variance.txt (per locus and trait the variance of its\n"
    "                 contribution, SD^2 x effect^2, and its percent), SNP-windows.txt (the\n"
    "                 same summed over windows of adjacent loci) and plots/ (per trait an SVG\n"
    "                 of the variance along the genome; after a validation report, an SVG of\n"
    "                 recomputed against initial DGV).\n"
    "  --map FILE     with --plots: a plink .map or .bim file, one line per locus in locus\n"
    "                 order; windows then stay within a chromosome and the plots place loci\n"
    "                 by chromosome and position.\n"
    "  --window N     with --plots: loci per window (default 20).\n"
    "\n"
    "Example: marker_backsolve --memory 256M --plots --map chip.bim --window 50\n"
    "\n"
    "Exit status: 0 complete, 1 I/O failure, 2 bad usage, 9 inconsistent input.\n";

std::optional<std::uint64_t> parse_memory_size(std::string_view text) {
  std::uint64_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end == text.data()) return std::nullopt;
  const std::string_view suffix(end, static_cast<std::size_t>(text.data() + text.size() - end));
  int shift = 20;  // a bare number is MiB
  if (suffix == "K" || suffix == "k") {
    shift = 10;
  } else if (suffix == "M" || suffix == "m") {
    shift = 20;
  } else if (suffix == "G" || suffix == "g") {
    shift = 30;
  } else if (!suffix.empty()) {
    return std::nullopt;
  }
  constexpr std::uint64_t kLargest = std::uint64_t{1} << 50;
  if (number == 0 || number > (kLargest >> shift)) return std::nullopt;
  return number << shift;
}

CommandLine parse_command_line(const std::vector<std::string_view>& arguments) {
  CommandLine line;
  auto refuse = [&line](std::string reason) {
    line.action = CommandLine::Action::refuse;
    line.refusal = std::move(reason);
    return line;
  };
  if (arguments.size() == 1 && arguments[0] == "--help") {
    line.action = CommandLine::Action::help;
    return line;
  }
  if (arguments.size() == 1 && arguments[0] == "--version") {
    line.action = CommandLine::Action::version;
    return line;
  }
  if (arguments.size() > 1 && (arguments[0] == "--help" || arguments[0] == "--version")) {
    return refuse("unexpected argument '" + std::string(arguments[1]) + "' (see --help)");  // they stand alone
  }
  bool map_given = false;
  bool window_given = false;
  std::vector<std::string_view> seen;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    const bool has_value = i + 1 < arguments.size();
    // A second value would silently win over the first: which one was meant is unknown.
    const bool is_option = argument == "--memory" || argument == "--plots" || argument == "--map" || argument == "--window";
    if (is_option && std::find(seen.begin(), seen.end(), argument) != seen.end()) {
      return refuse(std::string(argument) + " is given twice; give it once (see --help)");
    }
    seen.push_back(argument);
    if (argument == "--memory") {
      if (!has_value) return refuse("--memory needs a size, e.g. --memory 256M");
      const std::string_view value = arguments[++i];
      const std::optional<std::uint64_t> bytes = parse_memory_size(value);
      if (!bytes) {
        return refuse("--memory takes a size such as 512K, 256M or 4G (a bare number is MiB), not '" +
                      std::string(value) + "'");
      }
      line.options.working_memory = *bytes;
    } else if (argument == "--plots") {
      line.options.plots = true;
    } else if (argument == "--map") {
      if (!has_value) return refuse("--map needs a file name, e.g. --map chip.bim");
      line.options.map_file = std::string(arguments[++i]);
      map_given = true;
    } else if (argument == "--window") {
      if (!has_value) return refuse("--window needs a number of loci, e.g. --window 20");
      const std::string_view value = arguments[++i];
      std::int32_t loci = 0;
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), loci);
      if (error != std::errc() || end != value.data() + value.size() || loci < 1) {
        return refuse("--window takes a number of loci of at least 1, not '" + std::string(value) + "'");
      }
      line.options.window = loci;
      window_given = true;
    } else {
      // --help and --version stand alone; anything else is refused.
      return refuse("unexpected argument '" + std::string(argument) + "' (see --help)");
    }
  }
  // The map and the window shape only what --plots writes: alone they would do nothing.
  if ((map_given || window_given) && !line.options.plots) {
    return refuse(std::string(map_given ? "--map" : "--window") + " only works with --plots");
  }
  return line;
}

}  // namespace mbs
