// The run's threads from line 5 of the parameter file, the environment's limit and the cores.
#include "core/thread_plan.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

namespace mbs {
namespace {

// Line 5, the environment's limit and the cores, then the plan they give.
struct PlanCase {
  std::int32_t requested, thread_limit;
  int cores;
  ThreadPlan want;
  const char* title;
};

// With 16 threads asked for, a limit of 4 and 32 cores, 4 are shown and 4 backsolve, but 16 parse:
// the parsers are held by the cores, not by the limit. A request of 0 or less is shown as it
// stands. A core count of 0 is taken as one core.
TEST(PlanThreads, Table) {
  const PlanCase cases[] = {
      {4, 8, 8, {4, 4, 4}, "within every limit"},
      {1, 8, 8, {1, 1, 1}, "one thread"},
      {2, 8, 8, {2, 2, 2}, "two threads"},
      {16, 4, 32, {4, 4, 16}, "shown and the matrix capped at the limit"},
      {16, 32, 6, {16, 6, 6}, "threads at work capped at the cores"},
      {0, 8, 8, {0, 8, 1}, "zero: the limit for the matrix, one parser"},
      {-3, 8, 8, {-3, 8, 1}, "negative: the same"},
      {4, 8, 0, {4, 1, 1}, "no core count known"},
  };
  for (const PlanCase& c : cases) {
    const ThreadPlan plan = plan_threads(c.requested, c.thread_limit, c.cores);
    EXPECT_EQ(plan.shown, c.want.shown) << c.title;
    EXPECT_EQ(plan.backsolve_workers, c.want.backsolve_workers) << c.title;
    EXPECT_EQ(plan.parse_workers, c.want.parse_workers) << c.title;
  }
}

// The three variables in their order of precedence, each set (to a text) or not.
TEST(EnvironmentThreadLimit, FirstPositiveVariableWithinTheCores) {
  struct Case {
    const char* openblas;
    const char* goto_threads;
    const char* omp;
    int cores;
    std::int32_t want;
    const char* title;
  } cases[] = {
      {nullptr, nullptr, nullptr, 8, 8, "none set: the cores"},
      {"3", nullptr, nullptr, 8, 3, "OPENBLAS_NUM_THREADS"},
      {"3", "5", "6", 8, 3, "OPENBLAS_NUM_THREADS before the others"},
      {nullptr, "5", "6", 8, 5, "GOTO_NUM_THREADS before OMP_NUM_THREADS"},
      {nullptr, nullptr, "6", 8, 6, "OMP_NUM_THREADS"},
      {"0", "-2", "6", 8, 6, "zero and negative counts are not set"},
      {"", "junk", "2", 8, 2, "empty and non-numeric texts are not set"},
      {"4x", nullptr, nullptr, 8, 4, "the leading digits count"},
      {"64", nullptr, nullptr, 8, 8, "never more than the cores"},
      {"99999999999999999999", nullptr, nullptr, 8, 8, "a count beyond any integer: the cores"},
      {" 3", nullptr, nullptr, 8, 3, "leading blanks"},
      {nullptr, nullptr, nullptr, 0, 1, "no core count known"},
  };
  const char* const names[] = {"OPENBLAS_NUM_THREADS", "GOTO_NUM_THREADS", "OMP_NUM_THREADS"};
  // Copies are kept because setenv and unsetenv may overwrite or free the text that getenv points
  // to. An empty optional records a variable that was not set, so that it is unset again at the
  // end.
  std::optional<std::string> saved[3];
  for (int v = 0; v < 3; ++v) {
    if (const char* value = std::getenv(names[v])) saved[v] = value;
  }
  for (const Case& c : cases) {
    const char* values[] = {c.openblas, c.goto_threads, c.omp};
    for (int v = 0; v < 3; ++v) {
      if (values[v] != nullptr) {
        setenv(names[v], values[v], 1);
      } else {
        // Without this, a value set for the previous row would still decide this one.
        unsetenv(names[v]);
      }
    }
    EXPECT_EQ(environment_thread_limit(c.cores), c.want) << c.title;
  }
  for (int v = 0; v < 3; ++v) {
    if (saved[v]) {
      setenv(names[v], saved[v]->c_str(), 1);
    } else {
      unsetenv(names[v]);
    }
  }
}

// A run held to one core (taskset, a container's limit) counts one core, not the machine's.
TEST(PlanThreads, UsableCoresFollowTheAffinity) {
  // The mask found at the start is kept so that it can be put back; otherwise the tests that
  // follow on this thread would be held to one core.
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(usable_cores(), CPU_COUNT(&all));
  // Core 0 may lie outside the allowed set, so the lowest core inside it is searched for; a mask
  // with no usable core would be refused.
  int first = 0;
  while (!CPU_ISSET(first, &all)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  // The count is taken under the narrow mask but compared after the old mask is back.
  const int held = usable_cores();
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(held, 1);
}

}  // namespace
}  // namespace mbs
