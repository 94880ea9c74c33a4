/*
 * Turns the words of the command line into one CommandLine: an action, with either the settings of
 * a run or the text of a refusal. parse_command_line deals with help and version first, then walks
 * the words once and hands each value to a small parser that yields nothing, or false, for text it
 * cannot use. Which options need each other is tested only after that walk, because they may come
 * in any order. The first problem found ends the parsing with its message. Nothing is printed and
 * no file is opened here: main acts on the result.
 */
#include "app/options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/file_names.h"
#include "textio/fixed_text.h"
#include "textio/words.h"

namespace mbs {

// main prints this text as it stands for --help. The defaults and limits quoted in it are plain
// words, not taken from the code, so a change to an option, its default or its range has to be
// made here too. The literals join into one string, which is why each line carries its own
// newline.
const char* const kUsage =
    "usage: marker_backsolve [--memory SIZE] [--plots] [--map FILE] [--window N|SPAN]\n"
    "                        [--window-step] [--weights METHOD] [--summary] [--plan]\n"
    "                        [--regions [--region-threshold PERCENT] [--region-gap N|SPAN]]\n"
    "                        [--vcf-dosage] [--report] [--previous FILE [--previous-map FILE]]\n"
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
    "        line 2 unless it is \"no\": text, a plink .bed (its .bim and .fam beside\n"
    "        it) or a VCF/BCF (plain, gzip or BGZF), recognised by their content.\n"
    "Writes: SNP-effects.txt (when computing effects), GEBVs.txt (with a genotype file),\n"
    "        WARNING_ERROR_marker_backsolv.log, and with an eighth parameter line one\n"
    "        directory per trait (1/, 2/, ...) of input files for vantor.\n"
    "Progress lines with CPU and wall-clock seconds go to standard output.\n"
    "\n"
    "Options (a value follows its option after a blank or an '=': --memory 256M or\n"
    "--memory=256M):\n"
    "  --memory SIZE  working memory for the matrix blocks and genotype chunks, with K, M\n"
    "                 or G; a bare number is MiB (default 16M). The matrix and the\n"
    "                 genotypes are streamed through it, so any size of data runs in it.\n"
    "  --plots        also write SNP-variance.txt (per locus and trait the variance of its\n"
    "                 contribution, SD^2 x effect^2, and its percent), SNP-windows.txt (the\n"
    "                 same summed over windows of adjacent loci) and plots/ (per trait an SVG\n"
    "                 of the variance along the genome; after a validation report, an SVG of\n"
    "                 recomputed against initial DGV).\n"
    "  --map FILE     with --plots, --regions or --summary: a plink .map or .bim file, one\n"
    "                 line per locus in locus order; windows then stay within a chromosome\n"
    "                 and the plots place loci by chromosome and position.\n"
    "  --window N     with --plots or --regions: loci per window (default 20); or a SPAN in\n"
    "                 base pairs such as 1Mb, 500kb or 20000bp (needs --map): a window holds\n"
    "                 the loci of one chromosome within that span of its first locus.\n"
    "  --window-step  windows side by side, each locus in one, instead of one window\n"
    "                 starting at every locus.\n"
    "  --weights METHOD  also write SNP-weights.txt: per locus one weight per trait for the\n"
    "                 next round of a weighted evaluation. METHOD u2pq: u^2 x 2p(1-p) (p =\n"
    "                 mean / 2 of the statistics file); u2: u^2; nonlinearA[:C]:\n"
    "                 C^(|u|/sd(u) - 2), C 1.125 by default. Scaled per trait so that the\n"
    "                 sum of w x 2p(1-p) equals the sum of 2p(1-p).\n"
    "  --regions      also write SNP-regions.txt: per trait the windows reaching\n"
    "                 --region-threshold percent of the variance (default 1), merged where\n"
    "                 they lie within --region-gap of each other (loci, or a SPAN with\n"
    "                 base-pair windows; default one window), with chromosome, positions,\n"
    "                 loci, lead locus and share; with --plots the plots mark them.\n"
    "  --summary      also write SNP-summary.tsv (needs --map): a header, then per locus\n"
    "                 chromosome, base_pair_location, variant_id, with a .bim effect_allele\n"
    "                 (the counted one) and other_allele, and per trait the effect, the\n"
    "                 variance percent and, with --weights, the weight; tab-separated.\n"
    "  --map FILE.bim also without --plots: the evaluation's .bim. A .bed or VCF genotype\n"
    "                 file then counts, at each locus, the copies of the .bim's first\n"
    "                 allele (matched by its letters), and its variants must lie where the\n"
    "                 map places the loci. Without it a .bed counts its own first allele\n"
    "                 and a VCF its ALT allele; a file whose means look flipped against\n"
    "                 genotype_statistics.txt at many loci stops the run.\n"
    "  --vcf-dosage   a VCF genotype file's values are its DS dosages (of the counted\n"
    "                 allele), not its GT calls.\n"
    "  --report       also write report.html: the run on one page for any browser, offline\n"
    "                 and printable (inputs, options, counts, step times, warnings, the\n"
    "                 validation, the variance along the genome with the top candidate\n"
    "                 regions, the distribution of the recomputed breeding values); with\n"
    "                 --plots it shows the plots too.\n"
    "  --plan         also print the run's plan as one line on standard error before its\n"
    "                 first pass: its threads by role and what each pass holds in memory.\n"
    "  --previous FILE also write SNP-changes.txt: this evaluation's effects beside those\n"
    "                 of an earlier SNP-effects.txt, loci matched by number: per trait the\n"
    "                 correlation and slope of the effects, the change of the intercept,\n"
    "                 the windows whose share of the variance moved most, the loci that\n"
    "                 changed most, and the loci only one of them has (also on the page);\n"
    "                 with a genotype file, the correlation of the animals' breeding values\n"
    "                 under both, scored in the same pass.\n"
    "  --previous-map FILE  with --previous and --map: the earlier evaluation's map; loci\n"
    "                 are then matched by variant ID, for a changed SNP panel.\n"
    "\n"
    "Example: marker_backsolve --memory 256M --plots --map chip.bim --window 50\n"
    "         marker_backsolve --map chip.bim --window 1Mb --window-step --regions --weights u2pq\n"
    "\n"
    "Exit status: 0 complete, 1 I/O failure, 2 bad usage, 9 inconsistent input,\n"
    "             70 a fault of the program itself (please report it).\n"
    "             Interrupted by SIGINT, SIGTERM or SIGHUP, it removes its temporary\n"
    "             files and ends by that signal.\n";

// Gives the size in bytes, or nullopt for text that is no usable size. "256M" reads 256, stops at
// the M, takes shift 20 and returns 268435456. Signs and leading blanks are refused, because
// from_chars accepts neither for an unsigned number.
std::optional<std::uint64_t> parse_memory_size(std::string_view text) {
  std::uint64_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // The error also covers digits that do not fit in 64 bits, so a huge number is refused here and
  // does not wrap round to a small one.
  if (error != std::errc() || end == text.data()) return std::nullopt;
  // All that follows the digits counts as the suffix and has to match one letter exactly: "1.5G"
  // leaves ".5G" and "64MB" leaves "MB", and both are refused.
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
  // The limit is shifted down instead of the number up, so the comparison itself cannot overflow.
  // With G the bound is 2^50 >> 30 = 1048576: 1048576G is accepted and 1048577G is not. Once this
  // has passed, the shift in the return loses no bits.
  if (number == 0 || number > (kLargest >> shift)) return std::nullopt;
  return number << shift;
}

// Gives a span in whole base pairs, or nullopt. "1.5Mb" splits at index 3 into "1.5" and "Mb", and
// 1.5 x 1e6 gives 1500000. A unit is required, so a bare "500" is refused. Zero is a valid result;
// a caller that needs at least 1 has to test for it, as --window does.
std::optional<std::int64_t> parse_base_pairs(std::string_view text) {
  // The unit is found from the end, as the longest run of trailing letters. Anything before it
  // must then be a number: in "1e3bp" the run stops at the 3, which leaves "1e3" for the number
  // test to refuse.
  std::size_t unit_start = text.size();
  while (unit_start > 0 && std::isalpha(static_cast<unsigned char>(text[unit_start - 1]))) --unit_start;
  std::string unit(text.substr(unit_start));
  // Folding the case makes Mb, MB and mb the same unit. The cast to unsigned char matters, since
  // tolower is undefined for the negative values a plain char can hold.
  for (char& c : unit) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  double scale = 0.0;
  if (unit == "bp") {
    scale = 1.0;
  } else if (unit == "kb") {
    scale = 1e3;
  } else if (unit == "mb") {
    scale = 1e6;
  } else {
    return std::nullopt;
  }
  double number = 0.0;
  const char* first = text.data();
  const char* last = text.data() + unit_start;
  // The fixed format takes no exponent, so reading "1e3" ends at the e, short of last.
  const auto [end, error] = std::from_chars(first, last, number, std::chars_format::fixed);
  // The number has to fill all the text before the unit. A unit alone, such as "kb", has no number
  // and is refused, and so is a negative one such as "-5kb", whose minus from_chars does read.
  if (error != std::errc() || end != last || first == last || !(number >= 0.0)) return std::nullopt;
  const double bp = number * scale;
  constexpr double kLargest = 1e15;  // far past any chromosome, and exact in a double
  // 0.5kb is 500 bp; 0.0005kb is no whole number of base pairs.
  if (!(bp <= kLargest) || std::fabs(bp - std::round(bp)) > 1e-6 * std::max(1.0, bp)) return std::nullopt;
  // Rounding comes before the cast because the cast cuts off the fraction: a product that lands
  // just below a whole number would otherwise lose one base pair.
  return static_cast<std::int64_t>(std::round(bp));
}

namespace {

// Chooses between a span and a count of loci by the last character alone. "20x" is therefore
// treated as a span and gets the refusal that speaks of spans, while "1e5" ends in a digit and
// goes to the whole-number parser. Empty text counts as a number.
bool ends_in_letters(std::string_view text) {
  return !text.empty() && std::isalpha(static_cast<unsigned char>(text.back()));
}

// A whole token as a finite real, without a '+'.
std::optional<double> parse_real(std::string_view text) {
  double value = 0.0;
  // This calls the three-argument parser of the enclosing namespace, not the function itself.
  if (!mbs::parse_real(text, value, LeadingPlus::refused)) return std::nullopt;
  return value;
}

// u2pq, u2, nonlinearA or nonlinearA:C.
bool parse_weight_method(std::string_view text, RunOptions& options) {
  // The names are matched with their exact case. False means the text is no method, and the
  // options are then unchanged, since each branch writes to them only after its text has been
  // accepted.
  if (text == "u2pq") {
    options.weights = WeightMethod::u2pq;
  } else if (text == "u2") {
    options.weights = WeightMethod::u2;
  } else if (text == "nonlinearA") {
    options.weights = WeightMethod::nonlinear_a;
  } else if (text.starts_with("nonlinearA:")) {
    // 11 is the length of "nonlinearA:", so "nonlinearA:1.2" hands "1.2" to the parser. A longer
    // or shorter prefix would need another number here.
    const std::optional<double> c = parse_real(text.substr(11));
    if (!c || !(*c > 0.0)) return false;
    options.weights = WeightMethod::nonlinear_a;
    // Set only when C is given; plain "nonlinearA" leaves weights_c at the value RunOptions starts
    // with.
    options.weights_c = *c;
  } else {
    return false;
  }
  return true;
}

}  // namespace

// The caller has to look at the action first: after a refusal the options may be partly filled
// with what came before the bad word. The run action is not set anywhere in here; a line that
// passes all checks, an empty one included, keeps the action a new CommandLine starts with.
CommandLine parse_command_line(const std::vector<std::string_view>& arguments) {
  CommandLine line;
  // Records the refusal in line and returns a copy of it. It does not leave parse_command_line by
  // itself, so each use has to be "return refuse(...)"; without the return, parsing would go on.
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
  // Names the second word as the unexpected one: "--help --plots" complains about --plots. In the
  // other order, "--plots --help", the loop below meets --help, has no branch for it and refuses
  // it there.
  if (arguments.size() > 1 && (arguments[0] == "--help" || arguments[0] == "--version")) {
    return refuse("unexpected argument '" + std::string(arguments[1]) + "' (see --help)");  // they stand alone
  }
  // These flags record that an option was given, which its value cannot show: "--window 20" sets
  // the same number as the default, yet still needs --plots or --regions.
  bool map_given = false;
  bool window_given = false;
  bool step_given = false;
  bool threshold_given = false;
  std::string_view window_text;  // a window in base pairs as given
  std::string_view gap_text;     // --region-gap as given, or empty
  bool gap_in_bp = false;
  std::vector<std::string_view> seen;
  // The index also moves inside the body, when an option takes the next word as its value.
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view word = arguments[i];
    // "--memory=64M" is "--memory 64M": the value is what follows the first '='.
    std::string_view argument = word;
    // Optional, so that "--map=" (a value that is there but empty) differs from "--map" (no value
    // attached, look at the next word).
    std::optional<std::string_view> attached;
    // Only words that start with "--" are split, and only at the first '=', so a value may hold
    // more of them: "--map=a=b.bim" names the file "a=b.bim".
    if (const std::size_t equals = word.find('='); word.starts_with("--") && equals != std::string_view::npos) {
      argument = word.substr(0, equals);
      attached = word.substr(equals + 1);
    }
    // Has to be tested before value_of is called, which would otherwise read past the end of the
    // arguments. The next word is taken whatever it looks like: in "--map --plots" the file name
    // is "--plots".
    const bool has_value = attached || i + 1 < arguments.size();
    // Moves on to the next word when no value is attached, so it may be called only once per
    // option; a second call would swallow the word after the value. Branches that need the value
    // again keep it in a variable.
    const auto value_of = [&]() { return attached ? *attached : arguments[++i]; };
    // A second value would silently win over the first: which one was meant is unknown.
    const bool is_option = argument.starts_with("--") && argument.size() > 2;
    // Names are compared without their values, so "--window=5 --window 6" is caught. Words that
    // are no option pass this test and reach the "unexpected argument" refusal at the end of the
    // chain.
    if (is_option && std::find(seen.begin(), seen.end(), argument) != seen.end()) {
      return refuse(std::string(argument) + " is given twice; give it once (see --help)");
    }
    seen.push_back(argument);
    // A new option without a value belongs in this list as well as in the chain below. Left out,
    // "--name=text" would be accepted and its text silently dropped.
    const bool is_switch = argument == "--plots" || argument == "--vcf-dosage" || argument == "--window-step" ||
                           argument == "--regions" || argument == "--summary" ||
                           argument == "--report" || argument == "--plan";
    if (attached && is_switch) return refuse(std::string(argument) + " takes no value, not '" + std::string(word) + "'");
    if (argument == "--memory") {
      if (!has_value) return refuse("--memory needs a size, e.g. --memory 256M");
      const std::string_view value = value_of();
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
      // Trailing blanks are no part of a name, as on the parameter file's lines.
      line.options.map_file = std::string(trim_trailing_blanks(value_of()));
      map_given = true;
    } else if (argument == "--vcf-dosage") {
      line.options.vcf_dosages = true;
    } else if (argument == "--window") {
      if (!has_value) return refuse("--window needs a number of loci, e.g. --window 20");
      const std::string_view value = value_of();
      if (ends_in_letters(value)) {
        const std::optional<std::int64_t> bp = parse_base_pairs(value);
        // The parser accepts a span of 0, but a window has to cover at least one base pair, so
        // "0kb" is refused here.
        if (!bp || *bp < 1) {
          return refuse("--window takes a number of loci, or a span of at least 1 bp such as 1Mb, 500kb or "
                        "20000bp, not '" + std::string(value) + "'");
        }
        // A value above 0 is what marks the windows as base-pair windows in the checks after the
        // loop.
        line.options.window_bp = *bp;
        window_text = value;
        window_given = true;
        continue;
      }
      std::int32_t loci = 0;
      if (!parse_whole(value, loci, LeadingPlus::refused) || loci < 1) {
        return refuse("--window takes a number of loci of at least 1, not '" + std::string(value) + "'");
      }
      line.options.window = loci;
      line.options.window_bp = 0;  // the last --window counts
      window_given = true;
    } else if (argument == "--window-step") {
      line.options.window_step = true;
      step_given = true;
    } else if (argument == "--weights") {
      if (!has_value) return refuse("--weights needs a method: u2pq, u2, nonlinearA or nonlinearA:C");
      const std::string_view value = value_of();
      if (!parse_weight_method(value, line.options)) {
        return refuse("--weights takes u2pq, u2, nonlinearA or nonlinearA:C (C a number above 0), not '" +
                      std::string(value) + "'");
      }
    } else if (argument == "--regions") {
      line.options.regions = true;
    } else if (argument == "--region-threshold") {
      if (!has_value) return refuse("--region-threshold needs a percent, e.g. --region-threshold 1");
      const std::string_view value = value_of();
      const std::optional<double> percent = parse_real(value);
      if (!percent || !(*percent > 0.0 && *percent <= 100.0)) {
        return refuse("--region-threshold takes a percent above 0 and up to 100, e.g. 1 or 0.5, not '" +
                      std::string(value) + "'");
      }
      line.options.region_threshold = *percent;
      threshold_given = true;
    } else if (argument == "--region-gap") {
      if (!has_value) return refuse("--region-gap needs a number of loci or a span, e.g. --region-gap 500kb");
      gap_text = value_of();
      // The unit is only noted here. Whether it suits the windows is decided after the loop, since
      // --window may still follow.
      gap_in_bp = ends_in_letters(gap_text);
      std::optional<std::int64_t> gap;
      if (gap_in_bp) {
        gap = parse_base_pairs(gap_text);
      } else {
        // Starts below the valid range. A gap of 0 loci is allowed, unlike a window of 0.
        std::int64_t loci = -1;
        if (parse_whole(gap_text, loci, LeadingPlus::refused) && loci >= 0) gap = loci;
      }
      if (!gap) {
        return refuse("--region-gap takes a number of loci of 0 or more, or a span such as 500kb, not '" +
                      std::string(gap_text) + "'");
      }
      // The number is stored without its unit: 500kb becomes 500000 and 5 loci becomes 5. Its
      // meaning comes from window_bp, which is why the check below insists that both are in the
      // same unit.
      line.options.region_gap = *gap;
    } else if (argument == "--summary") {
      line.options.summary = true;
    } else if (argument == "--report") {
      line.options.report = true;
    } else if (argument == "--plan") {
      line.options.show_plan = true;
    } else if (argument == "--previous") {
      const std::string needs_name = "--previous needs a file name, e.g. --previous last/" +
                                     std::string(files::kSnpEffects.name);
      if (!has_value) return refuse(needs_name);
      line.options.previous_file = std::string(trim_trailing_blanks(value_of()));
      // An empty name has to be refused here, because the checks below read an empty previous_file
      // as "not given".
      if (line.options.previous_file.empty()) return refuse(needs_name);
    } else if (argument == "--previous-map") {
      if (!has_value) return refuse("--previous-map needs a file name, e.g. --previous-map last/chip.bim");
      line.options.previous_map_file = std::string(trim_trailing_blanks(value_of()));
      if (line.options.previous_map_file.empty()) return refuse("--previous-map needs a file name, e.g. --previous-map last/chip.bim");
    } else {
      // --help and --version stand alone; anything else is refused.
      return refuse("unexpected argument '" + std::string(word) + "' (see --help)");
    }
  }
  // Each option shapes something another one asks for: alone it would do nothing.
  const RunOptions& o = line.options;
  const bool windows_used = o.plots || o.regions;
  // A .bim also names the counted alleles of a .bed or VCF genotype file: it is of use alone.
  const bool map_names_alleles = o.map_file.ends_with(".bim");
  // A .map file needs one of the other options, while a .bim passes alone; the ending is compared
  // with its case, so "chip.BIM" does not count as one. --previous-map is enough to pass here, and
  // whether --previous came with it is tested further down.
  if (map_given && !windows_used && !o.summary && !map_names_alleles && o.previous_map_file.empty()) {
    return refuse("--map only works with --plots, --regions or --summary (or alone as a .bim)");
  }
  if (window_given && !windows_used) return refuse("--window only works with --plots or --regions");
  if (step_given && !windows_used) return refuse("--window-step only works with --plots or --regions");
  // Comes after the test that windows are used at all, so "--window 1Mb" alone is told about
  // --plots and --regions first, and about the map only once one of those is there.
  if (o.window_bp > 0 && !map_given) {
    return refuse("--window " + std::string(window_text) + " needs --map FILE: base-pair windows need the loci's positions");
  }
  if (threshold_given && !o.regions) return refuse("--region-threshold only works with --regions");
  if (!gap_text.empty() && !o.regions) return refuse("--region-gap only works with --regions");
  // Both sides have to agree. With "--window 1Mb --region-gap 5" the gap is not in base pairs but
  // window_bp is 1000000, so false meets true and the line is refused; "--window 20 --region-gap
  // 500kb" fails the other way round. Without --region-gap there is nothing to compare.
  if (!gap_text.empty() && gap_in_bp != (o.window_bp > 0)) {
    return refuse(gap_in_bp ? "--region-gap " + std::string(gap_text) +
                                  " is in base pairs, but the windows are of loci (give --window in bp, kb or Mb)"
                            : "--region-gap " + std::string(gap_text) +
                                  " is in loci, but the windows are in base pairs (give the gap in bp, kb or Mb)");
  }
  // Matching by variant ID takes the earlier effects and the maps of both evaluations, so the line
  // is refused when either --previous or --map is absent.
  if (!o.previous_map_file.empty() && (o.previous_file.empty() || !map_given)) {
    return refuse("--previous-map only works with --previous and --map: loci are matched by their variant IDs");
  }
  if (o.summary && !map_given) {
    return refuse("--summary needs --map FILE: its rows start with each locus's chromosome and position");
  }
  return line;
}

}  // namespace mbs
