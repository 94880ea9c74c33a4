// The validation plots as a breeder's viewer takes them: each SVG parsed by xmllint,
// rendered by rsvg-convert, and its pixels looked at.
#include "outputs/validation_plot.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "compute/trait_fit.h"
#include "core/io_error.h"
#include "core/pending_outputs.h"
#include "support/phase_run.h"
#include "support/svg_check.h"

namespace mbs {
namespace {

constexpr std::uint32_t kPointBlue = 0x1f4e8c;
constexpr std::uint32_t kCurveRed = 0xc8102e;

// n animals: recomputed values around 100 and initial DGVs = recomputed x 0.9 + noise,
// held as the run holds them: the recomputed values a column per animal, the DGVs a column
// per trait and centred.
struct Validation {
  Array2<double> recomputed, dgv;
  Array1<double> mean;
};
Validation validation(std::int64_t n, unsigned seed = 3) {
  std::mt19937_64 random(seed);
  std::normal_distribution<double> normal;
  Validation v{Array2<double>(2, n), Array2<double>(n, 2), Array1<double>(2)};
  for (std::int64_t t = 0; t < 2; ++t) {
    double sum = 0.0;
    for (std::int64_t i = 0; i < n; ++i) {
      v.recomputed.at(t, i) = 100.0 + 10.0 * normal(random);
      v.dgv.at(i, t) = 0.9 * v.recomputed.at(t, i) + 12.0 + (t == 0 ? 1.0 : 4.0) * normal(random);
      sum += v.dgv.at(i, t);
    }
    v.mean[t] = sum / static_cast<double>(n);
    for (std::int64_t i = 0; i < n; ++i) v.dgv.at(i, t) -= v.mean[t];
  }
  return v;
}

std::string six_decimals(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", value);
  return text;
}

TEST(ValidationPlots, ScatterWithFittedLineAndTheReportFigures) {
  testing::WorkingScratchDir scratch;
  const Validation v = validation(2000);
  write_validation_plots(v.recomputed, v.dgv, v.mean);
  publish_outputs();
  for (std::int64_t t = 0; t < 2; ++t) {
    const std::string name = "plots/GEBV-vs-DGV-trait" + std::to_string(t + 1) + ".svg";
    const testing::RenderedSvg png = testing::render_svg(scratch, name);
    ASSERT_EQ(png.error, "") << name;
    EXPECT_GT(png.count_near(kPointBlue, 60), 1000) << name << ": the animals";
    EXPECT_GT(png.count_near(kCurveRed, 30), 300) << name << ": the fitted line";
    const std::string svg = scratch.read(name);
    const TraitFit fit = fit_trait(v.recomputed.data() + t, 2, v.dgv.column(t), 2000, v.mean[t]);
    EXPECT_NE(svg.find(">correlation " + six_decimals(fit.correlation) + "<"), std::string::npos) << name;
    EXPECT_NE(svg.find(">slope " + six_decimals(fit.slope) + "<"), std::string::npos) << name;
    EXPECT_NE(svg.find(">intercept " + six_decimals(fit.intercept) + "<"), std::string::npos) << name;
    EXPECT_NE(svg.find("Trait " + std::to_string(t + 1) + ": recomputed breeding values"), std::string::npos);
    EXPECT_NE(svg.find("Initial DGV, as in the DGV file (trait units)"), std::string::npos);
  }
}

// The DGVs are shown as read, their mean added back: with values near 100 the axes run
// around 100, not around 0.
TEST(ValidationPlots, InitialDgvsAreShownWithTheirMean) {
  const Validation v = validation(500);
  const std::string svg = validation_plot_svg(v.recomputed.data(), 2, v.dgv.column(0), 500, v.mean[0], 0);
  EXPECT_NE(svg.find(">100</text>"), std::string::npos);
  EXPECT_EQ(svg.find(">0</text>"), std::string::npos);
}

// Size bound: the animals are counted per cell, so a million of them stay small.
TEST(ValidationPlots, AMillionAnimalsStayUnderTwoMegabytes) {
  const Validation v = validation(1000000);
  EXPECT_LT(validation_plot_svg(v.recomputed.data() + 1, 2, v.dgv.column(1), 1000000, v.mean[1], 1).size(), 2000000u);
}

TEST(ValidationPlots, OneAnimalHasNoFitYetRenders) {
  testing::WorkingScratchDir scratch;
  const double x[] = {5.0}, y[] = {0.0};
  scratch.write("one.svg", validation_plot_svg(x, 1, y, 1, 5.0, 0));
  const testing::RenderedSvg png = testing::render_svg(scratch, "one.svg");
  ASSERT_EQ(png.error, "");
  EXPECT_EQ(png.count_near(kCurveRed, 30), 0) << "no fitted line";
  EXPECT_NE(scratch.read("one.svg").find(">slope not defined<"), std::string::npos);
}

TEST(ValidationPlots, FewerRecomputedValuesThanDgvsIsRefused) {
  const Validation v = validation(10);
  EXPECT_THROW(write_validation_plots(Array2<double>(2, 9), v.dgv, v.mean), std::invalid_argument);
}

// A file named plots where the directory should be: the run fails with an I/O error
// naming the plot unit, and the file is left alone.
TEST(ValidationPlots, APlotsFileInTheWayIsAnIoError) {
  testing::WorkingScratchDir scratch;
  scratch.write("plots", "not a directory\n");
  const Validation v = validation(10);
  try {
    write_validation_plots(v.recomputed, v.dgv, v.mean);
    publish_outputs();
    ADD_FAILURE() << "no error";
  } catch (const IoError& e) {
    EXPECT_NE(std::string(e.what()).find("unit 58"), std::string::npos) << e.what();
  }
  EXPECT_EQ(scratch.read("plots"), "not a directory\n");
}

}  // namespace
}  // namespace mbs
