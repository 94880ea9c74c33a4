// The run's threads from line 5 of the parameter file, the BLAS's limit and the cores.
#include "app/thread_plan.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <cstdint>

namespace mbs {
namespace {

// Line 5, the BLAS's limit and the cores, then the plan they give.
struct PlanCase {
  std::int32_t requested, blas_limit;
  int cores;
  ThreadPlan want;
  const char* title;
};

TEST(PlanThreads, Table) {
  const PlanCase cases[] = {
      {4, 8, 8, {4, 4, 4}, "within every limit"},
      {1, 8, 8, {1, 1, 1}, "one thread"},
      {2, 8, 8, {2, 2, 2}, "two threads"},
      {16, 4, 32, {4, 4, 16}, "shown and the matrix capped at the BLAS's limit"},
      {16, 32, 6, {16, 6, 6}, "threads at work capped at the cores"},
      {0, 8, 8, {0, 8, 1}, "zero: the BLAS's limit for the matrix, one parser"},
      {-3, 8, 8, {-3, 8, 1}, "negative: the same"},
      {4, 8, 0, {4, 1, 1}, "no core count known"},
  };
  for (const PlanCase& c : cases) {
    const ThreadPlan plan = plan_threads(c.requested, c.blas_limit, c.cores);
    EXPECT_EQ(plan.shown, c.want.shown) << c.title;
    EXPECT_EQ(plan.backsolve_workers, c.want.backsolve_workers) << c.title;
    EXPECT_EQ(plan.parse_workers, c.want.parse_workers) << c.title;
  }
}

// A run held to one core (taskset, a container's limit) counts one core, not the machine's.
TEST(PlanThreads, UsableCoresFollowTheAffinity) {
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(usable_cores(), CPU_COUNT(&all));
  int first = 0;
  while (!CPU_ISSET(first, &all)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const int held = usable_cores();
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(held, 1);
}

}  // namespace
}  // namespace mbs
