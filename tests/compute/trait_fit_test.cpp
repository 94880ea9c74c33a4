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
    const TraitFit fit = fit_trait(c.x.data(), c.y.data(), static_cast<std::int64_t>(c.x.size()), c.dgv_mean);
    EXPECT_NEAR(fit.correlation, c.correlation, 1e-12) << c.title;
    EXPECT_NEAR(fit.slope, c.slope, 1e-12) << c.title;
    EXPECT_NEAR(fit.intercept, c.intercept, 1e-12) << c.title;
  }
}

TEST(FitTrait, OneValueOrNoSpreadGivesNonFiniteFigures) {
  const double one[] = {1.5}, zero[] = {0.0};
  EXPECT_FALSE(std::isfinite(fit_trait(one, zero, 1, 2.0).slope));
  const double flat[] = {3.0, 3.0, 3.0}, y[] = {-1.0, 0.0, 1.0};
  const TraitFit fit = fit_trait(flat, y, 3, 0.0);
  EXPECT_FALSE(std::isfinite(fit.slope));
  EXPECT_FALSE(std::isfinite(fit.correlation));
  EXPECT_EQ(fit.intercept, -3.0);
}

}  // namespace
}  // namespace mbs
