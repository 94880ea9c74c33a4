// The worked examples: eight small whole runs kept in tests/fixtures/worked_examples, each
// with the working directory before the run (input/) and everything the run must print
// and leave (expected/: exit_status, stdout.txt with the times masked, every file written).
// A run is compared byte for byte: its exit status, its standard output, every expected
// file, no other file or directory, and its inputs as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace mbs::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kExamples = fs::path(MBS_SOURCE_DIR) / "tests" / "fixtures" / "worked_examples";

std::string read_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// Relative paths under dir; the two records of a run's console at the top of expected/
// and the scratch directory's captures of standard output and error are not files of the run.
std::set<std::string> tree(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    const std::string name = fs::relative(entry.path(), dir).string();
    if (name != "exit_status" && name != "stdout.txt" && name != ".stdout" && name != ".stderr") names.insert(name);
  }
  return names;
}

// The first line where two texts differ, both versions shown.
std::string first_difference(const std::string& expected, const std::string& actual) {
  std::size_t at = 0, line = 1;
  while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) {
    if (expected[at] == '\n') ++line;
    ++at;
  }
  const auto line_of = [](const std::string& text, std::size_t at) {
    const std::size_t begin = text.rfind('\n', at == 0 ? 0 : at - 1);
    const std::size_t from = begin == std::string::npos || at == 0 ? 0 : begin + 1;
    return "\"" + text.substr(from, text.find('\n', from) - from) + "\"";
  };
  return "line " + std::to_string(line) + ": expected " + line_of(expected, at) + ", got " + line_of(actual, at);
}

std::vector<std::string> example_names() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(kExamples)) {
    if (fs::is_directory(entry.path() / "input")) names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class WorkedExample : public ::testing::TestWithParam<std::string> {};

TEST_P(WorkedExample, RunsAsExpectedByteForByte) {
  const fs::path example = kExamples / GetParam();
  ScratchDir run;
  run.copy_from(example / "input");
  const RunResult result = run_program(run);

  EXPECT_EQ(std::to_string(result.exit_status) + "\n", read_file(example / "expected" / "exit_status"))
      << result.err;
  const std::string expected_out = read_file(example / "expected" / "stdout.txt");
  std::string out = mask_timings(result.out);
  if (!result.out.empty() && result.out.back() != '\n') out.pop_back();  // the masking ends every line
  EXPECT_EQ(out, expected_out) << "standard output, " << first_difference(expected_out, out);

  std::set<std::string> allowed = tree(example / "input");
  for (const std::string& name : tree(example / "expected")) {
    allowed.insert(name);
    const fs::path want = example / "expected" / name;
    if (fs::is_directory(want)) {
      EXPECT_TRUE(fs::is_directory(run / name)) << "directory " << name << " was not made";
    } else if (!fs::exists(run / name)) {
      ADD_FAILURE() << name << " was not written";
    } else {
      const std::string expected = read_file(want), actual = run.read(name);
      EXPECT_EQ(actual, expected) << name << ", " << first_difference(expected, actual);
    }
  }
  for (const std::string& name : tree(run.path())) EXPECT_TRUE(allowed.count(name)) << "unexpected " << name;
  for (const std::string& name : tree(example / "input")) {
    if (fs::is_regular_file(example / "input" / name) && !tree(example / "expected").count(name)) {
      EXPECT_EQ(run.read(name), read_file(example / "input" / name)) << "input " << name << " was changed";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, WorkedExample, ::testing::ValuesIn(example_names()),
                         [](const auto& info) {
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

TEST(WorkedExamples, AllEightAreInTheRepository) { EXPECT_EQ(example_names().size(), 8u) << kExamples; }

}  // namespace
}  // namespace mbs::testing
