// SNP weights against a hand computation on five loci, each method and the scaling; then
// the cases the formulas leave open (no effect anywhere, equal effects, a huge C).
#include "compute/snp_weights.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "support/arrays_of.h"

namespace mbs {
namespace {

using testing::rows_of;
using testing::vector_of;

// Means 1, 0.5, 1.5, 0, 1: p = 0.5, 0.25, 0.75, 0, 0.5, so 2p(1 - p) = 0.5, 0.375, 0.375,
// 0, 0.5 (sum 1.75). Effects 2, -2, 1, 4, 0: mean 1, deviations 1, -3, 0, 3, -1, so the
// SD (divisor n) is sqrt(20 / 5) = 2 and |u| / sd = 1, 1, 0.5, 2, 0.
Array1<double> five_means() { return vector_of<double>({1.0, 0.5, 1.5, 0.0, 1.0}); }
Array2<double> five_effects() { return rows_of<double>(5, 1, {2.0, -2.0, 1.0, 4.0, 0.0}); }
constexpr double kTwoPq[5] = {0.5, 0.375, 0.375, 0.0, 0.5};
constexpr double kSumTwoPq = 1.75;

// The weights before scaling, worked by hand; the scaling is the sum of 2pq over the sum
// of w x 2pq.
struct MethodCase {
  const char* title;
  WeightMethod method;
  double c;
  std::vector<double> unscaled;
};

std::vector<MethodCase> method_cases() {
  const double c = 1.125;
  return {
      // u^2 x 2pq: 4 x 0.5, 4 x 0.375, 1 x 0.375, 16 x 0, 0 x 0.5.
      {"u2pq", WeightMethod::u2pq, c, {2.0, 1.5, 0.375, 0.0, 0.0}},
      // u^2: the locus of mean 0 keeps its weight, and the one of effect 0 has none.
      {"u2", WeightMethod::u2, c, {4.0, 4.0, 1.0, 16.0, 0.0}},
      // C^(|u| / sd - 2) = C^-1, C^-1, C^-1.5, C^0, C^-2.
      {"nonlinearA, C 1.125", WeightMethod::nonlinear_a, c,
       {1 / c, 1 / c, std::pow(c, -1.5), 1.0, 1 / (c * c)}},
      {"nonlinearA, C 2", WeightMethod::nonlinear_a, 2.0, {0.5, 0.5, std::pow(2.0, -1.5), 1.0, 0.25}},
  };
}

TEST(SnpWeights, EachMethodAgainstTheHandComputationScaledToTheSumOfTwoPq) {
  for (const MethodCase& m : method_cases()) {
    SCOPED_TRACE(m.title);
    double weighted = 0.0;
    for (int i = 0; i < 5; ++i) weighted += m.unscaled[static_cast<std::size_t>(i)] * kTwoPq[i];
    const double scale = kSumTwoPq / weighted;
    const Array2<double> w = snp_weights(five_effects(), five_means(), m.method, m.c);
    ASSERT_EQ(w.rows(), 5);
    ASSERT_EQ(w.cols(), 1);
    double scaled_sum = 0.0;
    for (int i = 0; i < 5; ++i) {
      const double expected = m.unscaled[static_cast<std::size_t>(i)] * scale;
      EXPECT_NEAR(w.at(i, 0), expected, 1e-14 * expected) << "locus " << i + 1;
      scaled_sum += w.at(i, 0) * kTwoPq[i];
    }
    EXPECT_NEAR(scaled_sum, kSumTwoPq, 1e-14);
  }
}

TEST(SnpWeights, U2pqWorkedToTheNumber) {
  // Unscaled 2, 1.5, 0.375, 0, 0 weigh 2 x 0.5 + 1.5 x 0.375 + 0.375 x 0.375 = 1.703125
  // against 1.75: the scale is 1.75 / 1.703125 = 112 / 109.
  const Array2<double> w = snp_weights(five_effects(), five_means(), WeightMethod::u2pq, 1.125);
  const double expected[5] = {224.0 / 109, 168.0 / 109, 42.0 / 109, 0.0, 0.0};
  for (int i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(w.at(i, 0), expected[i]) << "locus " << i + 1;
}

TEST(SnpWeights, TraitsAreScaledEachOnItsOwn) {
  // Trait 2 is trait 1 times 3: u2 and u2pq weights do not change, the scale takes it off.
  const Array2<double> effects = rows_of<double>(5, 2, {2.0, 6.0, -2.0, -6.0, 1.0, 3.0, 4.0, 12.0, 0.0, 0.0});
  for (WeightMethod method : {WeightMethod::u2pq, WeightMethod::u2, WeightMethod::nonlinear_a}) {
    const Array2<double> w = snp_weights(effects, five_means(), method, 1.125);
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(w.at(i, 1), w.at(i, 0), 1e-14 * w.at(i, 0)) << "locus " << i + 1;
  }
}

TEST(SnpWeights, ATraitWithNothingToWeighGetsWeightOneEverywhere) {
  struct Case {
    const char* title;
    WeightMethod method;
    std::vector<double> effects;
    std::vector<double> means;
  } cases[] = {
      {"u2pq, no effect anywhere", WeightMethod::u2pq, {0, 0, 0}, {1.0, 0.5, 1.5}},
      {"u2, no effect anywhere", WeightMethod::u2, {0, 0, 0}, {1.0, 0.5, 1.5}},
      {"u2pq, effects only on monomorphic loci", WeightMethod::u2pq, {3, 0, 1}, {0.0, 1.0, 2.0}},
      {"nonlinearA, equal effects: no SD", WeightMethod::nonlinear_a, {0.5, 0.5, 0.5}, {1.0, 0.5, 1.5}},
      {"every locus monomorphic", WeightMethod::u2, {1, 2, 3}, {0.0, 2.0, 0.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    Array2<double> effects(3, 1);
    for (int i = 0; i < 3; ++i) effects.at(i, 0) = c.effects[static_cast<std::size_t>(i)];
    const Array2<double> w = snp_weights(effects, vector_of<double>(c.means), c.method, 1.125);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(w.at(i, 0), 1.0) << "locus " << i + 1;
  }
}

TEST(SnpWeights, NonlinearAWithAnOutlyingEffectAndALargeCStaysFinite) {
  // 1000 loci of effect 0 and one of 1000: |u| / sd is about 31.6, and 1e6^29.6 is far
  // past the largest double. The weights keep their ratios and their scale.
  const std::int64_t n = 1001;
  Array2<double> effects(n, 1);
  Array1<double> mean(n);
  for (std::int64_t i = 0; i < n; ++i) mean[i] = 1.0;
  effects.at(n - 1, 0) = 1000.0;
  const Array2<double> w = snp_weights(effects, mean, WeightMethod::nonlinear_a, 1e6);
  double sum = 0.0;
  for (std::int64_t i = 0; i < n; ++i) {
    ASSERT_TRUE(std::isfinite(w.at(i, 0))) << "locus " << i + 1;
    sum += w.at(i, 0) * 0.5;
  }
  EXPECT_NEAR(sum, 0.5 * static_cast<double>(n), 1e-9 * static_cast<double>(n));
  EXPECT_GT(w.at(n - 1, 0), 1000.0);  // nearly all the weight
  EXPECT_GE(w.at(0, 0), 0.0);
}

TEST(SnpWeights, RefusesWhatItCannotWeigh) {
  const Array2<double> effects = five_effects();
  EXPECT_THROW(snp_weights(effects, vector_of<double>({1.0}), WeightMethod::u2, 1.125), std::invalid_argument);
  EXPECT_THROW(snp_weights(effects, five_means(), WeightMethod::none, 1.125), std::invalid_argument);
  EXPECT_THROW(snp_weights(effects, five_means(), WeightMethod::nonlinear_a, 0.0), std::invalid_argument);
  EXPECT_THROW(snp_weights(effects, vector_of<double>({1.0, 1.0, 2.5, 1.0, 1.0}), WeightMethod::u2pq, 1.125),
               std::invalid_argument);
}

TEST(FirstMeanOutsideCodes, Table) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* title;
    std::vector<double> means;
    std::int64_t first;
  } cases[] = {
      {"all within, ends included", {0.0, 1.0, 2.0}, -1},
      {"one above 2", {1.0, 2.0000001, 0.5}, 1},
      {"a negative mean", {-0.1, 3.0}, 0},
      {"not a number", {1.0, 1.0, nan}, 2},
      {"no loci", {}, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(first_mean_outside_codes(vector_of<double>(c.means)), c.first) << c.title;
}

}  // namespace
}  // namespace mbs
