/*
 * Runs read_dgv_file in process on small DGV files and checks how the phase ended, what it printed
 * and logged, and the centred trait values it handed back. Constructing a DgvRun does the whole
 * run: it fills the parameters, writes the file, opens the log, captures the phase and reads the
 * log back. The tests then only inspect the stored outcome. The animals are assigned when
 * read_dgv_file returns, so after a stop they are still empty and a test looks at the console text
 * instead. Table-driven tests build a fresh DgvRun per case, so no file or log carries over.
 */
#include "inputs/dgv_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/run_state.h"
#include "support/arrays_of.h"
#include "support/phase_run.h"
#include "textio/fixed_text.h"
#include "textio/output_unit.h"

namespace mbs {
namespace {

using testing::column_of;
using testing::PhaseEnd;
using testing::PhaseRun;
using testing::run_phase;
using testing::values_of;
using testing::vector_of;
using testing::WorkingScratchDir;

constexpr const char* kLog = "WARNING_ERROR_marker_backsolv.log";
const std::string kPadding(53, ' ');  // "dgv.txt" padded to 60 characters

// What the earlier phases hand over: the matrix animals' IDs, the DGV file's name, the
// trait columns of the parameter file and the open log.
struct DgvRun {
  // Declared first, so the directory exists before the other members and is removed after them.
  // The constructor body relies on it, because it uses relative file names.
  WorkingScratchDir dir;
  RunParameters parameters;
  MatrixAnimals animals;
  PhaseRun result;
  std::string log;

  // The order of ids sets the matrix positions: the first ID owns row 0 of the DGVs. The columns
  // first and last are counted from 1 with the animal ID in column 1, so the lowest usable trait
  // column is 2.
  DgvRun(std::vector<std::int32_t> ids, std::int32_t first, std::int32_t last, const char* dgv) {
    parameters.first_trait_column = first;
    parameters.last_trait_column = last;
    // Both ends count, so columns 3 to 4 give 2 traits. Columns 3 to 2 give 0, which one test uses
    // as a run without traits.
    parameters.n_traits = last - first + 1;
    parameters.dgv_file = "dgv.txt";
    // A null pointer leaves the file out altogether, while an empty string writes a file of no
    // bytes. The two end differently: a missing file is an opening problem, an empty one has too
    // few animals.
    if (dgv != nullptr) dir.write("dgv.txt", dgv);
    OutputUnit log_unit(51, kLog, OutputUnit::Mode::truncate_in_place);
    // A stop inside the lambda is recorded in result instead of ending the test, so the
    // constructor goes on to close and read the log in that case too.
    result = run_phase([&] {
      ConsoleLines said;  // printed as the driver prints it, also before a stop
      animals = read_dgv_file(parameters, vector_of(ids), log_unit, said);
    });
    // Closed before the file is read back, so that lines still held by the unit are in it.
    log_unit.close();
    log = dir.read(kLog);
  }

  // Trait t counts from 0 here: with traits in columns 3 and 4, t = 0 is column 3 of the file.
  std::vector<double> dgv_column(std::int64_t t) const { return column_of(animals.dgv, t); }
};

// The lines mix blanks, tabs and commas as separators, and 5.0D0 has the Fortran double precision
// exponent. Each line still holds five values, which matters because a differing number of values
// would stop the run.
TEST(DgvFile, PlacesTraitColumnsByMatrixPositionLogsUnknownAnimalsAndCentres) {
  // Traits in columns 3 and 4; lines in any order, a number or text after column 4 ignored.
  DgvRun run({10, 20, 30}, 3, 4,
             "20 9.0 1.0 2.0 text\n"
             "99991 0 5 6 7\n"
             "10,9,3,4,x\n"
             "30\t9\t5.0D0\t6e0\t7\n");
  ASSERT_EQ(run.result.end, PhaseEnd::completed) << run.result;
  // The count covers the animal lines read, so the unknown animal 99991 is one of the 4 although
  // three lines match the matrix.
  EXPECT_EQ(run.result.out, "           4 animals were detected in file dgv.txt" + kPadding + "\n");
  EXPECT_EQ(run.log, " Animal       99991is present in the DGV file but not in the file Animal_ID_in_ZPZZP-1.txt\n");
  // The IDs keep the order of the ID list, not the order 20, 10, 30 in which the file gives them.
  EXPECT_EQ(values_of(run.animals.ids), (std::vector<std::int32_t>{10, 20, 30}));
  // Before centring: animal 10 has (3, 4), 20 has (1, 2), 30 has (5, 6); the means 3 and 4.
  EXPECT_EQ(run.dgv_column(0), (std::vector<double>{0.0, -2.0, 2.0}));
  // Every animal's second trait is its first plus 1, so both columns have the same deviations from
  // their means. Animal 99991 has no part in the mean: with its 5 the first would be (3 + 1 + 5 +
  // 5) / 4 = 3.5 instead of (3 + 1 + 5) / 3 = 3.
  EXPECT_EQ(run.dgv_column(1), (std::vector<double>{0.0, -2.0, 2.0}));
  EXPECT_EQ(values_of(run.animals.dgv_mean), (std::vector<double>{3.0, 4.0}));
}

// An animal's DGVs come from one line: a second line for it stops, naming both. An ID
// that the ID list repeats leaves its second matrix position without a line, which the
// count of matched lines then says. Animals outside the matrix are only logged, each time.
TEST(DgvFile, OneLinePerMatrixAnimal) {
  DgvRun twice({10, 20}, 2, 2, "10 4\n20 1\n\n10 7\n");
  EXPECT_EQ(twice.result.end, PhaseEnd::stopped) << twice.result;
  EXPECT_EQ(twice.result.out,
            " Line           4 of dgv.txt gives the DGVs of animal          10 again, after line           1,\n"
            " but each animal must have one line: which of the two holds its DGVs?\n"
            " Program is stopped!\n");

  // Animal 10 holds positions 0 and 2, and the file has one line for it. Two matched lines against
  // three matrix animals stop the run; a second line for 10 would not help, since it would be a
  // repeat.
  DgvRun repeated_in_list({10, 20, 10}, 2, 2, "10 4\n20 1\n");
  EXPECT_EQ(repeated_in_list.result.end, PhaseEnd::stopped) << repeated_in_list.result;
  EXPECT_NE(repeated_in_list.result.out.find(" was            2\n"), std::string::npos) << repeated_in_list.result.out;

  // The rule of one line per animal does not reach animal 77, which has no matrix position. The
  // single matrix animal is matched, so the run completes with two identical log lines.
  DgvRun outside({10}, 2, 2, "77 1\n10 4\n77 2\n");
  ASSERT_EQ(outside.result.end, PhaseEnd::completed) << outside.result;
  const std::string logged = " Animal          77is present in the DGV file but not in the file Animal_ID_in_ZPZZP-1.txt\n";
  EXPECT_EQ(outside.log, logged + logged);
}

// Every animal line holds as many values as the first one: a line with one more or one
// fewer has its trait columns shifted. A comma between digits, the usual cause, is named.
TEST(DgvFile, EveryLineHoldsTheFirstLinesNumberOfValues) {
  struct Case {
    const char* what;
    const char* dgv;
    std::string out;  // empty: the file passes
  };
  const Case cases[] = {
      {"a decimal comma on a later line", "10 1.5 2\n20 -4,25 3\n",
       " Line           2 of dgv.txt holds           4 values, but line           1, the first animal line, holds"
       "           3:\n"
       " every animal line must hold the same columns.\n"
       " Line 2 holds \"-4,25\": a comma between digits separates two values. Write decimal points.\n"
       " Program is stopped!\n"},
      {"a decimal comma on the first line", "\n10 1,5 2\n20 2.5 3\n",
       " Line           3 of dgv.txt holds           3 values, but line           2, the first animal line, holds"
       "           4:\n"
       " every animal line must hold the same columns.\n"
       " Line 2 holds \"1,5\": a comma between digits separates two values. Write decimal points.\n"
       " Program is stopped!\n"},
      {"a value more, no comma", "10 1 2\n20 1 2 3\n",
       " Line           2 of dgv.txt holds           4 values, but line           1, the first animal line, holds"
       "           3:\n"
       " every animal line must hold the same columns.\n"
       " Program is stopped!\n"},
      {"a word after the traits on one line only", "10 1 2\n20 1 2\n30 1 2 x\n",
       " Line           3 of dgv.txt holds           4 values, but line           1, the first animal line, holds"
       "           3:\n"},
      {"commas as separators on every line", "10,1.5,2\n20,2.5,3\n30,0.5,1\n", ""},
      {"a comment after a slash", "10 1 2 / first\n20 1 2\n30 1 2 / a, b, c\n", ""},
      {"a word after the traits on every line", "10 1 2 a\n20 1 2 b\n30 1 2 c\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Animal 30 of some cases is not in this ID list, and its lines must still have the common
    // number of values. Where they do, it is merely logged and the run completes.
    DgvRun run({10, 20}, 2, 3, c.dgv);
    EXPECT_EQ(run.result.end, c.out.empty() ? PhaseEnd::completed : PhaseEnd::stopped) << run.result;
    if (!c.out.empty()) {
      // Some cases give just the start of the message, so no more than that length is compared.
      EXPECT_EQ(run.result.out.substr(0, c.out.size()), c.out);
    }
  }
}

// GEBVs.txt writes an ID in 10 characters: the lowest one that fits passes, the next stops.
TEST(DgvFile, AnIdBelowItsFieldStops) {
  // -999999999 takes exactly 10 characters with its sign; -1000000000 takes 11.
  DgvRun lowest({-999999999}, 2, 2, "-999999999 1\n");
  EXPECT_EQ(lowest.result.end, PhaseEnd::completed) << lowest.result;
  // The second ID is not a matrix animal, so without the range check it would have been logged and
  // passed over. The check therefore comes before that case is accepted.
  DgvRun below({-999999999}, 2, 2, "-999999999 1\n-1000000000 2\n");
  EXPECT_EQ(below.result.end, PhaseEnd::stopped) << below.result;
  EXPECT_EQ(below.result.out,
            " Line           2 of dgv.txt holds the animal ID -1000000000,\n"
            " but an animal ID must be at least  -999999999 to fit its field in GEBVs.txt.\n"
            " Program is stopped!\n");
}

TEST(DgvFile, CentredColumnsSumToZero) {
  // The values mix signs, an exponent and a zero, and most have no exact binary form. The column
  // sums after centring are therefore near zero rather than equal to it.
  DgvRun run({1, 2, 3, 4, 5}, 2, 3, "1 0.1 10\n2 0.7 -3.3\n3 1e-3 8\n4 2.25 0\n5 -0.4 1\n");
  ASSERT_EQ(run.result.end, PhaseEnd::completed) << run.result;
  for (std::int64_t t = 0; t < 2; ++t) {
    double sum = 0.0;
    for (double v : run.dgv_column(t)) sum += v;
    EXPECT_NEAR(sum, 0.0, 1e-14);
  }
  // The expected means are 2.651 / 5 = 0.5302 and 15.7 / 5 = 3.14, compared within a few units in
  // the last place because the order of operations can change the rounding.
  EXPECT_DOUBLE_EQ(run.animals.dgv_mean[0], (0.1 + 0.7 + 1e-3 + 2.25 - 0.4) / 5);
  EXPECT_DOUBLE_EQ(run.animals.dgv_mean[1], (10 - 3.3 + 8 + 0 + 1) / 5);
}

TEST(DgvFile, TooFewMatchedLinesStop) {
  // The name is padded to 60 characters and the count that follows is 12 wide, so the blanks in
  // these texts are part of what is compared.
  const std::string stop_lines =
      " The number of animals in file dgv.txt" + kPadding + " was ";
  const std::string tail =
      "\n  being smaller than the number of animals in ZPZZP-1.bin.\n"
      " The results are therefore unreliable, and the program is stopped.\n";
  struct Case {
    const char* what;
    const char* dgv;
    std::string out;
  };
  // The first line that is not an animal line ends the reading without an error of its own, and
  // valid lines behind it are not counted: "10 one" followed by "20 2" gives 0 animals, not 1. The
  // shortage against the two matrix animals is what stops the run.
  const Case cases[] = {
      // With no animal line at all, a last line says why line 1 is not one.
      {"a heading line ends the reading", "ID trait\n10 1\n20 2\n",
       "           0 animals were detected in file dgv.txt" + kPadding + "\n" + stop_lines + "           0" + tail +
           " Line 1 of dgv.txt is not an animal line: its first value, \"ID\", is not an animal ID (an integer "
           "within 32 bits); the DGV file has no heading line.\n"},
      {"an empty file", "",
       "           0 animals were detected in file dgv.txt" + kPadding + "\n" + stop_lines + "           0" + tail +
           " Line 1 of dgv.txt is not an animal line: the file holds no line with values.\n"},
      {"semicolons and decimal commas", "10;1,5\n20;2,5\n",
       "           0 animals were detected in file dgv.txt" + kPadding + "\n" + stop_lines + "           0" + tail +
           " Line 1 of dgv.txt is not an animal line: its values are separated by semicolons, as where a comma is "
           "the decimal separator; write decimal points, and blanks, tabs or commas between the values.\n"},
      {"a word for the DGV on line 1", "10 one\n20 2\n",
       "           0 animals were detected in file dgv.txt" + kPadding + "\n" + stop_lines + "           0" + tail +
           " Line 1 of dgv.txt is not an animal line: value 2, \"one\", is not a number.\n"},
      {"a heading after blank lines", "\n \nID DGV\n10 1\n",
       "           0 animals were detected in file dgv.txt" + kPadding + "\n" + stop_lines + "           0" + tail +
           " Line 3 of dgv.txt is not an animal line: its first value, \"ID\", is not an animal ID (an integer "
           "within 32 bits); the DGV file has no heading line.\n"},
      // With some, a last line names the line that ended them.
      {"text in column 2 ends the reading at that line", "10 1\n20 x\n",
       "           1 animals were detected in file dgv.txt" + kPadding + "\n" + stop_lines + "           1" + tail +
           " Line 2 of dgv.txt ends the animal lines: value 2, \"x\", is not a number.\n"},
      {"an ID that is not a number", "10 1\n\n2O 2\n",
       "           1 animals were detected in file dgv.txt" + kPadding + "\n" + stop_lines + "           1" + tail +
           " Line 3 of dgv.txt ends the animal lines: its first value, \"2O\", is not an animal ID (an integer within "
           "32 bits).\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DgvRun run({10, 20}, 2, 2, c.dgv);
    EXPECT_EQ(run.result.end, PhaseEnd::stopped) << run.result;
    EXPECT_EQ(run.result.out, c.out);
    // The line that ended the reading goes to the console, not to the log, which is kept for
    // animals missing from the ID list.
    EXPECT_EQ(run.log, "");
  }
}

// Each line is read on its own: one that ends before the last trait column stops rather
// than taking its values from the next line, and a DGV must be a finite number.
TEST(DgvFile, EachLineHoldsItsOwnValues) {
  // Both passing cases print exactly this. The cases need the separate flag stops because the
  // expected text is not empty in either outcome.
  const std::string detected = "           2 animals were detected in file dgv.txt" + kPadding + "\n";
  struct Case {
    const char* what;
    const char* dgv;
    std::string out;
    bool stops;
  };
  const Case cases[] = {
      {"blank lines stand between animals", "10 0 1\n\n \t\n20 0 3\n", detected, false},
      {"a value before the traits need not be finite", "10 nan 1\n20 inf 3\n", detected, false},
      {"a line without its last trait", "10 0 1\n20 0\n",
       " Line           2 of dgv.txt ends after           2 values,\n"
       " but the last trait column on line 4 of marker_backsolve.inp is           3: each animal line must hold the "
       "ID and the values up to that column.\n"
       " Program is stopped!\n",
       true},
      {"an ID alone", "10\n20 0 3\n",
       " Line           1 of dgv.txt ends after           1 values,\n"
       " but the last trait column on line 4 of marker_backsolve.inp is           3: each animal line must hold the "
       "ID and the values up to that column.\n"
       " Program is stopped!\n",
       true},
      {"a slash before the last trait", "10 0 1\n20 0 /\n",
       " Line           2 of dgv.txt ends after           2 values,\n", true},
      {"NaN as a DGV", "10 0 1\n20 0 NaN\n",
       " Line           2 of dgv.txt holds \"NaN\" in column           3,\n"
       " but a DGV must be a finite number.\n"
       " Program is stopped!\n",
       true},
      {"infinity after tabs", "10\t0\t-infinity\n20 0 1\n",
       " Line           1 of dgv.txt holds \"-infinity\" in column           3,\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Column 3 is the single trait, so column 2 must be present but its value is not used: nan and
    // inf are accepted there and refused one column further on.
    DgvRun run({10, 20}, 3, 3, c.dgv);
    EXPECT_EQ(run.result.end, c.stops ? PhaseEnd::stopped : PhaseEnd::completed) << run.result;
    if (c.stops) {
      EXPECT_EQ(run.result.out.substr(0, c.out.size()), c.out);
    } else {
      EXPECT_EQ(run.result.out, c.out);
      // Both passing files give the DGVs 1 and 3, so the mean is 2 if no value came from a
      // neighbouring line or column.
      EXPECT_EQ(run.animals.dgv_mean[0], 2.0);
    }
    EXPECT_EQ(run.log, "");
  }
}

TEST(DgvFile, NoTraitsWhenTheLastColumnIsBeforeTheFirst) {
  // Columns 3 to 2: no trait, but the ID and one value are still read per line.
  DgvRun run({10, 20}, 3, 2, "10 1.5\n20 2.5\n");
  ASSERT_EQ(run.result.end, PhaseEnd::completed) << run.result;
  EXPECT_EQ(run.result.out, "           2 animals were detected in file dgv.txt" + kPadding + "\n");
  // The matrix keeps a row for each animal although it has no columns, so code that takes the
  // number of animals from it still gets 2.
  EXPECT_EQ(run.animals.dgv.rows(), 2);
  EXPECT_EQ(run.animals.dgv.cols(), 0);
  EXPECT_EQ(run.animals.dgv_mean.size(), 0);
}

TEST(DgvFile, FirstTraitColumnBelowTwoStopsBeforeReading) {
  // No DGV file is written, yet the message is about the column and not about opening the file,
  // which shows that the column is checked first.
  DgvRun run({10}, 1, 2, nullptr);
  EXPECT_EQ(run.result.end, PhaseEnd::stopped) << run.result;
  EXPECT_EQ(run.result.out,
            " The first trait column on line 3 of marker_backsolve.inp is           1,\n"
            " but column 1 of the DGV file holds the animal ID: it must be at least 2.\n"
            " Program is stopped!\n");
}

TEST(DgvFile, MissingFileStopsWithTheProgramsMessage) {
  DgvRun run({10}, 2, 2, nullptr);
  EXPECT_EQ(run.result.end, PhaseEnd::stopped) << run.result;
  EXPECT_EQ(run.result.out, " Problem opening input file  dgv.txt!\n Program is stopped!\n");
}

}  // namespace
}  // namespace mbs
