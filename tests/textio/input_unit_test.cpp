#include "textio/input_unit.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace mbs {
namespace {

using testing::ScratchDir;

// Every line of `content` as next_line serves it.
std::vector<std::string> all_lines(const ScratchDir& dir, const std::string& content) {
  dir.write("input.txt", content);
  InputUnit unit(3, (dir / "input.txt").string());
  std::vector<std::string> lines;
  std::string_view line;
  while (unit.next_line(line)) lines.emplace_back(line);
  return lines;
}

std::string error_text(const std::function<void()>& action) {
  try {
    action();
  } catch (const IoError& error) {
    return error.what();
  }
  return "no error";
}

// Runs the test body in another working directory, to see relative names resolved.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const std::filesystem::path& dir) : saved_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~WorkingDirectory() { std::filesystem::current_path(saved_); }

 private:
  std::filesystem::path saved_;
};

TEST(InputUnit, SplitsLinesOnLfAndCrLf) {
  ScratchDir dir;
  struct Case {
    std::string content;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", {}},
      {"one", {"one"}},
      {"one\n", {"one"}},
      {"one\ntwo\n", {"one", "two"}},
      {"one\r\ntwo\r\n", {"one", "two"}},
      {"one\r\ntwo", {"one", "two"}},
      {"\n\nthree\n", {"", "", "three"}},
      {"\r\n", {""}},
      {"tab\there \n", {"tab\there "}},
      {"cr\rinside\n", {"cr\rinside"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(all_lines(dir, c.content), c.lines) << "content: " << ::testing::PrintToString(c.content);
  }
}

// A UTF-8 byte-order mark begins a file, never a later line, and is not part of line 1.
TEST(InputUnit, SkipsAUtf8ByteOrderMarkAtTheStartOfTheFile) {
  ScratchDir dir;
  const std::string bom = "\xEF\xBB\xBF";
  struct Case {
    std::string content;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {bom + "one\ntwo\n", {"one", "two"}},
      {bom + "one\r\n", {"one"}},
      {bom, {""}},
      {bom + "\n" + bom + "two\n", {"", bom + "two"}},  // only at the start of the file
      {"\xEF\xBB" "one\n", {"\xEF\xBB" "one"}},          // a partial mark is text
      {" " + bom + "one\n", {" " + bom + "one"}},
      {"\xFF\xFE" "one\n", {"\xFF\xFE" "one"}},          // UTF-16 is not read as text
  };
  for (const Case& c : cases) {
    EXPECT_EQ(all_lines(dir, c.content), c.lines) << "content: " << ::testing::PrintToString(c.content);
  }

  // Line 1 served again, after a backspace or a rewind, is still without the mark.
  dir.write("input.txt", bom + "first\nsecond\n");
  InputUnit unit(3, (dir / "input.txt").string());
  std::string_view line;
  ASSERT_TRUE(unit.next_line(line));
  EXPECT_EQ(line, "first");
  unit.backspace();
  ASSERT_TRUE(unit.next_line(line));
  EXPECT_EQ(line, "first");
  unit.rewind();
  EXPECT_EQ(unit.read_line_text(6), "first ");
  EXPECT_EQ(unit.line_number(), 1);
}

TEST(InputUnit, ServesLongFilesAndLinesLongerThanTheBuffer) {
  ScratchDir dir;
  // A line far longer than the initial buffer, between many short lines, so that lines
  // straddle refills and the buffer has to grow.
  std::string content;
  std::vector<std::string> expected;
  for (int i = 0; i < 300000; ++i) expected.push_back("line " + std::to_string(i));
  expected[150000] = std::string(9'000'000, 'x') + "end";
  for (std::size_t i = 0; i < expected.size(); ++i) content += expected[i] + (i % 2 ? "\n" : "\r\n");
  dir.write("long.txt", content);

  InputUnit unit(4, (dir / "long.txt").string());
  std::string_view line;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_TRUE(unit.next_line(line)) << "line " << i + 1;
    ASSERT_EQ(line, expected[i]) << "line " << i + 1;
    ASSERT_EQ(unit.line_number(), static_cast<std::int64_t>(i + 1));
    // Each line is served again after a step back, whatever the refills did.
    unit.backspace();
    ASSERT_TRUE(unit.next_line(line));
    ASSERT_EQ(line, expected[i]) << "line " << i + 1 << " after backspace";
  }
  EXPECT_FALSE(unit.next_line(line));

  unit.rewind();
  ASSERT_TRUE(unit.next_line(line));
  EXPECT_EQ(line, "line 0");
  EXPECT_EQ(unit.line_number(), 1);
}

TEST(InputUnit, BackspaceStepsBackOneLineOnly) {
  ScratchDir dir;
  dir.write("three.txt", "a\nb\nc\n");
  InputUnit unit(1, (dir / "three.txt").string());
  std::string_view line;
  ASSERT_TRUE(unit.next_line(line));
  ASSERT_TRUE(unit.next_line(line));
  unit.backspace();
  unit.backspace();  // a second step back is not supported and changes nothing
  EXPECT_EQ(unit.line_number(), 1);
  ASSERT_TRUE(unit.next_line(line));
  EXPECT_EQ(line, "b");
  EXPECT_EQ(unit.line_number(), 2);
  ASSERT_TRUE(unit.next_line(line));
  EXPECT_EQ(line, "c");
  // After the end was met, a step back leaves the unit at the end.
  EXPECT_FALSE(unit.next_line(line));
  unit.backspace();
  EXPECT_FALSE(unit.next_line(line));

  unit.rewind();
  ASSERT_TRUE(unit.next_line(line));
  EXPECT_EQ(line, "a");
}

TEST(InputUnit, ReadLineTextPadsCutsAndFailsAtTheEnd) {
  ScratchDir dir;
  dir.write("text.txt", "short\nfar too long\n");
  InputUnit unit(2, (dir / "text.txt").string());
  EXPECT_EQ(unit.read_line_text(8), "short   ");
  EXPECT_EQ(unit.read_line_text(8), "far too ");
  EXPECT_EQ(error_text([&] { unit.read_line_text(8); }),
            "error 24: end-of-file during read, unit 2, file " + (dir / "text.txt").string());
}

TEST(InputUnit, MissingFileIsError29WithTheFullPathAndIsNotCreated) {
  ScratchDir dir;
  WorkingDirectory inside(dir.path());
  EXPECT_EQ(error_text([] { InputUnit unit(7, "no_such_file.txt"); }),
            "error 29: file not found, unit 7, file " + (dir / "no_such_file.txt").string());
  EXPECT_FALSE(dir.exists("no_such_file.txt"));
}

TEST(InputUnit, OpensARelativeName) {
  ScratchDir dir;
  dir.write("params.inp", "first\n");
  WorkingDirectory inside(dir.path());
  InputUnit unit(1, "params.inp");
  EXPECT_EQ(unit.path(), (dir / "params.inp").string());
  EXPECT_EQ(unit.number(), 1);
  EXPECT_EQ(unit.read_line_text(5), "first");
}

TEST(InputUnit, DirectoryIsAnOpenFailure) {
  ScratchDir dir;
  std::filesystem::create_directory(dir / "folder");
  EXPECT_EQ(error_text([&] { InputUnit unit(9, (dir / "folder").string()); }),
            "error 30: open failure, unit 9, file " + (dir / "folder").string());
}

// The system's reason goes with an open failure; "file not found" already says it.
TEST(InputUnit, OpenFailuresCarryTheSystemsReasonWhereTheLineLacksIt) {
  ScratchDir dir;
  std::filesystem::create_directory(dir / "folder");
  struct Case {
    std::string name;
    int os_error;
    const char* reason;
  };
  const Case cases[] = {
      {"folder", EISDIR, "Is a directory"},
      {"missing.txt", 0, ""},
      {"missing/inside.txt", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      InputUnit unit(9, (dir / c.name).string());
      ADD_FAILURE() << "opened";
    } catch (const IoError& error) {
      EXPECT_EQ(error.os_error(), c.os_error);
      EXPECT_EQ(error.os_reason(), c.reason);
    }
  }
}

}  // namespace
}  // namespace mbs
