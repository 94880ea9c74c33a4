// The variance plots as a breeder's viewer takes them: each SVG parsed by xmllint, rendered
// by rsvg-convert, and its pixels looked at. Geometry the tests rely on: the plot area spans
// x 80 to 920 and y 84 to 384 on a 1000 x 560 canvas.
#include "outputs/variance_plot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "support/arrays_of.h"
#include "support/phase_run.h"
#include "support/svg_check.h"

namespace mbs {
namespace {

using testing::WorkingScratchDir;
using testing::render_svg;
using testing::RenderedSvg;

constexpr std::uint32_t kPointBlue = 0x1f4e8c;
constexpr std::uint32_t kLightBlue = 0x7fa7d9;
constexpr std::uint32_t kCurveRed = 0xc8102e;

// n loci, two traits, effects of varied size; SD 1 except every 7th locus, monomorphic.
struct Genome {
  LocusVariance loci;
  VarianceWindows windows;
};
Genome genome(std::int64_t n, std::int64_t width, const std::vector<std::int64_t>& starts, unsigned seed = 7) {
  std::mt19937_64 random(seed);
  std::normal_distribution<double> normal;
  Array2<double> effects(n, 2);
  Array1<double> sd(n);
  for (std::int64_t i = 0; i < n; ++i) {
    effects.at(i, 0) = normal(random) * (i % 40 == 13 ? 8.0 : 1.0);
    effects.at(i, 1) = normal(random);
    sd[i] = i % 7 == 3 ? 0.0 : 1.0;
  }
  Genome g{locus_variance(effects, sd), {}};
  g.windows = moving_windows(g.loci, width, starts);
  return g;
}

std::vector<MapLocus> two_chromosome_map(std::int64_t first, std::int64_t second, const std::string& code2 = "X") {
  std::vector<MapLocus> map;
  for (std::int64_t i = 0; i < first; ++i) map.push_back({"7", "a" + std::to_string(i), 0.0, 1000 + 5000 * i});
  for (std::int64_t i = 0; i < second; ++i) map.push_back({code2, "b" + std::to_string(i), 0.0, 200 + 3000 * i});
  return map;
}

std::string read_file(const testing::ScratchDir& dir, const std::string& name) { return dir.read(name); }

TEST(VariancePlots, OneWellFormedRenderedFilePerTraitWithPointsAndCurve) {
  WorkingScratchDir scratch;
  const Genome g = genome(400, 20, {});
  write_variance_plots(g.loci, g.windows, {});
  for (const char* name : {"plots/SNP-variance-trait1.svg", "plots/SNP-variance-trait2.svg"}) {
    const RenderedSvg png = render_svg(scratch, name);
    ASSERT_EQ(png.error, "") << name;
    EXPECT_EQ(png.width, 1000) << name;
    EXPECT_EQ(png.height, 560) << name;
    EXPECT_GT(png.count_near(kPointBlue, 30), 500) << name << ": the loci";
    EXPECT_GT(png.count_near(kCurveRed, 30), 300) << name << ": the window curve";
    EXPECT_EQ(png.count_near(kLightBlue, 12), 0) << name << ": no second colour without a map";
  }
  const std::string svg = read_file(scratch, "plots/SNP-variance-trait2.svg");
  EXPECT_NE(svg.find("Trait 2: where the variance lies along the genome"), std::string::npos);
  EXPECT_NE(svg.find("Locus number"), std::string::npos);
  EXPECT_NE(svg.find("Window of 20 adjacent loci:"), std::string::npos);
  EXPECT_EQ(scratch.exists("plots/SNP-variance-trait3.svg"), false);
}

// A self-contained file: nothing a viewer would fetch or run.
TEST(VariancePlots, NothingExternalAndNoScript) {
  const Genome g = genome(300, 10, {0, 200});
  const std::string svg = variance_plot_svg(g.loci, g.windows, two_chromosome_map(200, 100), 0);
  for (const char* banned : {"<script", "href", "@import", "@font-face", "url(http", "<image", "<foreignObject"})
    EXPECT_EQ(svg.find(banned), std::string::npos) << banned;
}

TEST(VariancePlots, WithAMapChromosomesAlternateColoursAndAreLabelled) {
  WorkingScratchDir scratch;
  const std::vector<MapLocus> map = two_chromosome_map(250, 150);
  const Genome g = genome(400, 20, chromosome_starts(map));
  write_variance_plots(g.loci, g.windows, map);
  const RenderedSvg png = render_svg(scratch, "plots/SNP-variance-trait1.svg");
  ASSERT_EQ(png.error, "");
  EXPECT_GT(png.count_near(kPointBlue, 30), 300);
  EXPECT_GT(png.count_near(kLightBlue, 12), 300) << "the second chromosome's colour";
  const std::string svg = read_file(scratch, "plots/SNP-variance-trait1.svg");
  EXPECT_NE(svg.find(">7</text>"), std::string::npos) << "chromosome 7 labelled";
  EXPECT_NE(svg.find(">X</text>"), std::string::npos) << "chromosome X labelled";
  EXPECT_NE(svg.find("Chromosome (loci placed by base-pair position"), std::string::npos);
  EXPECT_NE(svg.find("(within a chromosome)"), std::string::npos);
  EXPECT_NE(svg.find(" bp: "), std::string::npos) << "top windows give their positions";
}

// The top windows: numbered on the curve, listed under it, largest first, sharing no locus.
TEST(VariancePlots, TopWindowsAreListedLargestFirstAndDisjoint) {
  // Loci 1..60 with variance 0 but for three blocks: loci 11-12 (4), 31 (9), 50-51 (1).
  Array2<double> effects(60, 1);
  effects.at(10, 0) = effects.at(11, 0) = std::sqrt(2.0);
  effects.at(30, 0) = 3.0;
  effects.at(49, 0) = effects.at(50, 0) = std::sqrt(0.5);
  Array1<double> sd(60);
  for (int i = 0; i < 60; ++i) sd[i] = 1.0;
  const LocusVariance loci = locus_variance(effects, sd);
  const VarianceWindows windows = moving_windows(loci, 5, {});
  const std::string svg = variance_plot_svg(loci, windows, {}, 0);
  // The largest window holds locus 31 (9 of 14, 64.3 %); of those that tie, the first wins.
  const auto first = svg.find("1.  loci 27\u201331: 64.3 %");
  const auto second = svg.find("2.  loci 8\u201312: 28.6 %");
  const auto third = svg.find("3.  loci 47\u201351: 7.14 %");
  EXPECT_NE(first, std::string::npos) << svg.substr(svg.find("Windows explaining"));
  EXPECT_NE(second, std::string::npos);
  EXPECT_NE(third, std::string::npos);
  EXPECT_EQ(svg.find("4.  loci"), std::string::npos) << "every other window overlaps one listed or is empty";
}

// Map text reaches the SVG escaped: the file stays well-formed whatever the map holds.
TEST(VariancePlots, MapTextIsEscaped) {
  WorkingScratchDir scratch;
  const std::vector<MapLocus> map = two_chromosome_map(30, 30, "<&\"'>\x01\xff");
  const Genome g = genome(60, 5, chromosome_starts(map));
  write_variance_plots(g.loci, g.windows, map);
  const RenderedSvg png = render_svg(scratch, "plots/SNP-variance-trait1.svg");
  EXPECT_EQ(png.error, "");
  EXPECT_NE(read_file(scratch, "plots/SNP-variance-trait1.svg").find("&lt;&amp;&quot;&apos;&gt;??"),
            std::string::npos);
}

TEST(VariancePlots, AMapOfAnotherLengthIsRefused) {
  const Genome g = genome(40, 5, {});
  EXPECT_THROW(variance_plot_svg(g.loci, g.windows, two_chromosome_map(20, 19), 0), std::invalid_argument);
  EXPECT_THROW(variance_plot_svg(g.loci, g.windows, {}, 2), std::invalid_argument) << "no third trait";
}

TEST(VariancePlots, NoLociStillGivesAnEmptyFrame) {
  WorkingScratchDir scratch;
  const LocusVariance loci = locus_variance(Array2<double>(0, 1), Array1<double>(0));
  write_variance_plots(loci, moving_windows(loci, 20, {}), {});
  const RenderedSvg png = render_svg(scratch, "plots/SNP-variance-trait1.svg");
  EXPECT_EQ(png.error, "");
  EXPECT_GT(png.count_inked(), 1000) << "title and frame";
}

// 800,000 loci stay under 2 MB: the dots are bounded by the canvas, not the loci. Three
// shapes: a chip-like spread, percents spread evenly over the whole height (every cell a
// dot), and a map of one locus per chromosome. A single large locus keeps its dot.
TEST(VariancePlots, EightHundredThousandLociStayUnderTwoMegabytes) {
  constexpr std::int64_t n = 800000;
  constexpr std::int64_t peak = 400000;
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  Array2<double> effects(n, 2);
  Array1<double> sd(n);
  for (std::int64_t i = 0; i < n; ++i) {
    sd[i] = 1.0;
    effects.at(i, 0) = 1e-3 * std::exp(3.0 * uniform(random));  // chip-like, with one large locus below
    effects.at(i, 1) = std::sqrt(uniform(random));              // even over the height
  }
  // The peak carries half of trait 1's variance.
  double rest = 0.0;
  for (std::int64_t i = 0; i < n; ++i) rest += i == peak ? 0.0 : effects.at(i, 0) * effects.at(i, 0);
  effects.at(peak, 0) = std::sqrt(rest);
  const LocusVariance loci = locus_variance(effects, sd);

  std::vector<MapLocus> every_locus_a_chromosome;
  every_locus_a_chromosome.reserve(n);
  for (std::int64_t i = 0; i < n; ++i) every_locus_a_chromosome.push_back({std::to_string(i), "s", 0.0, 100});
  std::vector<MapLocus> thirty;
  thirty.reserve(n);
  for (std::int64_t i = 0; i < n; ++i)
    thirty.push_back({std::to_string(1 + i * 30 / n), "s", 0.0, (i % (n / 30)) * 3000});

  struct Case {
    const char* title;
    const std::vector<MapLocus>* map;
  } cases[] = {{"no map", nullptr}, {"30 chromosomes", &thirty}, {"one locus per chromosome", &every_locus_a_chromosome}};
  for (const Case& c : cases) {
    const std::span<const MapLocus> map = c.map ? std::span<const MapLocus>(*c.map) : std::span<const MapLocus>();
    const VarianceWindows windows = moving_windows(loci, 20, chromosome_starts(map));
    for (std::int64_t trait : {0, 1}) {
      const std::string svg = variance_plot_svg(loci, windows, map, trait);
      EXPECT_LT(svg.size(), 2000000u) << c.title << ", trait " << trait + 1;
      if (c.map == nullptr && trait == 0) {
        WorkingScratchDir scratch;
        scratch.write("peak.svg", svg);
        const RenderedSvg png = render_svg(scratch, "peak.svg");
        ASSERT_EQ(png.error, "");
        // The peak is the plot's top value: its dot sits in the top rows of the plot area,
        // at its locus (x = 80 + 840 x 400,000.5 / 800,000 = 500), and nothing else does.
        std::int64_t near_peak = 0, elsewhere = 0;
        for (int y = 85; y < 92; ++y)
          for (int x = 82; x < 918; ++x) {
            const std::uint8_t* p = &png.rgba[static_cast<std::size_t>(y * png.width + x) * 4];
            const bool blue = std::abs(p[0] - 0x1f) < 30 && std::abs(p[1] - 0x4e) < 30 && std::abs(p[2] - 0x8c) < 30;
            (std::abs(x - 500) <= 4 ? near_peak : elsewhere) += blue;
          }
        EXPECT_GT(near_peak, 0) << "the peak's dot";
        EXPECT_EQ(elsewhere, 0);
      }
    }
  }
}

}  // namespace
}  // namespace mbs
