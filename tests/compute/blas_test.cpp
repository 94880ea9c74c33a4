#include "compute/blas.h"

#include <cblas.h>
#include <gtest/gtest.h>

namespace mbs {
namespace {

// Each test sets a known count first, so nothing depends on what ran before.
TEST(BlasThreads, APositiveCountIsSetAndZeroOrLessLeavesTheSetting) {
  struct Case {
    std::int32_t before, requested, after;
  } cases[] = {{1, 2, 2}, {2, 1, 1}, {2, 0, 2}, {1, 0, 1}, {1, -3, 1}};
  for (const Case& c : cases) {
    blas_set_threads(c.before);
    blas_set_threads(c.requested);
    EXPECT_EQ(openblas_get_num_threads(), c.after) << c.before << " then " << c.requested;
  }
}

// The limit is latched at its first use: the program's own settings do not move it.
TEST(BlasThreads, TheLimitDoesNotFollowTheProgramsSettings) {
  const std::int32_t limit = blas_thread_limit();
  EXPECT_GE(limit, 1);
  blas_set_threads(1);
  EXPECT_EQ(blas_thread_limit(), limit);
  blas_set_threads(limit + 3);
  EXPECT_EQ(blas_thread_limit(), limit);
  blas_set_threads(1);
}

}  // namespace
}  // namespace mbs
