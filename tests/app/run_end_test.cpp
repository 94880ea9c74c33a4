// How a run that threw ends: its exit status and what it prints, by what was thrown.
#include "app/run_end.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "core/io_error.h"
#include "core/run_stop.h"

namespace mbs {
namespace {

// One thrown object and the end expected of it: the exit status, the lines for the console and the
// diagnostic text. In the table a case fills either the lines or the diagnostic, not both.
struct EndCase {
  const char* title;
  // Throws when called, so one table can hold unrelated types, even a plain int.
  std::function<void()> thrower;
  ExitStatus status;
  std::vector<std::string> console_lines;
  std::string diagnostic;
};

// Used both to throw and to build the expected text, because the wording of what() depends on the
// library and system.
const std::error_code kNoThread = std::make_error_code(std::errc::resource_unavailable_try_again);
const std::error_code kIoError = std::make_error_code(std::errc::io_error);

// The order of type checks matters: filesystem_error derives from system_error, which derives from
// runtime_error, yet the first two are I/O failures and a bare runtime_error is an internal error.
TEST(RunEndOf, Table) {
  const EndCase cases[] = {
      {"a stop prints its lines", [] { stop_run({"first", "second"}); }, ExitStatus::inconsistent_input,
       {"first", "second"}, ""},
      {"an I/O failure", [] { fail_io(IoErrorCode::out_of_memory); }, ExitStatus::io_failure, {},
       io_error_text(IoErrorCode::out_of_memory, 0, "")},
      {"memory running out is error 41", [] { throw std::bad_alloc(); }, ExitStatus::io_failure, {},
       io_error_text(IoErrorCode::out_of_memory, 0, "")},
      {"the system refusing", [] { throw std::system_error(kNoThread, "thread"); }, ExitStatus::io_failure, {},
       std::system_error(kNoThread, "thread").what()},
      {"a file system failure", [] { throw std::filesystem::filesystem_error("size", kIoError); },
       ExitStatus::io_failure, {}, std::filesystem::filesystem_error("size", kIoError).what()},
      {"a wrong argument is the program's fault", [] { throw std::invalid_argument("one SD per locus is needed"); },
       ExitStatus::internal_error, {}, "internal error: one SD per locus is needed"},
      {"a broken precondition", [] { throw std::logic_error("write on a closed unit 8"); }, ExitStatus::internal_error,
       {}, "internal error: write on a closed unit 8"},
      {"any other exception", [] { throw std::runtime_error("unexpected"); }, ExitStatus::internal_error, {},
       "internal error: unexpected"},
      {"not an exception class", [] { throw 42; }, ExitStatus::internal_error, {},
       "internal error: an exception of unknown type"},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.title);
    std::exception_ptr thrown;
    try {
      c.thrower();
    } catch (...) {
      // Keeps the exception alive after the handler ends, whatever its type.
      thrown = std::current_exception();
    }
    // A thrower that returned normally would leave this null, and there would be no end to judge.
    ASSERT_TRUE(thrown);
    const RunEnd end = run_end_of(thrown);
    // Compared as int so that a failure shows readable numbers.
    EXPECT_EQ(static_cast<int>(end.status), static_cast<int>(c.status));
    EXPECT_EQ(end.console_lines, c.console_lines);
    EXPECT_EQ(end.diagnostic, c.diagnostic);
  }
}

}  // namespace
}  // namespace mbs
