// "marker_backsolve.inp": seven lines and an optional eighth, each read list-directed.
//
// Line 2 is also read whole once to count its blank-separated words, because the number
// of words decides how many items the line's list-directed read takes: a genotype file
// name alone, or a name and a report code. Only blanks separate words in that count, so
// a name followed by a tab and "RP" is one word and the code is not read. Line 7 is read
// again on its own when it asks for stored effects: its second value, if any, names the
// file, whatever follows it.
#include "inputs/parameter_file.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>

#include "core/file_names.h"
#include "core/io_error.h"
#include "core/run_state.h"
#include "core/run_stop.h"
#include "textio/console_lines.h"
#include "textio/fixed_text.h"
#include "textio/input_unit.h"
#include "textio/list_read.h"
#include "textio/list_write.h"
#include "textio/output_unit.h"
#include "textio/words.h"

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

bool equals_ignoring_case(std::string_view field, std::string_view keyword) {
  const std::string_view word = trim_trailing_blanks(field);
  return word.size() == keyword.size() &&
         std::equal(word.begin(), word.end(), keyword.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         });
}


// The line the last read ended on, served again, and its number.
std::string_view line_read_last(InputUnit& unit, std::int64_t& number) {
  std::string_view text;
  unit.backspace();
  unit.next_line(text);
  number = unit.line_number();
  return text;
}

// Number of traits from the trait columns of lines 3 and 4. Columns so far apart that
// the count does not fit a 32-bit integer cannot describe a DGV file: stop.
std::int32_t trait_count(std::int32_t first_trait_column, std::int32_t last_trait_column) {
  std::int64_t count = std::int64_t{last_trait_column} - first_trait_column + 1;
  if (count > std::numeric_limits<std::int32_t>::max() || count < std::numeric_limits<std::int32_t>::min()) {
    stop_program({list_line({"The trait columns on lines 3 and 4 of " + std::string(files::kParameters.name) + ",",
                             first_trait_column, last_trait_column}),
                  list_line({"do not give a valid number of traits."})});
  }
  return static_cast<std::int32_t>(count);
}

// A read of the file that fails keeps the unit's diagnostic, and first says on standard
// output which line failed, what it holds and what belongs there.
void read_line_of(InputUnit& unit, ConsoleLines& said, int line, const char* expected,
                  std::initializer_list<ReadItem> items) {
  const ReadStatus status = list_read_status(unit, items);
  if (status == ReadStatus::ok) return;
  if (status == ReadStatus::end_of_file || status == ReadStatus::short_line) {
    said.say(list_line({std::string(files::kParameters.name) + " ends after line",
                        static_cast<std::int32_t>(unit.line_number()), "; line", line,
                        " holds " + std::string(expected) + "."}));
    unit.fail(IoErrorCode::end_of_file);
  }
  std::int64_t found = 0;
  const std::string_view text = line_read_last(unit, found);  // the line the read failed on
  std::string where = " is expected.";
  if (found != line) where = " of line " + std::to_string(line) + " is expected.";  // blank lines shifted the reads
  said.say(list_line({"Line " + std::to_string(found) + " of " + std::string(files::kParameters.name) + " holds " +
                      quoted(list_value_text(text, 0)) + ", where " + expected + where}));
  unit.fail(status == ReadStatus::conversion_error ? IoErrorCode::input_conversion : IoErrorCode::list_syntax);
}

// Line 2 read whole, to count its words.
std::string read_raw_line(InputUnit& unit, ConsoleLines& said, int line, const char* expected) {
  std::string_view text;
  if (!unit.next_line(text)) {
    said.say(list_line({std::string(files::kParameters.name) + " ends after line",
                        static_cast<std::int32_t>(unit.line_number()), "; line", line,
                        " holds " + std::string(expected) + "."}));
    unit.fail(IoErrorCode::end_of_file);
  }
  return fixed_text(text, kRawLineLength);
}

// A file name is read whole and must fit its field: a name cut to the field could name
// another file, which would then be read. Names are kept as a file is opened under them,
// without the field's trailing blanks.
std::string fitted_file_name(const std::string& read, int line) {
  const std::string_view name = trim_trailing_blanks(read);
  if (name.size() > files::kNameLength) {
    stop_program(
        {list_line(
             {" The file name on line " + std::to_string(line) + " of " + std::string(files::kParameters.name) + ","}),
         list_line({"  " + std::string(name.substr(0, files::kNameLength)) + "...,"}),
         list_line({"  has", static_cast<std::int32_t>(name.size()), " characters; a file name may have at most",
                    static_cast<std::int32_t>(files::kNameLength), "."})},
        kProgramStoppedIndented);
  }
  return std::string(name);
}

// Every output line holds all traits in a format that counts them in three digits.
void check_trait_range(std::int32_t first_trait_column, std::int32_t last_trait_column, std::int32_t n_traits) {
  if (n_traits < 1) {
    stop_program({list_line({"The first trait column on line 3 of " + std::string(files::kParameters.name) + " is",
                             first_trait_column, ","}),
                  list_line({"after the last trait column on line 4,", last_trait_column, ": the run has no trait."})});
  }
  if (n_traits > kMostTraits) {
    stop_program(
        {list_line({"The trait columns on lines 3 and 4 of " + std::string(files::kParameters.name) + " give", n_traits,
                    " traits,"}),
         list_line({"but " + std::string(files::kSnpEffects.name) + " and " + files::kGebv.name + " hold at most",
                    kMostTraits, " traits."})});
  }
}

// "VanRaden 2" reads as the first method with a stray value after it, though the second
// may be meant: the method's number belongs in its word.
void check_first_method_alone(InputUnit& unit, const std::string& gmatrix_type) {
  if (!equals_keyword(gmatrix_type, "vanraden") && !equals_keyword(gmatrix_type, "Vanraden") &&
      !equals_keyword(gmatrix_type, "VanRaden")) {
    return;
  }
  std::int64_t found = 0;
  const std::string_view text = line_read_last(unit, found);
  const std::string_view next = list_value_text(text, 1);
  if (next.empty() || next[0] < '0' || next[0] > '9') return;
  stop_program({list_line({"Line " + std::to_string(found) + " of " + std::string(files::kParameters.name) +
                           " holds the G-matrix type " + quoted(list_value_text(text, 0)) + " followed by " +
                           quoted(next) + ","}),
                list_line({"but the method's number belongs in its word: VanRaden2 for the second method of VanRaden "
                           "(2008), VanRaden alone for the first."})});
}

// Line 7 read again on its own, after the mode word "read_SNP_effects": its second value
// names the stored SNP-effects file, whatever follows it; without one the file is
// SNP-effects.txt.
std::string stored_effects_file_name(InputUnit& unit, ConsoleLines& said) {
  std::int64_t found = 0;
  const std::string_view text = line_read_last(unit, found);
  std::string mode_word = fixed_text("", kModeWordLength);
  std::string long_name = fixed_text("", kRawLineLength);
  const LineReadResult read =
      list_read_line(text, {ReadItem::text(mode_word, kModeWordLength), ReadItem::text(long_name, kRawLineLength)});
  if (read.status == ReadStatus::ok && read.values_read == 2) return fitted_file_name(long_name, 7);
  // One value, or a slash or a null value in place of the name.
  if (read.status == ReadStatus::ok || read.status == ReadStatus::short_line) return files::kSnpEffects.name;
  // A quote left open: the read of the line fails again, with its diagnostic.
  unit.backspace();
  read_line_of(unit, said, 7, "the mode word and the name of the SNP-effects file",
               {ReadItem::text(mode_word, kModeWordLength), ReadItem::text(long_name, kRawLineLength)});
  return fitted_file_name(long_name, 7);
}

// "read_snp_effects" would select the computing branch and replace SNP-effects.txt,
// which the run was meant to read.
[[noreturn]] void stop_on_mode_word_case(InputUnit& unit) {
  std::int64_t found = 0;
  const std::string_view text = line_read_last(unit, found);
  stop_program({list_line({"Line " + std::to_string(found) + " of " + std::string(files::kParameters.name) +
                           " holds the mode word " + quoted(list_value_text(text, 0)) + ","}),
                list_line({"but stored SNP effects are read with read_SNP_effects, written with these capitals; any "
                           "other word computes them."})});
}

}  // namespace

RunParameters read_parameter_file(ConsoleLines& said) {
  RunParameters parameters;
  // Locals start blank, so that a null value on their line leaves them blank.
  std::string report_code = fixed_text("", kReportCodeLength);
  std::string gmatrix_type = fixed_text("", kGmatrixTypeLength);
  std::string mode_word = fixed_text("", kModeWordLength);
  bool report_code_read = false;

  {
    InputUnit unit(files::kParameters.unit, files::kParameters.name);

    // File names are read into the long field, then checked against their own.
    std::string long_name = fixed_text("", kRawLineLength);
    read_line_of(unit, said, 1, "the name of the DGV file", {ReadItem::text(long_name, kRawLineLength)});
    parameters.dgv_file = fitted_file_name(long_name, 1);

    std::string raw_line = read_raw_line(unit, said, 2, "the name of the genotype file, or no");
    unit.backspace();
    long_name = fixed_text("", kRawLineLength);
    if (count_blank_separated_words(raw_line) == 1) {
      read_line_of(unit, said, 2, "the name of the genotype file, or no",
                   {ReadItem::text(long_name, kRawLineLength)});
    } else {
      // Also a blank line 2 (no word): the two items then come from the lines that follow.
      read_line_of(unit, said, 2, "the name of the genotype file, or no",
                   {ReadItem::text(long_name, kRawLineLength), ReadItem::text(report_code, kReportCodeLength)});
      report_code_read = true;
    }
    parameters.genotype_file = fitted_file_name(long_name, 2);

    read_line_of(unit, said, 3, "the DGV file column of the first trait (an integer)",
                 {parameters.first_trait_column});
    read_line_of(unit, said, 4, "the DGV file column of the last trait (an integer)",
                 {parameters.last_trait_column});
    read_line_of(unit, said, 5, "the number of threads (an integer)", {parameters.n_threads});

    // Cut to 9 characters: "VanRaden2008" selects the second method as "VanRaden2".
    read_line_of(unit, said, 6, "the G-matrix type", {ReadItem::text(gmatrix_type, kGmatrixTypeLength)});
    check_first_method_alone(unit, gmatrix_type);

    // Cut to 16 characters: any word that begins with "read_SNP_effects" selects the stored effects.
    read_line_of(unit, said, 7, "the mode word", {ReadItem::text(mode_word, kModeWordLength)});
    parameters.compute_effects = true;
    if (equals_keyword(mode_word, "read_SNP_effects")) {
      parameters.compute_effects = false;
      parameters.snp_effects_file = stored_effects_file_name(unit, said);
    } else if (equals_ignoring_case(mode_word, "read_SNP_effects")) {
      stop_on_mode_word_case(unit);
    }

    // Any eighth value, even after blank lines, asks for the single-SNP files; its content
    // is not examined. The end of the file or a failed read means there is none.
    std::string line8_word = fixed_text("", kLine8Length);
    parameters.write_single_snp_files = list_read_status(unit, {ReadItem::text(line8_word, kLine8Length)}) == ReadStatus::ok;
  }  // unit 1 closed

  parameters.n_traits = trait_count(parameters.first_trait_column, parameters.last_trait_column);
  check_trait_range(parameters.first_trait_column, parameters.last_trait_column, parameters.n_traits);
  parameters.genotype_file_given = parameters.genotype_file != "no";
  // The code in any case: "rp" can only mean the report.
  parameters.validation_requested =
      parameters.genotype_file_given && report_code_read && equals_ignoring_case(left_justify(report_code), "RP");

  if (equals_keyword(gmatrix_type, "vanraden2") || equals_keyword(gmatrix_type, "Vanraden2") ||
      equals_keyword(gmatrix_type, "VanRaden2")) {
    parameters.vanraden2 = true;
    said.say(list_line(
        {" Corresponding G matrix is assumed to be computed using the second method as described by VanRaden (2008)"}));
  } else if (equals_keyword(gmatrix_type, "vanraden") || equals_keyword(gmatrix_type, "Vanraden") ||
             equals_keyword(gmatrix_type, "VanRaden")) {
    parameters.vanraden2 = false;
    said.say(list_line(
        {" Corresponding G matrix is assumed to be computed using the method described by VanRaden (2008)"}));
  } else {
    // Before the log is opened: a stopped run leaves no log behind.
    stop_program(
        {list_line({" The type of G-matrix as indicated on line 6 of " + std::string(files::kParameters.name) + ":",
                    gmatrix_type}),
         list_line({"  is not supported."})},
        kProgramStoppedIndented);
  }
  return parameters;
}

}  // namespace mbs
