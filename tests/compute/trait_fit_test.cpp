#include "compute/trait_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace mbs {
namespace {

TEST(FitTrait, CorrelationSlopeAndDifferenceOfMeans) {
  struct Case {
    const char* title;
    std::vector<double> x, y;
    double dgv_mean;
    double correlation, slope, intercept;
  } cases[] = {
      {"exact", {4, 6, 8, 10}, {-3, -1, 1, 3}, 7.0, 1.0, 1.0, 0.0},
      {"doubled", {-2, 2, -4, 4}, {-1, 1, -2, 2}, 0.5, 1.0, 0.5, 0.5},
      {"reversed", {1, 2, 3}, {1, 0, -1}, 0.0, -1.0, -1.0, -2.0},
      // x 1, 2, 3, 4 and y -1, 1, -1, 1: cov 2/3 / var_x 5/3 = 0.4; var_y 4/3.
      {"noisy", {1, 2, 3, 4}, {-1, 1, -1, 1}, 2.0, 0.4 / std::sqrt(0.8), 0.4, -0.5},
  };
  for (const Case& c : cases) {
    const TraitFit fit = fit_trait(c.x.data(), 1, c.y.data(), static_cast<std::int64_t>(c.x.size()), c.dgv_mean);
    EXPECT_NEAR(fit.correlation, c.correlation, 1e-12) << c.title;
    EXPECT_NEAR(fit.slope, c.slope, 1e-12) << c.title;
    EXPECT_NEAR(fit.intercept, c.intercept, 1e-12) << c.title;
  }
}

// The recomputed values of one trait among others held animal by animal: every third value
// of the array, the same figures to the bit as the trait's values side by side.
TEST(FitTrait, StridedValuesGiveTheFiguresOfTheirTrait) {
  const double animal_major[] = {1, 90, -7, 2, 91, -7, 3, 95, -7, 4, 92, -7};
  const double trait2[] = {90, 91, 95, 92}, y[] = {-1, 1, -1, 1};
  const TraitFit strided = fit_trait(animal_major + 1, 3, y, 4, 2.0);
  const TraitFit side_by_side = fit_trait(trait2, 1, y, 4, 2.0);
  EXPECT_EQ(strided.correlation, side_by_side.correlation);
  EXPECT_EQ(strided.slope, side_by_side.slope);
  EXPECT_EQ(strided.intercept, side_by_side.intercept);
  EXPECT_NEAR(side_by_side.intercept, 2.0 - 92.0, 1e-12);
}

TEST(FitTrait, OneValueOrNoSpreadGivesNonFiniteFigures) {
  const double one[] = {1.5}, zero[] = {0.0};
  EXPECT_FALSE(std::isfinite(fit_trait(one, 1, zero, 1, 2.0).slope));
  const double flat[] = {3.0, 3.0, 3.0}, y[] = {-1.0, 0.0, 1.0};
  const TraitFit fit = fit_trait(flat, 1, y, 3, 0.0);
  EXPECT_FALSE(std::isfinite(fit.slope));
  EXPECT_FALSE(std::isfinite(fit.correlation));
  EXPECT_EQ(fit.intercept, -3.0);
}

}  // namespace
}  // namespace mbs
