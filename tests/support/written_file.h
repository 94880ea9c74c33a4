#pragma once
// One output file's writer run in a fresh working directory and checked, for the tables of
// file cases of the writers' tests: the writer completes without a console line, leaves the
// file byte for byte as expected, and warns (diagnostic 63) exactly when a field was too
// narrow for its value.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/file_names.h"
#include "core/io_error.h"
#include "support/phase_run.h"

namespace mbs::testing {

struct WrittenFile {
  std::string file;                                   // the file as written
  bool conversion_warning = false;                    // a field too narrow: diagnostic 63 on standard error
  std::optional<std::string> earlier = std::nullopt;  // a file of an earlier run, replaced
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
  ASSERT_EQ(run.end, PhaseEnd::completed) << run;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(dir.read(unit.name), expected.file);
  EXPECT_EQ(run.err, expected.conversion_warning ? "marker_backsolve: " +
                                                       io_error_text(IoErrorCode::output_conversion, unit.unit,
                                                                     dir.full_path(unit.name)) +
                                                       "\n"
                                                 : "");
  also(dir);
}

}  // namespace mbs::testing
