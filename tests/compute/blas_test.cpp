#include "compute/blas.h"

#include <cblas.h>
#include <gtest/gtest.h>

#include <vector>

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

// One thread stops the library's helper threads; a later count above one starts them
// again, and each count's product keeps its bits. (The library may split a sum between
// threads, so two threads need not give the one-thread bits: each is compared with its own.)
TEST(BlasThreads, ProductsAfterTheHelpersStoppedAndStartedAgain) {
  constexpr std::int64_t kRows = 600, kCols = 40, kCommon = 300;
  std::vector<double> a(kRows * kCommon), b(kCommon * kCols);
  for (std::size_t i = 0; i < a.size(); ++i) a[i] = 1.0 / static_cast<double>(i + 3);
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<double>(i % 7) - 2.5;
  const auto product = [&] {
    std::vector<double> out(kRows * kCols);
    cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, kRows, kCols, kCommon, 1.0, a.data(), kRows, b.data(),
                kCommon, 0.0, out.data(), kRows);
    return out;
  };
  const auto plain_product = [&] {
    std::vector<double> out(kRows * kCols, 0.0);
    for (std::int64_t j = 0; j < kCols; ++j)
      for (std::int64_t k = 0; k < kCommon; ++k)
        for (std::int64_t i = 0; i < kRows; ++i) out[j * kRows + i] += a[k * kRows + i] * b[j * kCommon + k];
    return out;
  };
  blas_set_threads(2);
  const std::vector<double> two_threads = product();
  blas_set_threads(1);
  const std::vector<double> one_thread = product();
  blas_set_threads(2);
  EXPECT_EQ(product(), two_threads);
  blas_set_threads(1);
  EXPECT_EQ(product(), one_thread);
  // Both are the product, whatever their order of sums.
  const std::vector<double> plain = plain_product();
  for (std::size_t i = 0; i < plain.size(); ++i) {
    ASSERT_NEAR(one_thread[i], plain[i], 1e-12) << i;
    ASSERT_NEAR(two_threads[i], plain[i], 1e-12) << i;
  }
}

}  // namespace
}  // namespace mbs
