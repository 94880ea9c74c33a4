// The stored SNP-effects reader, in process: a scratch directory as the working
// directory, the console captured. Expected texts are written out by hand.
#include "inputs/stored_snp_effects.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/run_stop.h"
#include "support/run_program.h"
#include "textio/fixed_text.h"
#include "core/io_error.h"

namespace mbs {
namespace {

using testing::ScratchDir;

// The console line names the file in all its 60 characters.
const std::string kReadFrom =
    "Previously computed SNP-effects are read from SNP-effects.txt" + std::string(45, ' ') + "\n";

enum class End { completed, stopped, io_error, other_exception };
struct Outcome {
  End end = End::completed;
  int io_code = 0;
  std::string out;
};

class StoredSnpEffectsTest : public ::testing::Test {
 protected:
  StoredSnpEffectsTest() : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir_.path());
    state_.snp_effects_file = fixed_text("SNP-effects.txt", 60);
  }
  ~StoredSnpEffectsTest() override { std::filesystem::current_path(previous_); }

  Outcome read(int n_snps, int n_traits, const std::string* content) {
    if (content) dir_.write("SNP-effects.txt", *content);
    state_.n_snps = n_snps;
    state_.n_traits = n_traits;
    Outcome outcome;
    std::string unexpected;
    ::testing::internal::CaptureStdout();
    try {
      read_stored_snp_effects(state_);
    } catch (const RunStop&) {
      outcome.end = End::stopped;
    } catch (const IoError& e) {
      outcome.end = End::io_error;
      outcome.io_code = static_cast<int>(e.code());
    } catch (const std::exception& e) {
      outcome.end = End::other_exception;
      unexpected = e.what();
    }
    outcome.out = ::testing::internal::GetCapturedStdout();
    if (!unexpected.empty()) ADD_FAILURE() << unexpected;
    return outcome;
  }
  Outcome read(int n_snps, int n_traits, const std::string& content) { return read(n_snps, n_traits, &content); }

  std::vector<double> locus(int k) const {
    std::vector<double> row;
    for (std::int64_t t = 0; t < state_.snp_effects.cols(); ++t) row.push_back(state_.snp_effects.at(k - 1, t));
    return row;
  }
  std::vector<double> intercepts() const {
    return std::vector<double>(state_.trait_intercept.data(), state_.trait_intercept.data() + state_.n_traits);
  }

  ScratchDir dir_;
  std::filesystem::path previous_;
  RunState state_;
};

TEST_F(StoredSnpEffectsTest, LociArePlacedByTheirNumberInAnyOrder) {
  Outcome o = read(3, 2,
                   "         0     -1.50000000      2.00000000\n"
                   "         3      0.25000000     -0.50000000\n"
                   "         1      1.00000000      0.00000000\n"
                   "         2     -2.00000000      4.00000000\n");
  ASSERT_EQ(o.end, End::completed) << o.out;
  EXPECT_EQ(o.out, kReadFrom);
  EXPECT_EQ(intercepts(), (std::vector<double>{-1.5, 2.0}));
  EXPECT_EQ(locus(1), (std::vector<double>{1.0, 0.0}));
  EXPECT_EQ(locus(2), (std::vector<double>{-2.0, 4.0}));
  EXPECT_EQ(locus(3), (std::vector<double>{0.25, -0.5}));
}

TEST_F(StoredSnpEffectsTest, AFileForMoreTraitsGivesItsFirstTraitsAndLinesPastTheLociAreIgnored) {
  Outcome o = read(2, 2,
                   "0 0.5 0.75 9.0\n"
                   "1 1.0 2.0 9.0\n"
                   "2 3.0 4.0 9.0\n"
                   "not read\n");
  ASSERT_EQ(o.end, End::completed) << o.out;
  EXPECT_EQ(intercepts(), (std::vector<double>{0.5, 0.75}));
  EXPECT_EQ(locus(1), (std::vector<double>{1.0, 2.0}));
  EXPECT_EQ(locus(2), (std::vector<double>{3.0, 4.0}));
}

TEST_F(StoredSnpEffectsTest, NoLociReadsOnlyTheInterceptLine) {
  Outcome o = read(0, 1, "0 7.25\n");
  ASSERT_EQ(o.end, End::completed) << o.out;
  EXPECT_EQ(intercepts(), (std::vector<double>{7.25}));
  EXPECT_EQ(state_.snp_effects.size(), 0);
}

TEST_F(StoredSnpEffectsTest, ALocusNamedTwiceIsReportedAndTheLaterLineWins) {
  Outcome o = read(3, 1, "0 0.0\n2 1.0\n1 2.0\n2 3.0\n");
  ASSERT_EQ(o.end, End::completed) << o.out;
  EXPECT_EQ(o.out, kReadFrom + " Locus 2 is named again on line 4 of SNP-effects.txt (first on line 2); line 4 is used.\n");
  EXPECT_EQ(locus(1), (std::vector<double>{2.0}));
  EXPECT_EQ(locus(2), (std::vector<double>{3.0}));
  EXPECT_EQ(locus(3), (std::vector<double>{0.0}));  // named by no line
}

TEST_F(StoredSnpEffectsTest, ALocusNumberOutsideTheLociStopsTheRun) {
  for (const char* number : {"0", "4", "-1"}) {
    Outcome o = read(3, 1, std::string("0 0.0\n1 1.0\n") + number + " 2.0\n3 3.0\n");
    EXPECT_EQ(o.end, End::stopped) << number;
    EXPECT_EQ(o.out, kReadFrom + " SNP-effects file SNP-effects.txt, line 3: the locus number " + number +
                         " is outside 1 to 3.\n Program is stopped!\n");
  }
}

TEST_F(StoredSnpEffectsTest, FileFailuresAreIoErrors) {
  struct Case {
    const char* what;
    bool present;
    std::string content;
    IoErrorCode code;
  } cases[] = {
      {"missing", false, "", IoErrorCode::file_not_found},
      {"short", true, "0 0.0\n1 1.0\n2 2.0\n", IoErrorCode::end_of_file},
      {"asterisks", true, "0 0.0\n1 1.0\n2 ****************\n3 3.0\n", IoErrorCode::input_conversion},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(dir_ / "SNP-effects.txt");
    Outcome o = read(3, 1, c.present ? &c.content : nullptr);
    EXPECT_EQ(o.end, End::io_error) << c.what;
    EXPECT_EQ(o.io_code, static_cast<int>(c.code)) << c.what;
    EXPECT_EQ(o.out, kReadFrom) << c.what;
    if (!c.present) {
      EXPECT_FALSE(dir_.exists("SNP-effects.txt"));  // no empty file is left behind
    }
  }
}

// Through the executable: the stop ends the run with status 9 before any genotype is read.
TEST(StoredSnpEffectsRun, ALocusNumberOutsideTheLociStopsTheRun) {
  ScratchDir dir;
  dir.write("marker_backsolve.inp", "dgv.txt\ngenotypes.txt\n2\n2\n1\nVanRaden\nread_SNP_effects effects.txt\n");
  dir.write("ZPZZP-1_first_10_lines.txt", "3 2 3\n");
  dir.write("genotype_statistics.txt", "1 1.0 0.5\n2 1.0 0.5\n3 1.0 0.5\n");
  dir.write("effects.txt", "0 1.0\n1 0.5\n4 0.25\n3 0.125\n");
  dir.write("genotypes.txt", "11 0 1 2\n12 2 1 0\n");
  testing::RunResult result = testing::run_program(dir);
  EXPECT_EQ(result.exit_status, 9);
  EXPECT_TRUE(result.out.ends_with(" SNP-effects file effects.txt, line 3: the locus number 4 is outside 1 to 3.\n"
                                   " Program is stopped!\n"))
      << result.out;
  EXPECT_FALSE(dir.exists("GEBVs.txt"));
}

}  // namespace
}  // namespace mbs
