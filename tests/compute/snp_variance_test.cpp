// Locus and window variance against a direct computation written out here: every window
// summed locus by locus from its start to where its width or its chromosome ends.
#include "compute/snp_variance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/arrays_of.h"
#include "support/phase_run.h"

namespace mbs {
namespace {

using testing::rows_of;
using testing::vector_of;

// Six loci, two traits; locus 3 has SD 0 (and a large effect that must not count).
Array2<double> six_effects() {
  return rows_of<double>(6, 2, {1.0, 0.5,
                                -2.0, 0.0,
                                100.0, 1.0,
                                0.5, -1.0,
                                3.0, 2.0,
                                -1.0, 0.25});
}
Array1<double> six_sds() { return vector_of<double>({1.0, 0.5, 0.0, 2.0, 1.0, 2.0}); }

TEST(LocusVariance, SdSquaredTimesEffectSquaredAndPercentOfTheTraitSum) {
  const LocusVariance v = locus_variance(six_effects(), six_sds());
  // Trait 1: 1, 1, 0 (SD 0), 1, 9, 4: sum 16. Trait 2: 0.25, 0, 0, 4, 4, 0.25: sum 8.5.
  const double expected[6][2] = {{1, 0.25}, {1, 0}, {0, 0}, {1, 4}, {9, 4}, {4, 0.25}};
  ASSERT_EQ(v.total.size(), 2u);
  EXPECT_EQ(v.total[0], 16.0);
  EXPECT_EQ(v.total[1], 8.5);
  for (int i = 0; i < 6; ++i)
    for (int t = 0; t < 2; ++t) {
      EXPECT_EQ(v.variance.at(i, t), expected[i][t]) << "locus " << i + 1 << " trait " << t + 1;
      EXPECT_DOUBLE_EQ(v.percent.at(i, t), 100.0 * expected[i][t] / v.total[t]) << "locus " << i + 1;
    }
}

TEST(LocusVariance, ATraitWithNoVarianceHasZeroPercents) {
  const LocusVariance v = locus_variance(rows_of<double>(2, 1, {0.0, 5.0}), vector_of<double>({1.0, 0.0}));
  EXPECT_EQ(v.total[0], 0.0);
  EXPECT_EQ(v.percent.at(0, 0), 0.0);
  EXPECT_EQ(v.percent.at(1, 0), 0.0);
}

TEST(LocusVariance, OneSdPerLocusIsRequired) {
  EXPECT_THROW(locus_variance(six_effects(), vector_of<double>({1.0})), std::invalid_argument);
}

// The direct computation: window w runs from w to the first of w + width - 1, the end of its
// chromosome, and the last locus.
struct DirectWindow {
  std::int64_t last;
  std::vector<double> sum;
};
std::vector<DirectWindow> direct_windows(const LocusVariance& v, std::int64_t width,
                                         const std::vector<std::int64_t>& starts) {
  const std::int64_t n = v.variance.rows();
  std::vector<DirectWindow> out;
  for (std::int64_t w = 0; w < n; ++w) {
    std::int64_t chromosome_end = n;
    for (std::int64_t s : starts)
      if (s > w) chromosome_end = std::min(chromosome_end, s);
    DirectWindow window{std::min({w + width, chromosome_end, n}) - 1, {}};
    for (std::int64_t t = 0; t < v.variance.cols(); ++t) {
      double sum = 0.0;
      for (std::int64_t i = w; i <= window.last; ++i) sum += v.variance.at(i, t);
      window.sum.push_back(sum);
    }
    out.push_back(window);
  }
  return out;
}

// The windows against the direct computation; the title names the failing case.
void expect_windows(const LocusVariance& v, std::int64_t width, const std::vector<std::int64_t>& starts,
                    const std::string& title) {
  const VarianceWindows windows = moving_windows(v, width, starts);
  const std::vector<DirectWindow> direct = direct_windows(v, width, starts);
  ASSERT_EQ(windows.last.size(), direct.size()) << title;
  EXPECT_EQ(windows.width, width) << title;
  EXPECT_EQ(windows.by_chromosome, !starts.empty()) << title;
  for (std::size_t w = 0; w < direct.size(); ++w) {
    ASSERT_EQ(windows.last[w], direct[w].last) << title << ", window " << w + 1;
    for (std::size_t t = 0; t < direct[w].sum.size(); ++t) {
      const double got = windows.variance.at(static_cast<std::int64_t>(w), static_cast<std::int64_t>(t));
      EXPECT_NEAR(got, direct[w].sum[t], 1e-12 * direct[w].sum[t]) << title << ", window " << w + 1;
      EXPECT_GE(got, 0.0) << title << ", window " << w + 1;
      const double percent = v.total[t] == 0.0 ? 0.0 : 100.0 * direct[w].sum[t] / v.total[t];
      EXPECT_NEAR(windows.percent.at(static_cast<std::int64_t>(w), static_cast<std::int64_t>(t)), percent,
                  1e-12 * percent + 1e-300)
          << title << ", window " << w + 1;
    }
  }
}

TEST(MovingWindows, SmallFixtureAgainstTheDirectSums) {
  const LocusVariance v = locus_variance(six_effects(), six_sds());
  struct Case {
    const char* title;
    std::int64_t width;
    std::vector<std::int64_t> starts;
  } cases[] = {
      {"no map, width 1", 1, {}},
      {"no map, width 2", 2, {}},
      {"no map, width 4: the last three windows cut at the last locus", 4, {}},
      {"no map, width longer than the genome", 9, {}},
      {"map of one chromosome", 3, {0}},
      {"two chromosomes of 4 and 2 loci, width 3", 3, {0, 4}},
      {"two chromosomes, width 5: longer than both", 5, {0, 4}},
      {"three chromosomes, one of a single locus", 2, {0, 2, 3}},
  };
  for (const Case& c : cases) expect_windows(v, c.width, c.starts, c.title);
}

// Worked by hand: chromosomes {1..4} and {5, 6}, width 3. Trait 1 variances 1, 1, 0, 1 | 9, 4.
TEST(MovingWindows, AWindowStopsAtTheEndOfItsChromosome) {
  const std::vector<std::int64_t> starts{0, 4};
  const VarianceWindows w = moving_windows(locus_variance(six_effects(), six_sds()), 3, starts);
  const std::vector<std::int64_t> last{2, 3, 3, 3, 5, 5};  // 0-based: windows 3 and 4 cut at locus 4
  EXPECT_EQ(w.last, last);
  const double sums[6] = {2, 2, 1, 1, 13, 4};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(w.variance.at(i, 0), sums[i]) << "window " << i + 1;
    EXPECT_DOUBLE_EQ(w.percent.at(i, 0), 100.0 * sums[i] / 16.0) << "window " << i + 1;
  }
}

// Many loci of widely spread sizes, random chromosome ends and widths: no window loses the
// digits of its small loci beside a large neighbour, none goes below zero.
TEST(MovingWindows, RandomGenomesAgainstTheDirectSums) {
  std::mt19937_64 random(20240611);
  std::lognormal_distribution<double> size(0.0, 6.0);
  for (int round = 0; round < 6; ++round) {
    const std::int64_t n = 300 + static_cast<std::int64_t>(random() % 700);
    Array2<double> effects(n, 2);
    Array1<double> sd(n);
    for (std::int64_t i = 0; i < n; ++i) {
      effects.at(i, 0) = size(random);
      effects.at(i, 1) = random() % 5 == 0 ? 0.0 : -size(random);
      sd[i] = random() % 7 == 0 ? 0.0 : 0.5;
    }
    std::vector<std::int64_t> starts{0};
    for (std::int64_t i = 1; i < n; ++i)
      if (random() % 60 == 0) starts.push_back(i);
    const LocusVariance v = locus_variance(effects, sd);
    for (std::int64_t width : {1, 3, 20, 97, 5000}) {
      expect_windows(v, width, starts, "round " + std::to_string(round) + ", width " + std::to_string(width));
      expect_windows(v, width, {}, "no map, round " + std::to_string(round) + ", width " + std::to_string(width));
    }
  }
}

TEST(MovingWindows, AWindowHoldsAtLeastOneLocus) {
  const LocusVariance v = locus_variance(six_effects(), six_sds());
  EXPECT_THROW(moving_windows(v, 0, {}), std::invalid_argument);
}

TEST(MovingWindows, NoLociNoWindows) {
  const LocusVariance v = locus_variance(Array2<double>(0, 2), Array1<double>(0));
  const VarianceWindows w = moving_windows(v, 20, {});
  EXPECT_TRUE(w.last.empty());
  EXPECT_EQ(w.variance.rows(), 0);
}

}  // namespace
}  // namespace mbs
