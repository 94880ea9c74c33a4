// The executable's command line and its early ends, run in a scratch directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace mbs {
namespace {

using testing::run_program;
using testing::ScratchDir;

std::vector<std::string> files_in(const ScratchDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Main, HelpTellsWhereTheProgramWorksAndWhatItReadsAndWrites) {
  ScratchDir dir;
  auto result = run_program(dir, MBS_BINARY, {"--help"});
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.err, "");
  for (const char* text : {"usage: marker_backsolve [--memory SIZE] [--plots] [--map FILE] [--window N|SPAN]",
                           "[--regions [--region-threshold PERCENT] [--region-gap N|SPAN]]", "SNP-weights.txt",
                           "SNP-regions.txt", "SNP-summary.tsv",
                           "marker_backsolve --help | --version", "current directory",
                           "\"marker_backsolve.inp\"", "ZPZZP-1.bin", "genotype_statistics.txt",
                           "SNP-effects.txt", "GEBVs.txt", "WARNING_ERROR_marker_backsolv.log"}) {
    EXPECT_NE(result.out.find(text), std::string::npos) << text;
  }
  EXPECT_TRUE(files_in(dir).empty());
}

TEST(Main, VersionIsOneLine) {
  ScratchDir dir;
  auto result = run_program(dir, MBS_BINARY, {"--version"});
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.out, "marker_backsolve " MBS_VERSION "\n");
  EXPECT_EQ(result.err, "");
}

TEST(Main, UnsupportedGMatrixStopsWithStatus9AndNoLog) {
  ScratchDir dir;
  dir.write("marker_backsolve.inp", "dgv.txt\ngenotypes.txt RP\n2\n3\n1\nVanRaden1\ncompute_SNP_effects\nvantor\n");
  auto result = run_program(dir);
  EXPECT_EQ(result.exit_status, 9);
  EXPECT_EQ(result.out,
            "  The type of G-matrix as indicated on line 6 of marker_backsolve.inp:VanRaden1\n"
            "   is not supported.\n"
            "  Program is stopped!\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(files_in(dir), std::vector<std::string>{"marker_backsolve.inp"});
}

TEST(Main, MissingParameterFileIsError29AndIsNotCreated) {
  ScratchDir dir;
  auto result = run_program(dir);
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.out, "");
  const std::string path = (std::filesystem::canonical(dir.path()) / "marker_backsolve.inp").string();
  EXPECT_EQ(result.err, "marker_backsolve: error 29: file not found, unit 1, file " + path + "\n");
  EXPECT_TRUE(files_in(dir).empty());
}

}  // namespace
}  // namespace mbs
