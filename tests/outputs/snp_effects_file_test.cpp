#include "outputs/snp_effects_file.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "support/in_process.h"

namespace mbs {
namespace {

using testing::capture;
using testing::done_line;
using testing::InScratchDir;
using testing::rows_of;
using testing::vector_of;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// One trait: I10 and F16.8, 26 characters, the intercept line carrying locus 0.
TEST(WriteSnpEffectsFile, OneTraitLinesAndTheConsoleFrame) {
  InScratchDir scratch;
  RunState state;
  state.n_snps = 2;
  state.n_traits = 1;
  state.trait_intercept = vector_of<double>({-19.25});
  state.snp_effects = rows_of<double>(2, 1, {0.0, 0.00123456});

  const auto captured = capture([&] { write_snp_effects_file(state); });

  EXPECT_EQ(captured.out, " Start writing SNP-effects to file\n" + done_line("Done writing SNP-effects to file"));
  EXPECT_EQ(scratch.dir().read("SNP-effects.txt"),
            "         0    -19.25000000\n"
            "         1      0.00000000\n"
            "         2      0.00123456\n");
  EXPECT_FALSE(scratch.dir().exists("1"));
}

// Two traits, locus 17 with 0.00123456 and -0.0456: a 42-character line.
TEST(WriteSnpEffectsFile, TwoTraitsGiveFortyTwoCharacterLines) {
  InScratchDir scratch;
  RunState state;
  state.n_snps = 17;
  state.n_traits = 2;
  state.trait_intercept = vector_of<double>({1.5, -2.0});
  state.snp_effects = Array2<double>(17, 2);
  state.snp_effects.at(16, 0) = 0.00123456;
  state.snp_effects.at(16, 1) = -0.0456;

  capture([&] { write_snp_effects_file(state); });

  const auto lines = lines_of(scratch.dir().read("SNP-effects.txt"));
  ASSERT_EQ(lines.size(), 18u);
  EXPECT_EQ(lines[0], "         0      1.50000000     -2.00000000");
  EXPECT_EQ(lines[1], "         1      0.00000000      0.00000000");
  EXPECT_EQ(lines[17], "        17      0.00123456     -0.04560000");
}

// A value too large for F16.8 is 16 asterisks with diagnostic 63; the run goes on.
TEST(WriteSnpEffectsFile, ValueTooLargeForItsFieldIsAsterisksAndADiagnostic) {
  InScratchDir scratch;
  RunState state;
  state.n_snps = 1;
  state.n_traits = 2;
  state.trait_intercept = vector_of<double>({0.0, 0.0});
  state.snp_effects = rows_of<double>(1, 2, {1e7, 9999999.5});

  const auto captured = capture([&] { write_snp_effects_file(state); });

  EXPECT_EQ(lines_of(scratch.dir().read("SNP-effects.txt"))[1], "         1****************9999999.50000000");
  EXPECT_NE(captured.err.find("63"), std::string::npos) << captured.err;
  EXPECT_NE(captured.err.find("output conversion error, unit 5, file "), std::string::npos) << captured.err;
  EXPECT_NE(captured.err.find("/SNP-effects.txt"), std::string::npos) << captured.err;
}

// No loci: the intercept line alone.
TEST(WriteSnpEffectsFile, NoLociLeavesTheInterceptLine) {
  InScratchDir scratch;
  RunState state;
  state.n_snps = 0;
  state.n_traits = 1;
  state.trait_intercept = vector_of<double>({0.5});
  state.snp_effects = Array2<double>(0, 1);
  capture([&] { write_snp_effects_file(state); });
  EXPECT_EQ(scratch.dir().read("SNP-effects.txt"), "         0      0.50000000\n");
}

// The single-SNP files follow, framed by their own start and end lines.
TEST(WriteSnpEffectsFile, WritesTheSingleSnpFilesWhenAsked) {
  InScratchDir scratch;
  RunState state;
  state.n_snps = 1;
  state.n_traits = 2;
  state.write_vantor_files = true;
  state.trait_intercept = vector_of<double>({1.0, 2.0});
  state.snp_effects = rows_of<double>(1, 2, {0.5, 0.25});
  state.min_allele_code = vector_of<std::int32_t>({0});
  state.max_allele_code = vector_of<std::int32_t>({1});

  const auto captured = capture([&] { write_snp_effects_file(state); });

  EXPECT_EQ(captured.out, " Start writing SNP-effects to file\n" + done_line("Done writing SNP-effects to file") +
                              " Start writing files for vantor\n" + done_line("Done writing files for vantor"));
  for (const char* file : {"1/ase10000.sol", "1/ebv10000.sol", "1/metrmul8.inp", "2/ase10000.sol",
                           "2/ebv10000.sol", "2/metrmul8.inp"})
    EXPECT_TRUE(scratch.dir().exists(file)) << file;
}

// A second run replaces the file completely.
TEST(WriteSnpEffectsFile, ReplacesAnEarlierFile) {
  InScratchDir scratch;
  scratch.dir().write("SNP-effects.txt", std::string(500, 'x') + "\n");
  RunState state;
  state.n_snps = 0;
  state.n_traits = 1;
  state.trait_intercept = vector_of<double>({1.0});
  state.snp_effects = Array2<double>(0, 1);
  capture([&] { write_snp_effects_file(state); });
  EXPECT_EQ(scratch.dir().read("SNP-effects.txt"), "         0      1.00000000\n");
}

}  // namespace
}  // namespace mbs
