// SNP effects written by an earlier run ("SNP-effects.txt" or a file named on line 7 of
// the parameter file): line 1 holds the per-trait intercepts, each further line a locus
// number and that locus's effects. Lines are placed by the locus number they carry, so
// a file in any order fills the same rows; a locus that no line names keeps 0.0.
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
#include "textio/output_unit.h"

namespace mbs {
namespace {

// The next line that holds anything: blank lines stand between the lines of values, as
// for any free-form read. The end of the file is the end-of-file error, as for a read.
std::string_view next_values_line(InputUnit& unit) {
  std::string_view text;
  do {
    if (!unit.next_line(text)) unit.fail(IoErrorCode::end_of_file);
  } while (text.find_first_not_of(" \t\r") == std::string_view::npos);
  return text;
}

// One line of values, read on its own: a line written for fewer traits would otherwise
// take its last values from the next locus's line. A value that does not convert is the
// unit's diagnostic, as for any read; a line that ends early, or a value that is not
// finite, stops the run.
void read_effects_line(InputUnit& unit, std::string_view name, std::int32_t& number, std::span<double> values,
                       const char* what) {
  const std::string_view text = next_values_line(unit);
  const LineReadResult read = list_read_line(text, {number, values});
  if (read.status == ReadStatus::conversion_error) unit.fail(IoErrorCode::input_conversion);
  if (read.status == ReadStatus::syntax_error) unit.fail(IoErrorCode::list_syntax);
  const auto where = [&] {
    return "SNP-effects file " + std::string(name) + ", line " + std::to_string(unit.line_number());
  };
  if (read.values_read < values.size() + 1) {
    stop_run({list_line({where() + ": the line ends after " + std::to_string(read.values_read) + " values, but " +
                         std::to_string(values.size() + 1) + " are expected: " + what + "."}),
              list_line({"Was the file written for fewer traits than lines 3 and 4 of marker_backsolve.inp give?"}),
              list_line({"Program is stopped!"})});
  }
  for (std::size_t t = 0; t < values.size(); ++t) {
    if (!std::isfinite(values[t])) {
      stop_run({list_line({where() + ": value " + std::to_string(t + 2) + ", \"" +
                           std::string(list_value_text(text, t + 1)) + "\", is not a finite number."}),
                list_line({"Program is stopped!"})});
    }
  }
}

}  // namespace

StoredEffectsRead read_stored_snp_effects_silently(std::string_view name, std::int32_t snp_count,
                                                   std::int32_t trait_count) {
  const std::int64_t n_snps = std::max<std::int32_t>(snp_count, 0);
  const std::int64_t n_traits = std::max<std::int32_t>(trait_count, 0);
  StoredEffectsRead read;
  SnpEffects& stored = read.effects;
  stored.effects = Array2<double>(n_snps, n_traits);  // zero-filled
  try {
    InputUnit unit(files::kSnpEffects.unit, name);
    stored.intercept = Array1<double>(n_traits);
    std::int32_t ignored = 0;
    read_effects_line(unit, name, ignored, std::span<double>(stored.intercept.data(), n_traits),
                      "an integer and the intercept of each trait");

    // The effects of one line go through this row, then to the row of its locus.
    std::vector<double> effects(n_traits);
    // Line on which each locus was named, 0 while it was not, to report a repeated locus.
    std::vector<std::int64_t> named_on_line(n_snps, 0);
    for (std::int64_t i = 0; i < n_snps; ++i) {
      std::int32_t locus = 0;
      read_effects_line(unit, name, locus, std::span<double>(effects),
                        "the locus number and its effect on each trait");
      const std::int64_t line = unit.line_number();
      if (locus < 1 || locus > n_snps) {
        stop_run({list_line({"SNP-effects file " + std::string(name) + ", line " + std::to_string(line) +
                             ": the locus number " + std::to_string(locus) + " is outside 1 to " +
                             std::to_string(n_snps) + "."}),
                  list_line({"Program is stopped!"})});
      }
      std::int64_t& earlier_line = named_on_line[locus - 1];
      if (earlier_line != 0) read.repeats.push_back({locus, line, earlier_line});
      earlier_line = line;
      for (std::int64_t t = 0; t < n_traits; ++t) stored.effects.at(locus - 1, t) = effects[t];
    }
  } catch (...) {
    read.fault = std::current_exception();
  }
  return read;
}

SnpEffects report_stored_snp_effects(StoredEffectsRead read, std::string_view name) {
  OutputUnit& console = OutputUnit::console();
  static const Format banner = Format::parse("(A46,A" + std::to_string(files::kNameLength) + ")");
  formatted_write(console, banner,
                  {"Previously computed SNP-effects are read from ", fixed_text(name, files::kNameLength)});
  for (const StoredEffectsRead::Repeat& repeat : read.repeats) {
    list_write(console, {"Locus " + std::to_string(repeat.locus) + " is named again on line " +
                         std::to_string(repeat.line) + " of " + std::string(name) + " (first on line " +
                         std::to_string(repeat.first_line) + "); line " + std::to_string(repeat.line) +
                         " is used."});
  }
  if (read.fault) std::rethrow_exception(read.fault);
  return std::move(read.effects);
}

SnpEffects read_stored_snp_effects(std::string_view name, std::int32_t n_snps, std::int32_t n_traits) {
  return report_stored_snp_effects(read_stored_snp_effects_silently(name, n_snps, n_traits), name);
}

}  // namespace mbs
