// SNP effects written by an earlier run ("SNP-effects.txt" or a file named on line 7 of
// the parameter file): line 1 holds the per-trait intercepts, each further line a locus
// number and that locus's effects. Lines are placed by the locus number they carry, so
// a file in any order fills the same rows; every locus needs its line.
#include "inputs/stored_snp_effects.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/file_names.h"
#include "core/io_error.h"
#include "core/run_stop.h"
#include "textio/fixed_text.h"
#include "textio/format.h"
#include "textio/input_unit.h"
#include "textio/list_read.h"
#include "textio/list_write.h"

namespace mbs {
namespace {

// The next line that holds anything: blank lines stand between the lines of values, as
// for any free-form read. False at the end of the file.
bool next_values_line(InputUnit& unit, std::string_view& text) {
  do {
    if (!unit.next_line(text)) return false;
  } while (text.find_first_not_of(" \t\r") == std::string_view::npos);
  return true;
}

// One line of values, read on its own: a line written for fewer traits would otherwise
// take its last values from the next locus's line. A value that does not convert is the
// unit's diagnostic, as for any read; a line that ends early, or a value that is not
// finite, stops the run. False at the end of the file.
bool read_effects_line(InputUnit& unit, std::string_view name, std::int32_t& number, std::span<double> values,
                       const char* what) {
  std::string_view text;
  if (!next_values_line(unit, text)) return false;
  const LineReadResult read = list_read_line(text, {number, values});
  if (read.status == ReadStatus::conversion_error) unit.fail(IoErrorCode::input_conversion);
  if (read.status == ReadStatus::syntax_error) unit.fail(IoErrorCode::list_syntax);
  const auto where = [&] {
    return "SNP-effects file " + std::string(name) + ", line " + std::to_string(unit.line_number());
  };
  if (read.values_read < values.size() + 1) {
    stop_program({list_line({where() + ": the line ends after " + std::to_string(read.values_read) + " values, but " +
                             std::to_string(values.size() + 1) + " are expected: " + what + "."}),
                  list_line({"Was the file written for fewer traits than lines 3 and 4 of " +
                             std::string(files::kParameters.name) + " give?"})});
  }
  for (std::size_t t = 0; t < values.size(); ++t) {
    if (!std::isfinite(values[t])) {
      stop_program({list_line({where() + ": value " + std::to_string(t + 2) + ", \"" +
                               std::string(list_value_text(text, t + 1)) + "\", is not a finite number."})});
    }
  }
  return true;
}

std::string file_label(std::string_view name) { return "SNP-effects file " + std::string(name); }

[[noreturn]] void stop_on_no_intercept_line(std::string_view name) {
  stop_program({list_line({file_label(name) + " holds no line: line 1 should hold an integer and the intercept of each "
                                              "trait, each line after it a locus number and that locus's effects."})});
}

// The file ends before every locus has its line. A file whose first line names a locus
// that no other line names is most likely one without its intercept line: say so.
[[noreturn]] void stop_on_loci_missing(std::string_view name, std::int64_t last_line, std::int64_t locus_lines,
                                       std::int64_t n_snps, std::int32_t first_number,
                                       const std::vector<std::int64_t>& line_of_locus) {
  std::vector<std::string> lines = {
      list_line({file_label(name) + " ends after line " + std::to_string(last_line) + ": after its intercept line it " +
                 "holds " + std::to_string(locus_lines) + " locus lines, but " + std::string(files::kDimensions.name) +
                 " gives " + std::to_string(n_snps) + " loci."})};
  if (first_number >= 1 && first_number <= n_snps && line_of_locus[first_number - 1] == 0) {
    lines.push_back(list_line({"Its line 1, read as the intercept line, names the locus " + std::to_string(first_number) +
                               ", which no other line names: the intercept line (0 and the intercept of each trait) "
                               "is missing before it."}));
  } else {
    const auto unnamed = std::find(line_of_locus.begin(), line_of_locus.end(), 0);
    lines.push_back(list_line({"No line names the locus " + std::to_string(unnamed - line_of_locus.begin() + 1) + "."}));
  }
  stop_program(std::move(lines));
}

// As many locus lines as loci, but one locus named twice, so another is not named.
[[noreturn]] void stop_on_unnamed_locus(std::string_view name, std::int64_t first_line, std::int64_t last_line,
                                        std::int64_t locus, std::int64_t n_snps) {
  stop_program(
      {list_line({file_label(name) + ", lines " + std::to_string(first_line) + " to " + std::to_string(last_line) +
                  ": no line names the locus " + std::to_string(locus) + ", but each of the " + std::to_string(n_snps) +
                  " loci that " + std::string(files::kDimensions.name) + " gives needs its line."})});
}

}  // namespace

StoredEffectsRead read_stored_snp_effects(std::string_view name, std::int32_t snp_count, std::int32_t trait_count) {
  const std::int64_t n_snps = std::max<std::int32_t>(snp_count, 0);
  const std::int64_t n_traits = std::max<std::int32_t>(trait_count, 0);
  StoredEffectsRead read;
  static const Format banner = Format::parse("(A46,A" + std::to_string(files::kNameLength) + ")");
  const std::string padded_name = fixed_text(name, files::kNameLength);
  const WriteItem banner_items[] = {"Previously computed SNP-effects are read from ", padded_name};
  append_formatted(read.console.emplace_back(), banner, banner_items);
  SnpEffects& stored = read.effects;
  stored.effects = Array2<double>(n_snps, n_traits);  // zero-filled
  try {
    InputUnit unit(files::kSnpEffects.unit, name);
    stored.intercept = Array1<double>(n_traits);
    std::int32_t first_number = 0;  // 0 in a file that this program wrote
    if (!read_effects_line(unit, name, first_number, std::span<double>(stored.intercept.data(), n_traits),
                           "an integer and the intercept of each trait")) {
      stop_on_no_intercept_line(name);
    }

    // The effects of one line go through this row, then to the row of its locus.
    std::vector<double> effects(n_traits);
    // Line on which each locus was named, 0 while it was not, to report a repeated locus.
    std::vector<std::int64_t>& named_on_line = read.locus_lines;
    named_on_line.assign(n_snps, 0);
    std::int64_t first_locus_line = 0;
    for (std::int64_t i = 0; i < n_snps; ++i) {
      std::int32_t locus = 0;
      if (!read_effects_line(unit, name, locus, std::span<double>(effects),
                             "the locus number and its effect on each trait")) {
        stop_on_loci_missing(name, unit.line_number(), i, n_snps, first_number, named_on_line);
      }
      const std::int64_t line = unit.line_number();
      if (i == 0) first_locus_line = line;
      if (locus < 1 || locus > n_snps) {
        stop_program({list_line({"SNP-effects file " + std::string(name) + ", line " + std::to_string(line) +
                                 ": the locus number " + std::to_string(locus) + " is outside 1 to " +
                                 std::to_string(n_snps) + "."})});
      }
      std::int64_t& earlier_line = named_on_line[locus - 1];
      if (earlier_line != 0) {
        read.console.push_back(list_line({"Locus " + std::to_string(locus) + " is named again on line " +
                                          std::to_string(line) + " of " + std::string(name) + " (first on line " +
                                          std::to_string(earlier_line) + "); line " + std::to_string(line) +
                                          " is used."}));
      }
      earlier_line = line;
      for (std::int64_t t = 0; t < n_traits; ++t) stored.effects.at(locus - 1, t) = effects[t];
    }
    const auto unnamed = std::find(named_on_line.begin(), named_on_line.end(), 0);
    if (unnamed != named_on_line.end()) {
      stop_on_unnamed_locus(name, first_locus_line, unit.line_number(), unnamed - named_on_line.begin() + 1, n_snps);
    }
  } catch (...) {
    read.fault = std::current_exception();
  }
  return read;
}

namespace {

// A locus with an effect is centred on its mean in every breeding value: without a line
// of genotype_statistics.txt it would be centred on 0, a wrong value without a word.
void check_effects_have_statistics(const StoredEffectsRead& read, const LocusTable& loci, std::string_view name) {
  const Array2<double>& effects = read.effects.effects;
  std::vector<bool> named(static_cast<std::size_t>(effects.rows()), false);
  for (std::int64_t k = 0; k < loci.stat_loci.size() && loci.stat_loci[k] != 0; ++k) {
    named[static_cast<std::size_t>(loci.stat_loci[k] - 1)] = true;
  }
  for (std::int64_t s = 0; s < effects.rows(); ++s) {
    if (named[static_cast<std::size_t>(s)]) continue;
    for (std::int64_t t = 0; t < effects.cols(); ++t) {
      if (effects.at(s, t) == 0.0) continue;
      stop_program({list_line({"No line of " + std::string(files::kStatistics.name) + " names the locus",
                               static_cast<std::int32_t>(s + 1), ","}),
                    list_line({"but line " + std::to_string(read.locus_lines[static_cast<std::size_t>(s)]) + " of " +
                               file_label(name) + " gives it an effect: each locus with an effect needs its mean."})});
    }
  }
}

}  // namespace

SnpEffects stored_snp_effects(StoredEffectsRead read, std::string_view name, const LocusTable& loci) {
  if (read.fault) std::rethrow_exception(read.fault);
  check_effects_have_statistics(read, loci, name);
  return std::move(read.effects);
}

EarlierEffects read_earlier_snp_effects(std::string_view name, std::int32_t trait_count) {
  const std::int64_t n_traits = std::max<std::int32_t>(trait_count, 0);
  EarlierEffects earlier;
  earlier.intercept = Array1<double>(n_traits);
  InputUnit unit(files::kPreviousUnit, name);
  std::int32_t first_number = 0;
  if (!read_effects_line(unit, name, first_number, std::span<double>(earlier.intercept.data(), n_traits),
                         "an integer and the intercept of each trait")) {
    stop_on_no_intercept_line(name);
  }
  std::vector<double> effects(n_traits);
  std::vector<std::int64_t> named_on_line;  // per locus number, the line that named it, 0 while none did
  std::int32_t locus = 0;
  while (read_effects_line(unit, name, locus, std::span<double>(effects),
                           "the locus number and its effect on each trait")) {
    const std::int64_t line = unit.line_number();
    if (locus < 1) {
      stop_program({list_line({file_label(name) + ", line " + std::to_string(line) + ": the locus number " +
                               std::to_string(locus) + " is below 1."})});
    }
    if (static_cast<std::size_t>(locus) > named_on_line.size()) named_on_line.resize(static_cast<std::size_t>(locus), 0);
    std::int64_t& earlier_line = named_on_line[static_cast<std::size_t>(locus - 1)];
    if (earlier_line != 0) {
      stop_program(
          {list_line({file_label(name) + ", line " + std::to_string(line) + ": locus " + std::to_string(locus) +
                      " was named before, on line " + std::to_string(earlier_line) + "."})});
    }
    earlier_line = line;
    earlier.loci.push_back(locus);
    earlier.effects.insert(earlier.effects.end(), effects.begin(), effects.end());
  }
  return earlier;
}

}  // namespace mbs
