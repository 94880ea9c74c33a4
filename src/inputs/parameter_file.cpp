// "marker_backsolve.inp": seven lines and an optional eighth, each read list-directed.
//
// Lines 2 and 7 are also read whole once to count their blank-separated words, because
// the number of words decides how many items the line's list-directed read takes: a
// genotype file name alone, or a name and a report code; a mode word alone, or a mode
// word and the name of a stored SNP-effects file. Only blanks separate words in that
// count, so a name followed by a tab and "RP" is one word and the code is not read.
#include "inputs/parameter_file.h"

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "core/file_names.h"
#include "core/run_stop.h"
#include "textio/fixed_text.h"
#include "textio/input_unit.h"
#include "textio/list_read.h"
#include "textio/list_write.h"
#include "textio/output_unit.h"

namespace mbs {
namespace {

constexpr std::size_t kRawLineLength = 2000;
constexpr std::size_t kReportCodeLength = 2;
constexpr std::size_t kGmatrixTypeLength = 9;
constexpr std::size_t kModeWordLength = 16;
constexpr std::size_t kLine8Length = 9;

// Keywords are compared exactly, case included; the trailing blanks of a field do not count.
bool equals_keyword(std::string_view field, std::string_view keyword) {
  return trim_trailing_blanks(field) == keyword;
}

// Number of traits from the trait columns of lines 3 and 4. Columns so far apart that
// the count does not fit a 32-bit integer cannot describe a DGV file: stop.
std::int32_t trait_count(std::int32_t first_trait_column, std::int32_t last_trait_column) {
  std::int64_t count = std::int64_t{last_trait_column} - first_trait_column + 1;
  if (count > std::numeric_limits<std::int32_t>::max() || count < std::numeric_limits<std::int32_t>::min()) {
    stop_run({list_line({"The trait columns on lines 3 and 4 of marker_backsolve.inp,", first_trait_column,
                         last_trait_column}),
              list_line({"do not give a valid number of traits."}), list_line({"Program is stopped!"})});
  }
  return static_cast<std::int32_t>(count);
}

}  // namespace

RunParameters read_parameter_file() {
  RunParameters parameters;
  // Locals start blank, so that a null value on their line leaves them blank.
  std::string report_code = fixed_text("", kReportCodeLength);
  std::string gmatrix_type = fixed_text("", kGmatrixTypeLength);
  std::string mode_word = fixed_text("", kModeWordLength);
  bool report_code_read = false;

  {
    InputUnit unit(files::kParameters.unit, files::kParameters.name);

    list_read(unit, {ReadItem::text(parameters.dgv_file, files::kNameLength)});

    std::string raw_line = unit.read_line_text(kRawLineLength);
    unit.backspace();
    if (count_blank_separated_words(raw_line) == 1) {
      list_read(unit, {ReadItem::text(parameters.genotype_file, files::kNameLength)});
    } else {
      // Also a blank line 2 (no word): the two items then come from the lines that follow.
      list_read(unit, {ReadItem::text(parameters.genotype_file, files::kNameLength), ReadItem::text(report_code, kReportCodeLength)});
      report_code_read = true;
    }

    list_read(unit, {parameters.first_trait_column});
    list_read(unit, {parameters.last_trait_column});
    list_read(unit, {parameters.n_threads});

    // Cut to 9 characters: "VanRaden2008" selects the second method as "VanRaden2".
    list_read(unit, {ReadItem::text(gmatrix_type, kGmatrixTypeLength)});

    // Cut to 16 characters: any word that begins with "read_SNP_effects" selects the stored effects.
    list_read(unit, {ReadItem::text(mode_word, kModeWordLength)});
    parameters.compute_effects = true;
    if (equals_keyword(mode_word, "read_SNP_effects")) {
      parameters.compute_effects = false;
      unit.backspace();
      raw_line = unit.read_line_text(kRawLineLength);
      if (count_blank_separated_words(raw_line) == 2) {
        unit.backspace();
        list_read(unit, {ReadItem::text(mode_word, kModeWordLength), ReadItem::text(parameters.snp_effects_file, files::kNameLength)});
      } else {
        parameters.snp_effects_file = files::kSnpEffects.name;
      }
    }

    // Any eighth value, even after blank lines, asks for the single-SNP files; its content
    // is not examined. The end of the file or a failed read means there is none.
    std::string line8_word = fixed_text("", kLine8Length);
    parameters.write_single_snp_files = list_read_status(unit, {ReadItem::text(line8_word, kLine8Length)}) == ReadStatus::ok;
  }  // unit 1 closed
  // Names are kept as a file is opened under them, without the field's trailing blanks.
  for (std::string* name : {&parameters.dgv_file, &parameters.genotype_file, &parameters.snp_effects_file}) {
    name->resize(trim_trailing_blanks(*name).size());
  }

  parameters.n_traits = trait_count(parameters.first_trait_column, parameters.last_trait_column);
  parameters.genotype_file_given = parameters.genotype_file != "no";
  parameters.validation_requested = parameters.genotype_file_given && report_code_read && left_justify(report_code) == "RP";

  OutputUnit& console = OutputUnit::console();
  if (equals_keyword(gmatrix_type, "vanraden2") || equals_keyword(gmatrix_type, "Vanraden2") ||
      equals_keyword(gmatrix_type, "VanRaden2")) {
    parameters.vanraden2 = true;
    list_write(console, {" Corresponding G matrix is assumed to be computed using the second method as described by VanRaden (2008)"});
  } else if (equals_keyword(gmatrix_type, "vanraden") || equals_keyword(gmatrix_type, "Vanraden") ||
             equals_keyword(gmatrix_type, "VanRaden")) {
    parameters.vanraden2 = false;
    list_write(console, {" Corresponding G matrix is assumed to be computed using the method described by VanRaden (2008)"});
  } else {
    // Before the log is opened: a stopped run leaves no log behind.
    stop_run({list_line({" The type of G-matrix as indicated on line 6 of marker_backsolve.inp:", gmatrix_type}),
              list_line({"  is not supported."}), list_line({" Program is stopped!"})});
  }
  return parameters;
}

}  // namespace mbs
