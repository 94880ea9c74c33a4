// The stored SNP-effects reader, in process: a scratch directory as the working
// directory, the console captured. Expected texts are written out by hand.
#include "inputs/stored_snp_effects.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/run_state.h"
#include "support/arrays_of.h"
#include "support/phase_run.h"
#include "textio/fixed_text.h"
#include "textio/output_unit.h"

namespace mbs {
namespace {

using testing::PhaseEnd;
using testing::PhaseRun;
using testing::row_of;
using testing::run_phase;
using testing::ScratchDir;
using testing::values_of;
using testing::WorkingScratchDir;

// The console line names the file in all its 60 characters.
const std::string kReadFrom =
    "Previously computed SNP-effects are read from SNP-effects.txt" + std::string(45, ' ') + "\n";

// The loci that the statistics name, in their line order, of n_snps loci.
LocusTable statistics_naming(std::int32_t n_snps, const std::vector<std::int32_t>& named) {
  LocusTable loci;
  loci.stat_loci = Array1<std::int32_t>(n_snps);  // 0 after the last line
  // Loci {3, 1} of three give 3, 1, 0. The list must not be longer than n_snps, as there is no
  // room for more.
  for (std::size_t k = 0; k < named.size(); ++k) loci.stat_loci[static_cast<std::int64_t>(k)] = named[k];
  return loci;
}

// Default for tests that are not about statistics: no locus can then be refused for lacking its
// mean.
LocusTable statistics_of_every_locus(std::int32_t n_snps) {
  std::vector<std::int32_t> named;
  // Runs downwards, so code that took the position in the list for the locus number would be
  // caught.
  for (std::int32_t locus = n_snps; locus >= 1; --locus) named.push_back(locus);  // in any order
  return statistics_naming(n_snps, named);
}

// A read of "SNP-effects.txt" (absent when content is null) for n_snps loci and n_traits
// traits, in a fresh working directory; the statistics name every locus unless given.
class StoredSnpEffectsTest : public ::testing::Test {
 protected:
  // Null content leaves the file as it is, which means absent in a fresh directory. Null
  // statistics stands for a table naming all loci.
  PhaseRun read(int n_snps, int n_traits, const std::string* content, const LocusTable* statistics = nullptr) {
    if (content) dir_.write("SNP-effects.txt", *content);
    // Kept in a local variable so that the reference below stays valid while the phase runs.
    const LocusTable every_locus = statistics ? LocusTable{} : statistics_of_every_locus(n_snps);
    const LocusTable& loci = statistics ? *statistics : every_locus;
    return run_phase([&] {
      // As the driver does: the read's lines, then its fault or the check of the statistics.
      StoredEffectsRead read = read_stored_snp_effects("SNP-effects.txt", n_snps, n_traits);
      // Printed before the result is unpacked, because the next call may end the phase; the line
      // naming the file then still appears in front of the stop's message.
      for (const std::string& line : read.console) OutputUnit::console().write_line(line);
      // Assigned only when the read succeeds, so after a stop the effects of an earlier read in
      // the same test are still here.
      effects_ = stored_snp_effects(std::move(read), "SNP-effects.txt", loci);
    });
  }
  // Most tests pass a literal; the temporary string lives until the inner call returns, so taking
  // its address is enough.
  PhaseRun read(int n_snps, int n_traits, const std::string& content) { return read(n_snps, n_traits, &content); }

  // Takes the locus number as the file writes it, from 1, while the rows count from 0.
  std::vector<double> locus(int k) const { return row_of(effects_.effects, k - 1); }
  std::vector<double> intercepts() const { return values_of(effects_.intercept); }

  WorkingScratchDir dir_;
  SnpEffects effects_;
};

// The locus lines come as 3, 1, 2 and must land in rows 3, 1 and 2. The values are exact in
// binary, so they can be compared without a tolerance.
TEST_F(StoredSnpEffectsTest, LociArePlacedByTheirNumberInAnyOrder) {
  PhaseRun o = read(3, 2,
                   "         0     -1.50000000      2.00000000\n"
                   "         3      0.25000000     -0.50000000\n"
                   "         1      1.00000000      0.00000000\n"
                   "         2     -2.00000000      4.00000000\n");
  ASSERT_EQ(o.end, PhaseEnd::completed) << o;
  EXPECT_EQ(o.out, kReadFrom);
  EXPECT_EQ(intercepts(), (std::vector<double>{-1.5, 2.0}));
  EXPECT_EQ(locus(1), (std::vector<double>{1.0, 0.0}));
  EXPECT_EQ(locus(2), (std::vector<double>{-2.0, 4.0}));
  EXPECT_EQ(locus(3), (std::vector<double>{0.25, -0.5}));
}

// Two loci mean three lines to read. The fourth, "not read", would fail to convert if it were
// looked at, and the 9.0 in the last column must not slip into the next line's values.
TEST_F(StoredSnpEffectsTest, AFileForMoreTraitsGivesItsFirstTraitsAndLinesPastTheLociAreIgnored) {
  PhaseRun o = read(2, 2,
                   "0 0.5 0.75 9.0\n"
                   "1 1.0 2.0 9.0\n"
                   "2 3.0 4.0 9.0\n"
                   "not read\n");
  ASSERT_EQ(o.end, PhaseEnd::completed) << o;
  EXPECT_EQ(intercepts(), (std::vector<double>{0.5, 0.75}));
  EXPECT_EQ(locus(1), (std::vector<double>{1.0, 2.0}));
  EXPECT_EQ(locus(2), (std::vector<double>{3.0, 4.0}));
}

// The smallest case: with no loci the intercepts are still read, and the effects array is empty.
TEST_F(StoredSnpEffectsTest, NoLociReadsOnlyTheInterceptLine) {
  PhaseRun o = read(0, 1, "0 7.25\n");
  ASSERT_EQ(o.end, PhaseEnd::completed) << o;
  EXPECT_EQ(intercepts(), (std::vector<double>{7.25}));
  EXPECT_EQ(effects_.effects.size(), 0);
  EXPECT_EQ(o.out, kReadFrom);
}

// A locus named twice leaves another without its line, which stops the run.
TEST_F(StoredSnpEffectsTest, ALocusNamedTwiceIsReportedAndTheLocusItDisplacedStops) {
  PhaseRun o = read(3, 1, "0 0.0\n2 1.0\n\n1 2.0\n2 3.0\n3 4.0\n");
  EXPECT_EQ(o.end, PhaseEnd::stopped) << o;
  EXPECT_EQ(o.out, kReadFrom +
                       " Locus 2 is named again on line 5 of SNP-effects.txt (first on line 2); line 5 is used.\n"
                       " SNP-effects file SNP-effects.txt, lines 2 to 5: no line names the locus 3, but each of the 3 "
                       "loci that ZPZZP-1_first_10_lines.txt gives needs its line.\n"
                       " Program is stopped!\n");
}

// The file ends before every locus has its line: the message says which part is missing.
TEST_F(StoredSnpEffectsTest, AFileThatEndsEarlySaysWhatIsMissing) {
  struct Case {
    const char* title;
    std::string content;
    std::string out;  // after the line naming the file
  } cases[] = {
      {"no line at all", "\n  \n",
       " SNP-effects file SNP-effects.txt holds no line: line 1 should hold an integer and the intercept of each "
       "trait, each line after it a locus number and that locus's effects.\n Program is stopped!\n"},
      {"the last locus missing", "0 0.5\n1 1.0\n2 2.0\n",
       " SNP-effects file SNP-effects.txt ends after line 3: after its intercept line it holds 2 locus lines, but "
       "ZPZZP-1_first_10_lines.txt gives 3 loci.\n No line names the locus 3.\n Program is stopped!\n"},
      {"a locus in the middle missing, a blank line at the end", "0 0.5\n3 1.0\n1 2.0\n\n",
       " SNP-effects file SNP-effects.txt ends after line 4: after its intercept line it holds 2 locus lines, but "
       "ZPZZP-1_first_10_lines.txt gives 3 loci.\n No line names the locus 2.\n Program is stopped!\n"},
      {"no intercept line", "1 1.0\n2 2.0\n3 3.0\n",
       " SNP-effects file SNP-effects.txt ends after line 3: after its intercept line it holds 2 locus lines, but "
       "ZPZZP-1_first_10_lines.txt gives 3 loci.\n"
       " Its line 1, read as the intercept line, names the locus 1, which no other line names: the intercept line (0 "
       "and the intercept of each trait) is missing before it.\n Program is stopped!\n"},
      {"only the intercept line", "0 0.5\n",
       " SNP-effects file SNP-effects.txt ends after line 1: after its intercept line it holds 0 locus lines, but "
       "ZPZZP-1_first_10_lines.txt gives 3 loci.\n No line names the locus 1.\n Program is stopped!\n"},
  };
  // Three loci and one trait throughout, so a complete file has four lines with values.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    PhaseRun o = read(3, 1, c.content);
    EXPECT_EQ(o.end, PhaseEnd::stopped) << o;
    EXPECT_EQ(o.out, kReadFrom + c.out);
  }
}

// A locus with an effect needs its mean from the statistics; one without an effect does not.
TEST_F(StoredSnpEffectsTest, ALocusWithAnEffectAndNoStatisticsStops) {
  const std::string content = "0 0.5 1.5\n1 1.0 2.0\n\n3 0.0 -0.25\n2 0.0 0.0\n";
  // The stored zeros of locus 2 must still come back as its row, although the statistics do not
  // name it.
  const LocusTable without_2 = statistics_naming(3, {3, 1});
  PhaseRun accepted = read(3, 2, &content, &without_2);
  ASSERT_EQ(accepted.end, PhaseEnd::completed) << accepted;
  EXPECT_EQ(locus(2), (std::vector<double>{0.0, 0.0}));

  const LocusTable without_3 = statistics_naming(3, {1, 2});
  PhaseRun stopped = read(3, 2, &content, &without_3);
  EXPECT_EQ(stopped.end, PhaseEnd::stopped) << stopped;
  EXPECT_EQ(stopped.out, kReadFrom +
                             " No line of genotype_statistics.txt names the locus           3,\n"
                             " but line 4 of SNP-effects file SNP-effects.txt gives it an effect: each locus with an "
                             "effect needs its mean.\n"
                             " Program is stopped!\n");
}

// Both ends of the range 1 to 3 are tested from outside. A 0 after the first line is a locus
// number and not a second intercept line.
TEST_F(StoredSnpEffectsTest, ALocusNumberOutsideTheLociStopsTheRun) {
  for (const char* number : {"0", "4", "-1"}) {
    SCOPED_TRACE(number);
    PhaseRun o = read(3, 1, std::string("0 0.0\n1 1.0\n") + number + " 2.0\n3 3.0\n");
    EXPECT_EQ(o.end, PhaseEnd::stopped) << o;
    EXPECT_EQ(o.out, kReadFrom + " SNP-effects file SNP-effects.txt, line 3: the locus number " + number +
                         " is outside 1 to 3.\n Program is stopped!\n");
  }
}

// Each line is read on its own: a file written for fewer traits, or a line cut short,
// stops instead of taking values from the next line. Blank lines still stand between lines.
TEST_F(StoredSnpEffectsTest, EachLineHoldsItsOwnValues) {
  // The expected count is one more than the traits, for the leading integer: 3 values for two
  // traits.
  struct Case {
    const char* title;
    std::string content;
    std::string out;  // after the line naming the file; empty: accepted
  } cases[] = {
      {"blank lines between the lines", "0 1.0 2.0\n\n1 0.5 0.25\n  \n2 -1 -2\n", ""},
      {"a file for one trait", "0 1.0\n1 0.5\n2 -1\n",
       " SNP-effects file SNP-effects.txt, line 1: the line ends after 2 values, but 3 are expected: an integer and "
       "the intercept of each trait.\n"
       " Was the file written for fewer traits than lines 3 and 4 of marker_backsolve.inp give?\n"
       " Program is stopped!\n"},
      {"a locus line cut short", "0 1.0 2.0\n1 0.5\n2 -1 -2\n",
       " SNP-effects file SNP-effects.txt, line 2: the line ends after 2 values, but 3 are expected: the locus "
       "number and its effect on each trait.\n"
       " Was the file written for fewer traits than lines 3 and 4 of marker_backsolve.inp give?\n"
       " Program is stopped!\n"},
      {"a slash ends a line early", "0 1.0 2.0\n1 0.5 0.25\n2 -1 /\n",
       " SNP-effects file SNP-effects.txt, line 3: the line ends after 2 values, but 3 are expected: the locus "
       "number and its effect on each trait.\n"
       " Was the file written for fewer traits than lines 3 and 4 of marker_backsolve.inp give?\n"
       " Program is stopped!\n"},
      {"an intercept that is not a number", "0 nan 2.0\n1 0.5 0.25\n2 -1 -2\n",
       " SNP-effects file SNP-effects.txt, line 1: value 2, \"nan\", is not a finite number.\n Program is stopped!\n"},
      {"an infinite effect after a blank line", "0 1.0 2.0\n\n1 0.5 0.25\n2 -1 +Inf\n",
       " SNP-effects file SNP-effects.txt, line 4: value 3, \"+Inf\", is not a finite number.\n Program is stopped!\n"},
  };
  // The accepted row has the same three lines of values as a plain file would, so the blank lines
  // between them must leave no trace in the result.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    PhaseRun o = read(2, 2, c.content);
    if (c.out.empty()) {
      ASSERT_EQ(o.end, PhaseEnd::completed) << o;
      EXPECT_EQ(intercepts(), (std::vector<double>{1.0, 2.0}));
      EXPECT_EQ(locus(1), (std::vector<double>{0.5, 0.25}));
      EXPECT_EQ(locus(2), (std::vector<double>{-1.0, -2.0}));
    } else {
      EXPECT_EQ(o.end, PhaseEnd::stopped) << o;
      EXPECT_EQ(o.out, kReadFrom + c.out);
    }
  }
}

// Text that is no number at all ends as an I/O error, unlike "nan" and "+Inf" in the test above,
// which convert but are refused with a stop of their own.
TEST_F(StoredSnpEffectsTest, FileFailuresAreIoErrors) {
  struct Case {
    const char* what;
    bool present;
    std::string content;
    IoErrorCode code;
  } cases[] = {
      {"missing", false, "", IoErrorCode::file_not_found},
      {"asterisks", true, "0 0.0\n1 1.0\n2 ****************\n3 3.0\n", IoErrorCode::input_conversion},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears an earlier row's file, so that the row marked as missing does not depend on its place
    // in the table.
    std::filesystem::remove(dir_ / "SNP-effects.txt");
    PhaseRun o = read(3, 1, c.present ? &c.content : nullptr);
    ASSERT_EQ(o.end, PhaseEnd::io_error) << o;
    // This file is reported under unit 5, where the parameter file has unit 1.
    EXPECT_EQ(o.message, io_error_text(c.code, 5, dir_.full_path("SNP-effects.txt")));
    // The line naming the file appears even when the file is missing, so the user sees which name
    // was tried.
    EXPECT_EQ(o.out, kReadFrom);
    if (!c.present) {
      EXPECT_FALSE(dir_.exists("SNP-effects.txt"));  // no empty file is left behind
    }
  }
}

// Through the executable: the stop ends the run with status 9 before any genotype is read.
TEST(StoredSnpEffectsRun, ALocusNumberOutsideTheLociStopsTheRun) {
  // A plain scratch directory is enough here: it is handed to run_program, and the test's own
  // working directory does not matter.
  ScratchDir dir;
  dir.write("marker_backsolve.inp", "dgv.txt\ngenotypes.txt\n2\n2\n1\nVanRaden\nread_SNP_effects effects.txt\n");
  dir.write("ZPZZP-1_first_10_lines.txt", "3 2 3\n");
  dir.write("genotype_statistics.txt", "1 1.0 0.5\n2 1.0 0.5\n3 1.0 0.5\n");
  dir.write("effects.txt", "0 1.0\n1 0.5\n4 0.25\n3 0.125\n");
  dir.write("genotypes.txt", "11 0 1 2\n12 2 1 0\n");
  testing::RunResult result = testing::run_program(dir);
  EXPECT_EQ(result.exit_status, 9);
  // Only the end of the output is compared, since the program prints other lines before it gets
  // here.
  EXPECT_TRUE(result.out.ends_with(" SNP-effects file effects.txt, line 3: the locus number 4 is outside 1 to 3.\n"
                                   " Program is stopped!\n"))
      << result.out;
  // Shows that the run ended before its results file was created.
  EXPECT_FALSE(dir.exists("GEBVs.txt"));
}

}  // namespace
}  // namespace mbs

namespace mbs {
namespace {

// An earlier evaluation's file for --previous: any locus numbers, in any order; each once.
TEST(EarlierSnpEffects, LociAsListedAndTheirEffects) {
  // The reader is given no number of loci, so 7 is accepted although only two loci are listed.
  // They come back in file order, not sorted.
  testing::WorkingScratchDir dir;
  dir.write("earlier.txt", "0 10.0 20.0\n7 0.5 -0.5\n\n2 1.5 2.5\n");
  EarlierEffects earlier;
  const testing::PhaseRun o = testing::run_phase([&] { earlier = read_earlier_snp_effects("earlier.txt", 2); });
  ASSERT_EQ(o.end, testing::PhaseEnd::completed) << o;
  // Unlike the reader of stored effects, this one prints no line naming the file.
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(testing::values_of(earlier.intercept), (std::vector<double>{10.0, 20.0}));
  EXPECT_EQ(earlier.loci, (std::vector<std::int32_t>{7, 2}));
  // One flat list, locus after locus: with two traits, the effect of the k-th listed locus on
  // trait t, both from 0, is at 2 * k + t. Locus 2 is listed second, so its effects are at 2 and
  // 3.
  EXPECT_EQ(earlier.effects, (std::vector<double>{0.5, -0.5, 1.5, 2.5}));
}

// A repeated locus stops the run at once here, while the stored-effects reader reports it and uses
// the later line.
TEST(EarlierSnpEffects, ALineItCannotUseStopsTheRun) {
  struct Case {
    const char* title;
    const char* content;
    const char* out;
  };
  const Case cases[] = {
      {"a locus named twice", "0 1.0\n3 1.0\n1 2.0\n3 3.0\n",
       " SNP-effects file earlier.txt, line 4: locus 3 was named before, on line 2.\n Program is stopped!\n"},
      {"a locus number below 1", "0 1.0\n0 1.0\n",
       " SNP-effects file earlier.txt, line 2: the locus number 0 is below 1.\n Program is stopped!\n"},
      {"a line for fewer traits", "0 1.0\n1\n",
       " SNP-effects file earlier.txt, line 2: the line ends after 1 values, but 2 are expected: the locus number "
       "and its effect on each trait.\n Was the file written for fewer traits than lines 3 and 4 of "
       "marker_backsolve.inp give?\n Program is stopped!\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    testing::WorkingScratchDir dir;
    dir.write("earlier.txt", c.content);
    // One trait, so a line needs two values; "1" alone has one. The result is dropped because a
    // stop leaves none.
    const testing::PhaseRun o = testing::run_phase([&] { read_earlier_snp_effects("earlier.txt", 1); });
    EXPECT_EQ(o.end, testing::PhaseEnd::stopped) << o;
    EXPECT_EQ(o.out, c.out);
  }
}

}  // namespace
}  // namespace mbs
