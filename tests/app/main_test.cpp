// The executable's --help and --version, run in a scratch directory. (Its refusals are
// in the command line's table, its early ends in the table of bad inputs.)
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/exit_statuses.h"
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

// Each status the code defines, as a number followed by its meaning in the closing lines.
TEST(Main, HelpListsEveryExitStatusTheCodeDefines) {
  ScratchDir dir;
  const auto result = run_program(dir, MBS_BINARY, {"--help"});
  ASSERT_EQ(result.exit_status, 0);
  const std::size_t at = result.out.find("\nExit status: ");
  ASSERT_NE(at, std::string::npos) << result.out;
  const std::string listed = result.out.substr(at);
  for (const testing::DefinedStatus& status : testing::exit_statuses_defined()) {
    const std::regex item("[ ,:]" + std::to_string(status.value) + " [A-Za-z]");
    EXPECT_TRUE(std::regex_search(listed, item)) << "exit status " << status.value << " (" << status.name << ")";
  }
}

TEST(Main, VersionIsOneLine) {
  ScratchDir dir;
  auto result = run_program(dir, MBS_BINARY, {"--version"});
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.out, "marker_backsolve " MBS_VERSION "\n");
  EXPECT_EQ(result.err, "");
}

}  // namespace
}  // namespace mbs
