// The genotype reader, in process: a scratch directory as the working directory, the
// console captured. Expected texts are written out by hand.
#include "inputs/genotype_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/run_stop.h"
#include "support/run_program.h"
#include "textio/fixed_text.h"
#include "core/io_error.h"

namespace mbs {
namespace {

using testing::mask_timings;
using testing::ScratchDir;

const std::string kDone = "               <cpu> (              <wall>)s  : Done reading in genotypes\n";
// The summary line for a file named "genotypes.txt": I10, the text, the name in A60.
std::string read_line(int n_animals) {
  std::string count = std::to_string(n_animals);
  return std::string(10 - count.size(), ' ') + count + " genotypes were read from file " + std::string(47, ' ') +
         "genotypes.txt\n";
}
std::string missing_line(int missing) {
  std::string count = std::to_string(missing);
  return std::string(12 - count.size(), ' ') + count + "missing genotypes were replaced by the mean genotype on the locus\n";
}
const std::string kFixedGenotypes = "  Fixed format without spaces between genotypes is assumed.\n";
const std::string kFixedAlleles = "  Fixed format without spaces between alleles is assumed.\n";

enum class End { completed, stopped, io_error, other_exception };
struct Outcome {
  End end = End::completed;
  int io_code = 0;
  std::string out;  // standard output, timings masked
};

// A run of the reader on `content` as "genotypes.txt" in a fresh working directory.
class GenotypeFileTest : public ::testing::Test {
 protected:
  GenotypeFileTest() : previous_(std::filesystem::current_path()) { std::filesystem::current_path(dir_.path()); }
  ~GenotypeFileTest() override { std::filesystem::current_path(previous_); }

  void set_loci(std::vector<double> means, std::vector<int> max_allele = {}) {
    state_.n_snps = static_cast<std::int32_t>(means.size());
    state_.genotype_mean = Array1<double>(state_.n_snps);
    for (std::size_t s = 0; s < means.size(); ++s) state_.genotype_mean[s] = means[s];
    state_.allele_coding = !max_allele.empty();
    state_.max_allele_code = Array1<std::int32_t>(state_.n_snps);
    for (std::size_t s = 0; s < max_allele.size(); ++s) state_.max_allele_code[s] = max_allele[s];
  }

  Outcome read(const std::string& content) {
    dir_.write("genotypes.txt", content);
    state_.genotype_file = fixed_text("genotypes.txt", 60);
    Outcome outcome;
    std::string unexpected;
    ::testing::internal::CaptureStdout();
    try {
      read_genotype_file(state_);
    } catch (const RunStop&) {
      outcome.end = End::stopped;
    } catch (const IoError& e) {
      outcome.end = End::io_error;
      outcome.io_code = static_cast<int>(e.code());
    } catch (const std::exception& e) {
      outcome.end = End::other_exception;
      ADD_FAILURE() << e.what();
    }
    outcome.out = mask_timings(::testing::internal::GetCapturedStdout());
    return outcome;
  }

  std::vector<double> column(int a) const {
    const double* c = state_.genotypes.column(a);
    return std::vector<double>(c, c + state_.n_snps);
  }
  std::vector<std::int32_t> ids() const {
    return std::vector<std::int32_t>(state_.genotype_ids.data(), state_.genotype_ids.data() + state_.n_animals);
  }

  ScratchDir dir_;
  std::filesystem::path previous_;
  RunState state_;
};

std::string pad33(const std::string& format) { return format + std::string(33 - format.size(), ' '); }

TEST(BuildGenotypeFormat, FillsTheTemplateFromLineOneAndTheCodeCount) {
  const std::string codes(2500, '1');
  struct Case {
    std::string first_line;
    std::int64_t k;
    std::string format;
  } cases[] = {
      {"  1234 0120", 4, "(i06,01x,00004i1)"},
      {"12345678 " + codes, 2500, "(i08,01x,02500i1)"},
      {"7   " + codes, 30000, "(i01,03x,30000i1)"},
      {"12345678 " + codes, 54001, "(i08,01x,0001(30000i1),24001i1)"},
      {"12345678 " + codes, 60000, "(i08,01x,0002(30000i1),00000i1)"},
      {"12345678 " + codes, 60001, "(i08,01x,0002(30000i1),00001i1)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(build_genotype_format(c.first_line, c.k), pad33(c.format)) << c.first_line.substr(0, 12) << " k=" << c.k;
  }
}

TEST_F(GenotypeFileTest, FixedLayoutReplacesCodesAboveTwoByTheLocusMean) {
  set_loci({0.25, 0.5, 0.75, 1.25});
  Outcome o = read("  1234 0120\n    56 3592  \r\n");
  ASSERT_EQ(o.end, End::completed) << o.out;
  EXPECT_EQ(o.out, " Start reading in genotypes\n" + kFixedGenotypes + read_line(2) + missing_line(3) + kDone);
  EXPECT_EQ(ids(), (std::vector<std::int32_t>{1234, 56}));
  EXPECT_EQ(column(0), (std::vector<double>{0, 1, 2, 0}));
  EXPECT_EQ(column(1), (std::vector<double>{0.25, 0.5, 0.75, 2}));
}

TEST_F(GenotypeFileTest, FixedLayoutFindsMissingCodesAnywhereOnALongLine) {
  set_loci({0.5, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5, 9.5, 10.5, 11.5, 12.5, 13.5, 14.5, 15.5, 16.5, 17.5, 18.5});
  Outcome o = read("42 0123456789012345678\n");
  ASSERT_EQ(o.end, End::completed) << o.out;
  EXPECT_EQ(o.out, " Start reading in genotypes\n" + kFixedGenotypes + read_line(1) + missing_line(13) + kDone);
  EXPECT_EQ(column(0), (std::vector<double>{0, 1, 2, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5, 9.5, 0, 1, 2, 13.5, 14.5, 15.5, 16.5,
                                            17.5, 18.5}));
}

TEST_F(GenotypeFileTest, FixedLayoutLinesOfMoreThan30000Codes) {
  for (int k : {30000, 54001, 60000}) {
    std::vector<double> means(k, 0.0);
    means[k - 1] = 0.75;
    set_loci(means);
    std::string codes(k, '1');
    std::vector<double> expected(k, 1.0);
    codes[29999] = '2';  // the last code of the first group of 30000
    expected[29999] = 2.0;
    if (k > 30000) {
      codes[30000] = '0';  // the first code after it
      expected[30000] = 0.0;
    }
    codes[k - 1] = '9';
    expected[k - 1] = 0.75;
    Outcome o = read("  7 " + codes + "\n  8 " + std::string(k, '2') + "\n");
    ASSERT_EQ(o.end, End::completed) << k << o.out;
    EXPECT_EQ(o.out, " Start reading in genotypes\n" + kFixedGenotypes + read_line(2) + missing_line(1) + kDone) << k;
    EXPECT_EQ(ids(), (std::vector<std::int32_t>{7, 8})) << k;
    EXPECT_EQ(column(0), expected) << k;
    EXPECT_EQ(column(1), std::vector<double>(k, 2.0)) << k;
  }
}

TEST_F(GenotypeFileTest, FixedLayoutTakesTheIdAnywhereInItsField) {
  set_loci({0, 0, 0});
  Outcome o = read("123456  012\n    7   210\n 89     111\n");
  ASSERT_EQ(o.end, End::completed) << o.out;
  EXPECT_EQ(ids(), (std::vector<std::int32_t>{123456, 7, 89}));
  EXPECT_EQ(column(1), (std::vector<double>{2, 1, 0}));
}

TEST_F(GenotypeFileTest, SeparatedLayoutMissingThresholdIsSinglePrecision2_9999) {
  set_loci({0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8});
  Outcome o = read(
      "31 2.9999 2.99995 3 -9 2.9999001026153564 2.999900102615357 1.5 1e9\n"
      "32\t0, 1 2 0 1 2 0 1  \r\n");
  ASSERT_EQ(o.end, End::completed) << o.out;
  EXPECT_EQ(o.out, " Start reading in genotypes\n" + read_line(2) + missing_line(4) + kDone);
  EXPECT_EQ(column(0), (std::vector<double>{2.9999, 0.2, 0.3, -9, 2.9999001026153564, 0.6, 1.5, 0.8}));
  EXPECT_EQ(column(1), (std::vector<double>{0, 1, 2, 0, 1, 2, 0, 1}));
}

TEST_F(GenotypeFileTest, SeparatedLayoutReplacesMissingCodesInLongLines) {
  std::vector<double> means(2050, 0.25);
  set_loci(means);
  std::vector<std::string> codes(2050, "1");
  codes[5] = "6";
  codes[2049] = "9.5";
  std::string line = "3";
  for (const std::string& c : codes) line += " " + c;
  Outcome o = read(line + "\n");
  ASSERT_EQ(o.end, End::completed) << o.out;
  EXPECT_EQ(o.out, " Start reading in genotypes\n" + read_line(1) + missing_line(2) + kDone);
  std::vector<double> expected(2050, 1.0);
  expected[5] = 0.25;
  expected[2049] = 0.25;
  EXPECT_EQ(column(0), expected);
}

TEST_F(GenotypeFileTest, CountingEndsAtTheFirstLineWithoutAnIntegerIdAndSkipsBlankLines) {
  set_loci({0, 0, 0});
  Outcome o = read("5 0 1 2\n\n6 2 1 0\nEND\n7 1 1 1\n");
  ASSERT_EQ(o.end, End::completed) << o.out;
  EXPECT_EQ(ids(), (std::vector<std::int32_t>{5, 6}));
  EXPECT_EQ(column(1), (std::vector<double>{2, 1, 0}));
}

TEST_F(GenotypeFileTest, AllelePairsOnOneLineCountCopiesOfTheLargestAllele) {
  set_loci({0, 0, 0, 0, 0}, {2, 2, 2, 2, 4});
  Outcome o = read("11 2 2 1 2 2 1 1 1 4 4\n12 0 2 0 0 2 0 0 1 2 4\n");
  ASSERT_EQ(o.end, End::completed) << o.out;
  EXPECT_EQ(o.out, " Start reading in alleles\n" + read_line(2) + missing_line(0) + kDone);
  EXPECT_EQ(column(0), (std::vector<double>{2, 1, 1, 0, 2}));
  EXPECT_EQ(column(1), (std::vector<double>{1, 0, 1, 0, 1}));
}

TEST_F(GenotypeFileTest, AllelesOnTwoLinesPerAnimalWhenTheFirstTwoIdsMatch) {
  set_loci({0, 0, 0, 0}, {2, 2, 2, 2});
  Outcome o = read("11 2 1 1 0\n11 2 2 1 1\n12 1 1 2 2\n12 1 2 2 1\n13 2 2 2 2\n");
  ASSERT_EQ(o.end, End::completed) << o.out;
  EXPECT_EQ(o.out, " Start reading in alleles\n" + read_line(2) + missing_line(0) + kDone);
  EXPECT_EQ(ids(), (std::vector<std::int32_t>{11, 12}));
  EXPECT_EQ(column(0), (std::vector<double>{2, 1, 0, 0}));
  EXPECT_EQ(column(1), (std::vector<double>{0, 1, 2, 1}));
}

TEST_F(GenotypeFileTest, FixedLayoutAllelesOnTwoLines) {
  set_loci({0, 0, 0}, {2, 2, 3});
  Outcome o = read("11 213\n11 223\n12 111\n12 121\n");
  ASSERT_EQ(o.end, End::completed) << o.out;
  EXPECT_EQ(o.out, " Start reading in alleles\n" + kFixedAlleles + read_line(2) + missing_line(0) + kDone);
  EXPECT_EQ(column(0), (std::vector<double>{2, 1, 2}));
  EXPECT_EQ(column(1), (std::vector<double>{0, 1, 0}));
}

TEST_F(GenotypeFileTest, BannerWhenTheAnimalCountDiffersFromTheMatrix) {
  std::string plus = " ";  // one blank, 74 plus signs
  plus.append(74, '+').append("\n");
  const std::string banner = plus + " + The number of animals in the genotype file \n" +
                             " +  is different from the number of animals used to compute the GRM \n" +
                             " + Therefore, DGV computed from SNP-effects will not be compared\n" +
                             " +  to DGV computed by Quellix!\n" + plus;
  struct Case {
    bool compare_dgv;
    int matrix_animals;
    bool banner;
  } cases[] = {{true, 3, true}, {true, 2, false}, {false, 3, false}};
  for (const Case& c : cases) {
    set_loci({0, 0, 0});
    state_.compare_dgv = c.compare_dgv;
    state_.n_animals = c.matrix_animals;
    Outcome o = read("1 0 1 2\n2 2 1 0\n");
    ASSERT_EQ(o.end, End::completed) << o.out;
    std::string expected = " Start reading in genotypes\n";
    if (c.banner) expected += banner;
    EXPECT_EQ(o.out, expected + read_line(2) + missing_line(0) + kDone) << c.compare_dgv << " " << c.matrix_animals;
    EXPECT_EQ(state_.compare_dgv, c.compare_dgv && !c.banner);
    EXPECT_EQ(state_.n_animals, 2);
  }
}

TEST_F(GenotypeFileTest, LinesThatWouldBeMisreadStopTheRun) {
  struct Case {
    std::string content;
    std::string message;  // the lines between the first progress line and the end
  } cases[] = {
      {"  1234 0120\n    56 012\n",
       " Genotype file genotypes.txt, line 2 (animal 2):\n"
       "  the line is 10 columns long, but 11 are expected (ID in columns 1 to 6, 4 codes from column 8).\n"},
      {"  1234 0120\n    56 01201\n",
       " Genotype file genotypes.txt, line 2 (animal 2):\n"
       "  the line is 12 columns long, but 11 are expected (ID in columns 1 to 6, 4 codes from column 8).\n"},
      {"  1234 0120\n12345 01200\n",
       " Genotype file genotypes.txt, line 2 (animal 2):\n"
       "  its codes start in column 7, but in column 8 on line 1.\n"},
      {"1234  0120\n12345 0120\n",
       " Genotype file genotypes.txt, line 2 (animal 2):\n"
       "  its ID reaches column 5, beyond the ID field of columns 1 to 4 set by line 1.\n"},
      {"  1234 0120\n\n    56 01x0\n",
       " Genotype file genotypes.txt, line 3 (animal 2):\n"
       "  column 10 holds \"x\", which is not a digit.\n"},
      {std::string(98, ' ') + "12 0120\n",
       " Genotype file genotypes.txt, line 1:\n"
       "  its ID field (leading blanks included) is 100 columns wide; the fixed layout allows at most 99.\n"},
      {"12" + std::string(100, ' ') + "0120\n",
       " Genotype file genotypes.txt, line 1:\n"
       "  the gap between its ID and its codes is 100 columns wide; the fixed layout allows at most 99.\n"},
      {"1 0 1 2 0\n2 0 1 2\n3 0 1 2 0\n",
       " Genotype file genotypes.txt, line 2 (animal 2):\n"
       "  the line holds 3 codes after the ID, but 4 are expected.\n"},
      {"1 0 1 2 0\n2 0 1 2 0 1 1\n",
       " Genotype file genotypes.txt, line 2 (animal 2):\n"
       "  the line holds 6 codes after the ID, but 4 are expected.\n"},
      {"1 0 1 2 0\n2 0 1 x2 0\n",
       " Genotype file genotypes.txt, line 2 (animal 2):\n"
       "  value 4 of the line, \"x2\", is not a number.\n"},
      {"1 0 1 2 0\n2 0 1 2 0\n3 0 1\n",
       " Genotype file genotypes.txt, line 3 (animal 3):\n"
       "  the line holds 2 codes after the ID, but 4 are expected.\n"},
  };
  for (const Case& c : cases) {
    set_loci({0, 0, 0, 0});
    Outcome o = read(c.content);
    EXPECT_EQ(o.end, End::stopped) << c.content;
    std::string out = o.out;
    out.erase(0, out.find('\n') + 1);  // the start line
    if (out.starts_with(kFixedGenotypes)) out.erase(0, kFixedGenotypes.size());
    EXPECT_EQ(out, c.message + " Program is stopped!\n") << c.content;
  }
}

TEST_F(GenotypeFileTest, MissingOrEmptyFileIsAnIoFailure) {
  set_loci({0});
  state_.genotype_file = fixed_text("absent.txt", 60);
  ::testing::internal::CaptureStdout();
  try {
    read_genotype_file(state_);
    ADD_FAILURE() << "a missing file was read";
  } catch (const IoError& e) {
    EXPECT_EQ(e.code(), IoErrorCode::file_not_found);
  }
  ::testing::internal::GetCapturedStdout();
  EXPECT_FALSE(dir_.exists("absent.txt"));  // no empty file is left behind

  Outcome empty = read("");
  EXPECT_EQ(empty.end, End::io_error);
  EXPECT_EQ(empty.io_code, static_cast<int>(IoErrorCode::end_of_file));
}

// Through the executable: a stop here ends the run with status 9 before "GEBVs.txt".
TEST(GenotypeFileRun, ALineWithACodeTooFewStopsTheRunWithoutBreedingValues) {
  ScratchDir dir;
  // Stored effects of one trait for three loci; the second animal has two codes.
  dir.write("marker_backsolve.inp", "dgv.txt\ngenotypes.txt\n2\n2\n1\nVanRaden\nread_SNP_effects effects.txt\n");
  dir.write("ZPZZP-1_first_10_lines.txt", "3 2 3\n");
  dir.write("genotype_statistics.txt", "1 1.0 0.5\n2 1.0 0.5\n3 1.0 0.5\n");
  dir.write("effects.txt", "0 1.0\n1 0.5\n2 0.25\n3 0.125\n");
  dir.write("genotypes.txt", "11 0 1 2\n12 2 1\n13 1 1 1\n");
  testing::RunResult result = testing::run_program(dir);
  EXPECT_EQ(result.exit_status, 9);
  EXPECT_TRUE(result.out.ends_with(" Start reading in genotypes\n"
                                   " Genotype file genotypes.txt, line 2 (animal 2):\n"
                                   "  the line holds 2 codes after the ID, but 3 are expected.\n"
                                   " Program is stopped!\n"))
      << result.out;
  EXPECT_FALSE(dir.exists("GEBVs.txt"));
}

}  // namespace
}  // namespace mbs
