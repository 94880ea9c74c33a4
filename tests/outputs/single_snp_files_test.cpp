#include "outputs/single_snp_files.h"

#include <gtest/gtest.h>

#include "support/in_process.h"

namespace mbs {
namespace {

using testing::capture;
using testing::InScratchDir;
using testing::rows_of;
using testing::vector_of;

const std::string kAseHeader =
    " locus allele_substitution_effect allele_substitution_effect^2 observed_heterozygosity 2pq mean_genotype"
    " SD_genotype minimum_allele_code maximum_allele_code"
    "              \n";  // 156 characters padded to 170
// The constant statistics 1, 1, 0, 1: integers under G20.6, written as by I20.
const std::string kConstants =
    "                   1"
    "                   1"
    "                   0"
    "                   1";

// Trait 1 shows both G20.6 forms: 0.5 fixed (16 columns and 4 blanks), 0.001234 in
// exponent form; trait 2 a zero (0.00000 in fixed form) and -2.
RunState two_traits_two_snps() {
  RunState state;
  state.n_snps = 2;
  state.n_traits = 2;
  state.snp_effects = rows_of<double>(2, 2, {0.5, 0.0,
                                             0.001234, -2.0});
  state.trait_intercept = vector_of<double>({-19.25, 0.0});
  state.min_allele_code = vector_of<std::int32_t>({0, 1});
  state.max_allele_code = vector_of<std::int32_t>({1, 4});
  return state;
}

std::string metrmul8(const std::string& snp_count_line) {
  return "  \n"
         " singlsnp\n" +
         snp_count_line +
         "  \n"
         "  \n"
         " 10000000\n"
         "  \n"
         "  \n"
         "  \n"
         " 0.0 \n"
         "  \n"
         "  \n";
}

TEST(WriteSingleSnpFiles, ThreeFilesPerTraitCharacterForCharacter) {
  InScratchDir scratch;
  RunState state = two_traits_two_snps();

  const auto captured = capture([&] { write_single_snp_files(state, 2, 2); });

  EXPECT_EQ(captured.out, "");
  const auto& dir = scratch.dir();
  EXPECT_EQ(dir.read("1/ase10000.sol"),
            kAseHeader +
                "        1" "  " "        0.500000    " "        0.250000    " + kConstants +
                "  0  1" "        0.500000    \n" +
                "        2" "  " "        0.123400E-02" "        0.152276E-05" + kConstants +
                "  1  4" "        0.123400E-02\n");
  EXPECT_EQ(dir.read("2/ase10000.sol"),
            kAseHeader +
                "        1" "  " "         0.00000    " "         0.00000    " + kConstants +
                "  0  1" "         0.00000    \n" +
                "        2" "  " "        -2.00000    " "         4.00000    " + kConstants +
                "  1  4" "        -2.00000    \n");
  EXPECT_EQ(dir.read("1/ebv10000.sol"), "  \n  \n  \n  \n 1 1 1   -19.2500000000000     \n");
  EXPECT_EQ(dir.read("2/ebv10000.sol"), "  \n  \n  \n  \n 1 1 1    0.00000000000000     \n");
  EXPECT_EQ(dir.read("1/metrmul8.inp"), metrmul8("           2 1 1\n"));
  EXPECT_EQ(dir.read("2/metrmul8.inp"), metrmul8("           2 1 1\n"));
}

// A second run in the same directory reuses the trait directory and replaces its files
// completely; with no loci the table holds only its header.
TEST(WriteSingleSnpFiles, SecondRunWithNoLociReplacesTheFiles) {
  InScratchDir scratch;
  RunState state = two_traits_two_snps();
  capture([&] { write_single_snp_files(state, 2, 1); });
  ASSERT_TRUE(scratch.dir().exists("1/ase10000.sol"));

  state.trait_intercept[0] = 0.5;
  capture([&] { write_single_snp_files(state, 0, 1); });

  EXPECT_EQ(scratch.dir().read("1/ase10000.sol"), kAseHeader);
  EXPECT_EQ(scratch.dir().read("1/ebv10000.sol"), "  \n  \n  \n  \n 1 1 1   0.500000000000000     \n");
  EXPECT_EQ(scratch.dir().read("1/metrmul8.inp"), metrmul8("           0 1 1\n"));
  EXPECT_FALSE(scratch.dir().exists("2"));
}

// A trait directory that cannot be made (a plain file holds its name) ends the run with
// the open failure of its first file, naming the unit.
TEST(WriteSingleSnpFiles, UnmakeableDirectoryFailsOnItsFirstFile) {
  InScratchDir scratch;
  scratch.dir().write("1", "a file, not a directory\n");
  RunState state = two_traits_two_snps();
  try {
    capture([&] { write_single_snp_files(state, 2, 1); });
    FAIL() << "no I/O error";
  } catch (const IoError& error) {
    EXPECT_NE(std::string(error.what()).find("unit 52"), std::string::npos) << error.what();
  }
}

}  // namespace
}  // namespace mbs
