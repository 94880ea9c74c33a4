#include "outputs/single_snp_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "core/io_error.h"
#include "support/arrays_of.h"
#include "support/phase_run.h"

namespace mbs {
namespace {

using testing::PhaseEnd;
using testing::PhaseRun;
using testing::rows_of;
using testing::run_phase;
using testing::vector_of;
using testing::WorkingScratchDir;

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
struct TwoTraitsTwoSnps {
  SnpEffects effects;
  LocusTable loci;
  TwoTraitsTwoSnps() {
    effects.effects = rows_of<double>(2, 2, {0.5, 0.0,
                                             0.001234, -2.0});
    effects.intercept = vector_of<double>({-19.25, 0.0});
    loci.min_allele_code = vector_of<std::int32_t>({0, 1});
    loci.max_allele_code = vector_of<std::int32_t>({1, 4});
  }
};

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

// Every file the step leaves, against its expected text, each failure naming the file.
void expect_files(const WorkingScratchDir& dir, const std::vector<std::pair<std::string, std::string>>& files) {
  for (const auto& [name, text] : files) {
    ASSERT_TRUE(dir.exists(name)) << name;
    EXPECT_EQ(dir.read(name), text) << name;
  }
}

PhaseRun write(const SnpEffects& effects, const LocusTable& loci) {
  return run_phase([&] { write_single_snp_files(effects, loci); });
}

TEST(WriteSingleSnpFiles, ThreeFilesPerTraitCharacterForCharacter) {
  WorkingScratchDir dir;
  TwoTraitsTwoSnps model;

  const PhaseRun run = write(model.effects, model.loci);

  ASSERT_EQ(run.end, PhaseEnd::completed) << run;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  expect_files(dir, {
      {"1/ase10000.sol",
       kAseHeader +
           "        1" "  " "        0.500000    " "        0.250000    " + kConstants +
           "  0  1" "        0.500000    \n" +
           "        2" "  " "        0.123400E-02" "        0.152276E-05" + kConstants +
           "  1  4" "        0.123400E-02\n"},
      {"2/ase10000.sol",
       kAseHeader +
           "        1" "  " "         0.00000    " "         0.00000    " + kConstants +
           "  0  1" "         0.00000    \n" +
           "        2" "  " "        -2.00000    " "         4.00000    " + kConstants +
           "  1  4" "        -2.00000    \n"},
      {"1/ebv10000.sol", "  \n  \n  \n  \n 1 1 1   -19.2500000000000     \n"},
      {"2/ebv10000.sol", "  \n  \n  \n  \n 1 1 1    0.00000000000000     \n"},
      {"1/metrmul8.inp", metrmul8("           2 1 1\n")},
      {"2/metrmul8.inp", metrmul8("           2 1 1\n")},
  });
  EXPECT_FALSE(dir.exists("3"));
}

// A second run in the same directory reuses the trait directory and replaces its files
// completely; with no loci the table holds only its header.
TEST(WriteSingleSnpFiles, SecondRunWithNoLociReplacesTheFiles) {
  WorkingScratchDir dir;
  TwoTraitsTwoSnps model;
  SnpEffects first_trait;
  first_trait.effects = rows_of<double>(2, 1, {0.5, 0.001234});
  first_trait.intercept = vector_of<double>({-19.25});
  ASSERT_EQ(write(first_trait, model.loci).end, PhaseEnd::completed);
  ASSERT_TRUE(dir.exists("1/ase10000.sol"));

  SnpEffects no_loci;
  no_loci.effects = Array2<double>(0, 1);
  no_loci.intercept = vector_of<double>({0.5});
  LocusTable no_locus_table;
  no_locus_table.min_allele_code = Array1<std::int32_t>(0);
  no_locus_table.max_allele_code = Array1<std::int32_t>(0);
  const PhaseRun run = write(no_loci, no_locus_table);

  ASSERT_EQ(run.end, PhaseEnd::completed) << run;
  expect_files(dir, {
      {"1/ase10000.sol", kAseHeader},
      {"1/ebv10000.sol", "  \n  \n  \n  \n 1 1 1   0.500000000000000     \n"},
      {"1/metrmul8.inp", metrmul8("           0 1 1\n")},
  });
  EXPECT_FALSE(dir.exists("2"));
}

// A trait directory that cannot be made (a plain file holds its name) ends the run with
// the open failure of its first file, naming the unit.
TEST(WriteSingleSnpFiles, UnmakeableDirectoryFailsOnItsFirstFile) {
  WorkingScratchDir dir;
  dir.write("1", "a file, not a directory\n");
  TwoTraitsTwoSnps model;
  const PhaseRun run = write(model.effects, model.loci);
  ASSERT_EQ(run.end, PhaseEnd::io_error) << run;
  EXPECT_NE(run.message.find("unit 52"), std::string::npos) << run.message;
  EXPECT_EQ(dir.read("1"), "a file, not a directory\n");
}

// The run fails after the files are written: the trait directories it made go with them,
// and one that an earlier run left keeps that run's files.
TEST(WriteSingleSnpFiles, AFailedRunLeavesNoDirectoryOfItsOwn) {
  WorkingScratchDir dir;
  dir.write("1/ase10000.sol", "an earlier run's\n");
  TwoTraitsTwoSnps model;
  const PhaseRun run = run_phase([&] {
    write_single_snp_files(model.effects, model.loci);
    fail_io(IoErrorCode::write_error, 8, "GEBVs.txt");
  });
  ASSERT_EQ(run.end, PhaseEnd::io_error) << run;
  EXPECT_EQ(dir.read("1/ase10000.sol"), "an earlier run's\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "1"), std::filesystem::directory_iterator()), 1);
  EXPECT_FALSE(dir.exists("2"));
}

}  // namespace
}  // namespace mbs
