#pragma once
// One output file's writer run in a fresh working directory and checked, for the tables of
// file cases of the writers' tests: the writer completes without a console line and leaves
// the file byte for byte as expected; or, given a value the file cannot take (too wide for
// its field, or not a finite number), fails with diagnostic 63 after the console line that
// names it, and leaves the earlier file (or none).
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/file_names.h"
#include "core/io_error.h"
#include "support/phase_run.h"

namespace mbs::testing {

struct WrittenFile {
  std::string file;                                   // the file as written
  std::string conversion_error = {};                  // a value the file cannot take: the console line naming it
  std::optional<std::string> earlier = std::nullopt;  // a file of an earlier run, replaced (or kept on an error)
};

// One row of a writer's table: what it is given and what it must write.
template <class Input>
struct FileCase {
  const char* title;
  Input input;
  WrittenFile expected;
};

// write: the writer's call; also: a further check of the directory, run after these.
template <class Write, class Also = void (*)(const WorkingScratchDir&)>
void expect_written(const FileUnit& unit, const WrittenFile& expected, Write&& write,
                    Also&& also = [](const WorkingScratchDir&) {}) {
  WorkingScratchDir dir;
  if (expected.earlier) dir.write(unit.name, *expected.earlier);
  const auto run = run_phase(write);
  if (!expected.conversion_error.empty()) {
    ASSERT_EQ(run.end, PhaseEnd::io_error) << run;
    EXPECT_EQ(run.message, io_error_text(IoErrorCode::output_conversion, unit.unit, dir.full_path(unit.name)));
    EXPECT_EQ(run.out, expected.conversion_error);
    EXPECT_EQ(dir.exists(unit.name) ? dir.read(unit.name) : "(none)", expected.earlier.value_or("(none)"));
  } else {
    ASSERT_EQ(run.end, PhaseEnd::completed) << run;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(dir.read(unit.name), expected.file);
    EXPECT_EQ(run.err, "");
  }
  also(dir);
}

}  // namespace mbs::testing
