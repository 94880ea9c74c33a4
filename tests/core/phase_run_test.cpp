// The tests' in-process runner: every end recorded, the streams always given back.
#include "support/phase_run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace mbs {
namespace {

using testing::PhaseEnd;
using testing::run_phase;

// The flush moves the text out of the stdio buffer at once, so it is already in the stream when
// the phase then stops or throws.
void print(const char* text) {
  std::fputs(text, stdout);
  std::fflush(stdout);
}

TEST(RunPhase, RecordsEveryEndAndGivesTheStreamsBack) {
  struct Case {
    const char* title;
    // Lambdas without captures convert to this plain function pointer, so a phase carries no state
    // of its own.
    void (*phase)();
    PhaseEnd end;
    std::string message, out, err;
  } cases[] = {
      {"completed", [] { print(" one\n"); }, PhaseEnd::completed, "", " one\n", ""},
      {"stopped: its lines after what was printed",
       [] {
         print(" before\n");
         // These two lines are expected twice: in message, each ended by a newline, and in out,
         // behind the text printed earlier.
         stop_run({" first", " second"});
       },
       PhaseEnd::stopped, " first\n second\n", " before\n first\n second\n", ""},
      {"I/O failure", [] { fail_io(IoErrorCode::out_of_memory); }, PhaseEnd::io_error,
       io_error_text(IoErrorCode::out_of_memory, 0, ""), "", ""},
      {"another exception", [] { throw std::logic_error("broken"); }, PhaseEnd::other, "broken", "", ""},
      {"not even a std::exception",
       [] {
         std::fputs("on stderr\n", stderr);
         // An int has no what(), so a fixed text is expected as the message; what went to stderr
         // before the throw still arrives in err.
         throw 42;
       },
       PhaseEnd::other, "an exception of a type other than std::exception", "", "on stderr\n"},
      {"timings masked",
       [] { print("             1.50000 (            12.25000)s  : Done\n"); }, PhaseEnd::completed, "",
       "               <cpu> (              <wall>)s  : Done\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    // A stream left captured by the previous case would make this capture abort.
    const auto run = run_phase(c.phase);
    EXPECT_EQ(run.end, c.end) << run;
    EXPECT_EQ(run.message, c.message);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
    // Only an I/O failure carries an error object; the other ends leave it empty.
    EXPECT_EQ(run.error.has_value(), c.end == PhaseEnd::io_error);
  }
}

}  // namespace
}  // namespace mbs
