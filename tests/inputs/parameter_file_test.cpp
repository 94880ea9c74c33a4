/*
 * Checks how marker_backsolve.inp is turned into RunParameters and what is printed when it is
 * refused. The fixture writes a text into its scratch directory, runs read_parameter_file on it
 * through run_phase and keeps the parameters, so a test can compare both the captured run and the
 * values. The tests are mostly tables of file texts: accepted spellings, limits on trait count and
 * name length, words refused because they could mean something else, and read failures with their
 * I/O diagnostic. Console text is compared whole, so a change of wording, spacing or line order in
 * the reader fails here.
 */
#include "inputs/parameter_file.h"

#include <gtest/gtest.h>

#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/phase_run.h"
#include "textio/fixed_text.h"

namespace mbs {
namespace {

using testing::PhaseEnd;
using testing::PhaseRun;
using testing::run_phase;
using testing::WorkingScratchDir;

// Named so that the tests can assert its absence after a read, whether the read completed or
// stopped.
constexpr const char* kLog = "WARNING_ERROR_marker_backsolv.log";
// Whole console output of an accepted read that chose the second method, with its two leading
// blanks and final newline. It is compared for equality, so one more printed line would fail the
// test.
constexpr const char* kSecondMethod =
    "  Corresponding G matrix is assumed to be computed using the second method as described by VanRaden (2008)\n";
// Counterpart for the first method; it differs from the line above only in lacking the words
// "second" and "as".
constexpr const char* kFirstMethod =
    "  Corresponding G matrix is assumed to be computed using the method described by VanRaden (2008)\n";

// Ends the last line with a newline too, so text appended to the result starts on a new line. An
// empty element becomes a blank line, which the tests use to shift the later lines down.
std::string lines(const std::vector<std::string>& text_lines) {
  std::string text;
  for (const auto& line : text_lines) text += line + "\n";
  return text;
}

// A parameter file with the given lines 2, 6, 7 and what follows line 7.
std::string parameters(const std::string& line2, const std::string& line6 = "VanRaden2",
                       const std::string& line7 = "compute_SNP_effects", const std::string& after = "") {
  return lines({"dgv.txt", line2, "2", "3", "1", line6, line7}) + after;
}

// Reads the parameter file in a scratch directory as the program's working directory.
class ParameterFile : public ::testing::Test {
 protected:
  // Runs read_parameter_file on `content` (no file at all when null).
  PhaseRun read(const char* content) {
    // With null nothing is written, but a file from an earlier read in the same test would still
    // be there. A test that wants the file absent after other reads has to remove it first.
    if (content != nullptr) dir_.write("marker_backsolve.inp", content);
    // Back to the defaults, so values from the previous row of a table cannot satisfy the checks
    // of this one. After a stop or an I/O error the assignment below does not happen and the
    // defaults remain.
    parameters_ = RunParameters{};
    return run_phase([&] {
      ConsoleLines said;  // printed as the driver prints it, also before a stop
      parameters_ = read_parameter_file(said);
    });
  }

  // GoogleTest builds a new fixture object for each TEST_F, so directory and parameters are fresh
  // per test, but the rows of one table share them.
  WorkingScratchDir dir_;
  RunParameters parameters_;
};

// Expected result for one file text. The defaults stand for a run that computes its effects with
// the second method and writes no single-SNP files, so a row spells out its trailing fields only
// up to the last one that differs. The rows fill the fields by position: a new field belongs at
// the end, with a default.
struct Case {
  const char* title;
  std::string content;
  std::string genotype_file;
  bool genotype_file_given;
  bool validation_requested;
  bool compute_effects = true;
  std::string snp_effects_file = "";  // checked only in the stored-effects branch
  bool write_single_snp_files = false;
  bool vanraden2 = true;
};

// Covers accepted files only; spellings that are refused have their own tests below.
TEST_F(ParameterFile, SwitchesAndNamesFollowTheLines) {
  const std::vector<Case> cases = {
      {"name and RP", parameters("genotypes.txt RP"), "genotypes.txt", true, true},
      {"blanks around", parameters("   genotypes.txt    RP   "), "genotypes.txt", true, true},
      {"tab is no word break", parameters("genotypes.txt\tRP"), "genotypes.txt", true, false},
      {"comma is no word break", parameters("genotypes.txt,RP"), "genotypes.txt", true, false},
      {"lower-case rp", parameters("genotypes.txt rp"), "genotypes.txt", true, true},
      {"Rp", parameters("genotypes.txt Rp"), "genotypes.txt", true, true},
      {"rP", parameters("genotypes.txt rP"), "genotypes.txt", true, true},
      {"no rp", parameters("no rp"), "no", false, false},
      {"a code other than RP", parameters("genotypes.txt RQ"), "genotypes.txt", true, false},
      {"no RP", parameters("no RP"), "no", false, false},
      {"capital NO is a name", parameters("NO"), "NO", true, false},
      {"name alone", parameters("genotypes.txt"), "genotypes.txt", true, false},
      {"quoted name keeps no trailing blanks", parameters("'genotypes.txt   ' RP"), "genotypes.txt", true, true},
      {"three words", parameters("genotypes.txt RP extra"), "genotypes.txt", true, true},
      {"code cut to 2", parameters("genotypes.txt RPX"), "genotypes.txt", true, true},
      {"blank line 2 shifts the lines",
       lines({"dgv.txt", "", "genotypes.txt", "RP", "2", "3", "1", "VanRaden2", "compute_SNP_effects"}),
       "genotypes.txt", true, true},
      {"VanRaden2008 is VanRaden2", parameters("no", "VanRaden2008"), "no", false, false},
      {"vanraden2", parameters("no", "vanraden2"), "no", false, false},
      {"Vanraden", parameters("no", "Vanraden"), "no", false, false, true, "", false, false},
      {"VanRaden", parameters("no", "VanRaden"), "no", false, false, true, "", false, false},
      {"stored, default file", parameters("no", "VanRaden2", "read_SNP_effects"), "no", false, false, false,
       "SNP-effects.txt"},
      {"stored, named file", parameters("no", "VanRaden2", "read_SNP_effects effects_run1.txt"), "no", false,
       false, false, "effects_run1.txt"},
      {"stored, a comment after the file", parameters("no", "VanRaden2", "read_SNP_effects a.txt b.txt", "vantor\n"),
       "no", false, false, false, "a.txt", true},
      {"stored, a tab before the file", parameters("no", "VanRaden2", "read_SNP_effects\ta.txt"), "no", false, false,
       false, "a.txt"},
      {"stored, tabs and a comment", parameters("no", "VanRaden2", "read_SNP_effects\ta.txt\t! run 1"), "no", false,
       false, false, "a.txt"},
      {"stored, a comma before the file", parameters("no", "VanRaden2", "read_SNP_effects,a.txt"), "no", false,
       false, false, "a.txt"},
      {"stored, a quoted name with blanks", parameters("no", "VanRaden2", "read_SNP_effects 'run 1.txt' old"), "no",
       false, false, false, "run 1.txt"},
      {"stored, a slash ends the line", parameters("no", "VanRaden2", "read_SNP_effects / the default file"), "no",
       false, false, false, "SNP-effects.txt"},
      {"stored, trailing blanks", parameters("no", "VanRaden2", "read_SNP_effects   "), "no", false, false, false,
       "SNP-effects.txt"},
      {"stored, long word", parameters("no", "VanRaden2", "read_SNP_effectsXXXX"), "no", false, false, false,
       "SNP-effects.txt"},
      {"stored, long word and file", parameters("no", "VanRaden2", "read_SNP_effectsXXXX mine.txt"), "no", false,
       false, false, "mine.txt"},
      {"another word computes", parameters("no", "VanRaden2", "read_effects effects.txt"), "no", false, false},
      {"VanRaden2 followed by a number", parameters("no", "VanRaden2 1"), "no", false, false},
      {"VanRaden followed by a word", parameters("no", "VanRaden method"), "no", false, false, true, "", false, false},
      {"eighth line", parameters("no", "VanRaden2", "compute_SNP_effects", "vantor\n"), "no", false, false, true, "",
       true},
      {"eighth value after blank lines", parameters("no", "VanRaden2", "compute_SNP_effects", "\n\n  \nx\n"), "no",
       false, false, true, "", true},
      {"only blank lines after seven", parameters("no", "VanRaden2", "compute_SNP_effects", "\n  \n"), "no", false,
       false, true, "", false},
  };
  // A row that does not complete ends the whole test through the ASSERT, since its parameters
  // would be defaults and the comparisons after it would say nothing.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    PhaseRun run = read(c.content.c_str());
    ASSERT_EQ(run.end, PhaseEnd::completed) << run;
    // An accepted read prints exactly one line, the one naming the method, whatever else the file
    // holds.
    EXPECT_EQ(run.out, c.vanraden2 ? kSecondMethod : kFirstMethod);
    EXPECT_EQ(parameters_.genotype_file, c.genotype_file);
    EXPECT_EQ(parameters_.genotype_file_given, c.genotype_file_given);
    EXPECT_EQ(parameters_.validation_requested, c.validation_requested);
    EXPECT_EQ(parameters_.compute_effects, c.compute_effects);
    // When effects are computed the name is left unchecked, so the reader is free to leave
    // anything in it.
    if (!c.compute_effects) {
      EXPECT_EQ(parameters_.snp_effects_file, c.snp_effects_file);
    }
    EXPECT_EQ(parameters_.write_single_snp_files, c.write_single_snp_files);
    EXPECT_EQ(parameters_.vanraden2, c.vanraden2);
    EXPECT_EQ(parameters_.dgv_file, "dgv.txt");
    EXPECT_EQ(parameters_.first_trait_column, 2);
    EXPECT_EQ(parameters_.last_trait_column, 3);
    EXPECT_EQ(parameters_.n_traits, 2);
    EXPECT_EQ(parameters_.n_threads, 1);
    EXPECT_FALSE(dir_.exists(kLog));  // the log is the driver's
  }
}

// Between one trait and as many as an output line holds.
TEST_F(ParameterFile, TraitCountFromOneTo999) {
  struct TraitCase {
    const char* first;
    const char* last;
    std::string out;  // the stop's lines; empty: accepted
  };
  // Both limits are tested from either side. Columns 2 to 2 give one trait and 2 to 1000 give 1000
  // - 2 + 1 = 999, which are accepted; 3 to 2 gives 0 and 2 to 1001 gives 1000, which stop.
  // Numbers in the messages are padded with blanks on the left to a fixed width, so the runs of
  // blanks are part of the expected text.
  const TraitCase cases[] = {
      {"2", "2", ""},
      {"2", "1000", ""},
      {"5", "3",
       " The first trait column on line 3 of marker_backsolve.inp is           5,\n"
       " after the last trait column on line 4,           3: the run has no trait.\n"
       " Program is stopped!\n"},
      {"3", "2",
       " The first trait column on line 3 of marker_backsolve.inp is           3,\n"
       " after the last trait column on line 4,           2: the run has no trait.\n"
       " Program is stopped!\n"},
      {"2", "1001",
       " The trait columns on lines 3 and 4 of marker_backsolve.inp give        1000 traits,\n"
       " but SNP-effects.txt and GEBVs.txt hold at most         999 traits.\n"
       " Program is stopped!\n"},
  };
  for (const TraitCase& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " to " + c.last);
    PhaseRun run = read(lines({"dgv.txt", "no", c.first, c.last, "4", "VanRaden", "x"}).c_str());
    if (c.out.empty()) {
      ASSERT_EQ(run.end, PhaseEnd::completed) << run;
      // Recomputed from the row's own text rather than listed, counting both end columns: 2 to
      // 1000 must give 999.
      EXPECT_EQ(parameters_.n_traits, std::stoi(c.last) - std::stoi(c.first) + 1);
    } else {
      EXPECT_EQ(run.end, PhaseEnd::stopped) << run;
      EXPECT_EQ(run.out, c.out);  // before the G-matrix line: nothing else is printed
    }
  }
}

// A file name is read whole: one longer than its 60 characters stops, naming the line,
// rather than being cut to a name that may be another file's.
TEST_F(ParameterFile, FileNamesLongerThanSixtyCharactersStop) {
  // 56 letters and ".txt" make 60 characters, the longest accepted name. The extra "x" in front
  // makes 61 and is also the first character that the stop's message must show.
  const std::string name60 = std::string(56, 'n') + ".txt";
  const std::string name61 = "x" + name60;
  struct NameCase {
    const char* title;
    std::string content;
    // Also the line number expected in the message, so a refused name has to be attributed to the
    // line that holds it.
    int line;  // 0: accepted
  };
  // The limit applies to the name and not to its line: 60 characters followed by " RP" or preceded
  // by the mode word pass. In the quoted row 63 characters stand between the quotes, but the three
  // trailing blanks are dropped before counting, which leaves 60.
  const NameCase cases[] = {
      {"60 characters on every name line", lines({name60, name60 + " RP", "2", "3", "1", "VanRaden", "read_SNP_effects " + name60}), 0},
      {"trailing blanks of a quoted name do not count", lines({"'" + name60 + "   '", "no", "2", "3", "1", "VanRaden", "x"}), 0},
      {"DGV file", lines({name61, "no", "2", "3", "1", "VanRaden", "x"}), 1},
      {"genotype file alone", lines({"dgv.txt", name61, "2", "3", "1", "VanRaden", "x"}), 2},
      {"genotype file before RP", lines({"dgv.txt", name61 + " RP", "2", "3", "1", "VanRaden", "x"}), 2},
      {"stored SNP-effects file", lines({"dgv.txt", "no", "2", "3", "1", "VanRaden", "read_SNP_effects " + name61}), 7},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.title);
    PhaseRun run = read(c.content.c_str());
    if (c.line == 0) {
      ASSERT_EQ(run.end, PhaseEnd::completed) << run;
      // Both accepted rows use the 60-character name for the DGV file. A size of 60 shows that
      // nothing was cut and that the quoted blanks are gone.
      EXPECT_EQ(parameters_.dgv_file.size(), 60u);
      continue;
    }
    EXPECT_EQ(run.end, PhaseEnd::stopped) << run;
    // The message shows the first 60 characters of the name and then "...": the "x" plus 59
    // characters of name60. The full length, 61, is given separately.
    EXPECT_EQ(run.out, "  The file name on line " + std::to_string(c.line) + " of marker_backsolve.inp,\n   x" +
                           name60.substr(0, 59) + "...,\n   has          61 characters; a file name may have at most"
                           "          60.\n  Program is stopped!\n");
  }
}

// Each column fits in 32 bits, but the count does not: 2147483647 + 2147483647 + 1 = 4294967295,
// which would wrap to -1 in a 32-bit integer. The reader must notice this and print both columns
// with a message of its own, not the ones for no trait or for more than 999.
TEST_F(ParameterFile, TraitColumnsTooFarApartStop) {
  PhaseRun run = read(lines({"dgv.txt", "no", "-2147483647", "2147483647", "1", "VanRaden", "x"}).c_str());
  EXPECT_EQ(run.end, PhaseEnd::stopped) << run;
  EXPECT_EQ(run.out,
            " The trait columns on lines 3 and 4 of marker_backsolve.inp, -2147483647  2147483647\n"
            " do not give a valid number of traits.\n"
            " Program is stopped!\n");
  EXPECT_FALSE(dir_.exists(kLog));
}

// Not every capitalisation is accepted: VanRaden, Vanraden and vanraden2 are known words, VANRADEN
// in capitals is not. The expected text holds nothing about the valid genotype line before it, and
// the refused word is followed by one blank.
TEST_F(ParameterFile, UnsupportedGMatrixStops) {
  PhaseRun run = read(parameters("genotypes.txt RP", "VANRADEN").c_str());
  EXPECT_EQ(run.end, PhaseEnd::stopped) << run;
  EXPECT_EQ(run.out,
            "  The type of G-matrix as indicated on line 6 of marker_backsolve.inp:VANRADEN \n"
            "   is not supported.\n"
            "  Program is stopped!\n");
  EXPECT_FALSE(dir_.exists(kLog));
}

// Words that read as a keyword but may mean another stop, naming the line: "VanRaden 2"
// would run the first method, "read_snp_effects" would compute and replace the effects.
TEST_F(ParameterFile, KeywordsThatMayMeanAnotherStop) {
  struct StopCase {
    const char* title;
    std::string content;
    std::string out;
  };
  // The ending that all G-matrix rows share. Each row supplies the first line, up to its newline
  // and the blank that starts the next one.
  const std::string second_method =
      "but the method's number belongs in its word: VanRaden2 for the second method of VanRaden (2008), VanRaden "
      "alone for the first.\n Program is stopped!\n";
  // Shared ending for the mode-word rows, joined in the same way.
  const std::string mode_case =
      "but stored SNP effects are read with read_SNP_effects, written with these capitals; any other word computes "
      "them.\n Program is stopped!\n";
  const StopCase cases[] = {
      {"VanRaden 2", parameters("no", "VanRaden 2"),
       " Line 6 of marker_backsolve.inp holds the G-matrix type \"VanRaden\" followed by \"2\",\n " + second_method},
      {"vanraden, a tab and 2008", parameters("no", "vanraden\t2008"),
       " Line 6 of marker_backsolve.inp holds the G-matrix type \"vanraden\" followed by \"2008\",\n " + second_method},
      {"Vanraden,2", parameters("no", "Vanraden,2nd"),
       " Line 6 of marker_backsolve.inp holds the G-matrix type \"Vanraden\" followed by \"2nd\",\n " + second_method},
      {"a blank line before it names the line it is on",
       lines({"dgv.txt", "no", "2", "3", "1", "", "VanRaden 2", "x"}),
       " Line 7 of marker_backsolve.inp holds the G-matrix type \"VanRaden\" followed by \"2\",\n " + second_method},
      {"read_snp_effects", parameters("no", "VanRaden2", "read_snp_effects"),
       " Line 7 of marker_backsolve.inp holds the mode word \"read_snp_effects\",\n " + mode_case},
      {"READ_SNP_EFFECTS and a file", parameters("no", "VanRaden2", "READ_SNP_EFFECTS effects.txt"),
       " Line 7 of marker_backsolve.inp holds the mode word \"READ_SNP_EFFECTS\",\n " + mode_case},
      {"Read_SNP_effects, longer", parameters("no", "VanRaden2", "Read_SNP_effects_run1"),
       " Line 7 of marker_backsolve.inp holds the mode word \"Read_SNP_effects_run1\",\n " + mode_case},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.title);
    PhaseRun run = read(c.content.c_str());
    // Not an ASSERT, so a failing row still lets the later ones run.
    EXPECT_EQ(run.end, PhaseEnd::stopped) << run;
    EXPECT_EQ(run.out, c.out);
    EXPECT_FALSE(dir_.exists(kLog));
  }
}

// I/O failures on unit 1 end the run with the diagnostic of their number.
TEST_F(ParameterFile, ReadFailuresAreDiagnosedOnUnit1) {
  // The text is a pointer so that null can mean a missing file, as distinct from "", which is a
  // file that exists and is empty.
  struct Failure {
    const char* title;
    const char* content;  // null: no parameter file
    IoErrorCode code;
    std::string out = "";  // the line that says what the failing line holds and what belongs there
  };
  // The diagnostic gives the full path, although the reader opens the file by its bare name in the
  // working directory.
  const std::string path = dir_.full_path("marker_backsolve.inp");
  // The texts are named variables because the table keeps only their c_str() pointers; a temporary
  // string would be gone before the loop reads it.
  const std::string letters_on_line3 = lines({"dgv.txt", "no", "two", "3", "1", "VanRaden", "x"});
  const std::string six_lines = lines({"dgv.txt", "no", "2", "3", "1", "VanRaden"});
  const std::string two_numbers = lines({"dgv.txt", "no", "2", "3", "1.5", "VanRaden", "x"});
  const std::string long_value = lines({"dgv.txt", "no", "2", "3", std::string(45, 'z'), "VanRaden", "x"});
  const std::string blank_line3 = lines({"dgv.txt", "no", "", "3", "1", "VanRaden", "x"});
  const Failure failures[] = {
      {"missing file", nullptr, IoErrorCode::file_not_found},
      {"letters on line 3", letters_on_line3.c_str(), IoErrorCode::input_conversion,
       " Line 3 of marker_backsolve.inp holds \"two\", where the DGV file column of the first trait (an "
       "integer) is expected.\n"},
      {"a fraction for the thread count", two_numbers.c_str(), IoErrorCode::input_conversion,
       " Line 5 of marker_backsolve.inp holds \"1.5\", where the number of threads (an integer) is "
       "expected.\n"},
      {"a long value is cut to 40 characters", long_value.c_str(), IoErrorCode::input_conversion,
       " Line 5 of marker_backsolve.inp holds \"" + std::string(40, 'z') +
           "...\", where the number of threads (an integer) is expected.\n"},
      {"a blank line shifts the reads: both lines are named", blank_line3.c_str(), IoErrorCode::input_conversion,
       " Line 6 of marker_backsolve.inp holds \"VanRaden\", where the number of threads (an integer) of "
       "line 5 is expected.\n"},
      {"no line 7", six_lines.c_str(), IoErrorCode::end_of_file,
       " marker_backsolve.inp ends after line           6; line           7 holds the mode word.\n"},
      {"an empty file", "", IoErrorCode::end_of_file,
       " marker_backsolve.inp ends after line           0; line           1 holds the name of the DGV file.\n"},
  };
  for (const Failure& f : failures) {
    SCOPED_TRACE(f.title);
    // Clears what the previous row left, so the row with null finds no file wherever it stands in
    // the table. Removing a file that is not there is no error.
    std::filesystem::remove(dir_ / "marker_backsolve.inp");
    PhaseRun run = read(f.content);
    ASSERT_EQ(run.end, PhaseEnd::io_error) << run;
    EXPECT_EQ(run.error, f.code);
    // Rebuilt with the same function, for unit 1 and the full path, so this checks which failure
    // is reported rather than its wording.
    EXPECT_EQ(run.message, io_error_text(f.code, 1, path));
    EXPECT_EQ(run.out, f.out);
    EXPECT_EQ(dir_.exists("marker_backsolve.inp"), f.content != nullptr);  // a missing file is not created
    EXPECT_FALSE(dir_.exists(kLog));
  }
}

}  // namespace
}  // namespace mbs
