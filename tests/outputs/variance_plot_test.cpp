// The variance plots as a breeder's viewer takes them: each SVG parsed by xmllint, rendered
// by rsvg-convert, and its pixels looked at. Geometry the tests rely on: the plot area spans
// x 80 to 920 and y 84 to 384 on a 1000 x 560 canvas.
#include "outputs/variance_plot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "core/pending_outputs.h"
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
  publish_outputs();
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
  publish_outputs();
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

// The candidate regions: a tinted band over each region of the plotted trait, labelled
// with its number in SNP-regions.txt, its figures in the band's tooltip; other traits'
// regions are not drawn, and without regions the plot is what it always was.
TEST(VariancePlots, CandidateRegionsAreShadedAndLabelled) {
  WorkingScratchDir scratch;
  Array2<double> effects(60, 2);
  effects.at(30, 0) = 3.0;
  effects.at(10, 0) = 1.0;
  effects.at(5, 1) = 1.0;
  Array1<double> sd(60);
  for (int i = 0; i < 60; ++i) sd[i] = 1.0;
  const LocusVariance loci = locus_variance(effects, sd);
  const VarianceWindows windows = moving_windows(loci, 5, {});
  // Trait 1: regions 1 (loci 7-15) and 2 (27-35); trait 2: one region (2-10).
  const std::vector<CandidateRegion> regions = {{0, 6, 14, 10, 10.0}, {0, 26, 34, 30, 90.0}, {1, 1, 9, 5, 100.0}};
  const std::string svg = variance_plot_svg(loci, windows, {}, 0, regions);
  EXPECT_NE(svg.find(">R1</text>"), std::string::npos);
  EXPECT_NE(svg.find(">R2</text>"), std::string::npos);
  EXPECT_NE(svg.find("<title>Region 2: loci 27\u201335: 90 % of the trait's variance</title>"), std::string::npos)
      << svg;
  EXPECT_EQ(svg.find("Region 3"), std::string::npos) << "trait 2's region is not on trait 1's plot";
  EXPECT_NE(svg.find("Shaded: regions R1, R2, \u2026 of SNP-regions.txt<"), std::string::npos);
  EXPECT_EQ(variance_plot_svg(loci, windows, {}, 0, {}), variance_plot_svg(loci, windows, {}, 0));
  EXPECT_EQ(variance_plot_svg(loci, windows, {}, 0).find("Shaded"), std::string::npos);

  scratch.write("regions.svg", svg);
  scratch.write("plain.svg", variance_plot_svg(loci, windows, {}, 0));
  const RenderedSvg shaded = render_svg(scratch, "regions.svg");
  const RenderedSvg plain = render_svg(scratch, "plain.svg");
  ASSERT_EQ(shaded.error, "");
  ASSERT_EQ(plain.error, "");
  // The tint of the curve's red at 12 % over white, about (248, 226, 230): two bands of
  // 9 loci of 60 (126 pixels) over the 300 rows of the plot, less what is drawn on them.
  constexpr std::uint32_t kTint = 0xf8e2e6;
  // (The plain plot has a few such pixels at the edges of red strokes.)
  EXPECT_GT(shaded.count_near(kTint, 6) - plain.count_near(kTint, 6), 2 * 100 * 250);
  // The tint lies over region 2 (loci 27-35: x 448 to 570) and not between the regions.
  const auto tinted = [&](int x, int y) {
    const std::uint8_t* p = &shaded.rgba[static_cast<std::size_t>(y * shaded.width + x) * 4];
    return std::abs(p[0] - 0xf8) <= 6 && std::abs(p[1] - 0xe2) <= 6 && std::abs(p[2] - 0xe6) <= 6;
  };
  int inside = 0, between = 0;
  for (int y = 120; y < 360; y += 10) {
    inside += tinted(500, y);
    between += tinted(350, y);
  }
  EXPECT_GT(inside, 15);
  EXPECT_EQ(between, 0);
}

TEST(VariancePlots, OnlyTheHundredLargestRegionsAreDrawn) {
  const Genome g = genome(1000, 1, {});
  std::vector<CandidateRegion> regions;
  for (std::int64_t k = 0; k < 300; ++k) regions.push_back({0, 3 * k, 3 * k + 1, 3 * k, 0.001 * static_cast<double>(k)});
  const std::string svg = variance_plot_svg(g.loci, g.windows, {}, 0, regions);
  std::size_t bands = 0;
  for (auto at = svg.find("<title>Region "); at != std::string::npos; at = svg.find("<title>Region ", at + 1)) ++bands;
  EXPECT_EQ(bands, 100u);
  EXPECT_NE(svg.find("<title>Region 300: "), std::string::npos) << "the largest are kept";
  EXPECT_EQ(svg.find("<title>Region 200: "), std::string::npos);
  EXPECT_NE(svg.find("(100 largest)"), std::string::npos);
}

// Windows in base pairs, side by side: the key says so, and the top windows are listed by
// their own first loci.
TEST(VariancePlots, BasePairWindowsSideBySide) {
  WorkingScratchDir scratch;
  const std::vector<MapLocus> map = two_chromosome_map(200, 100);
  const Genome g = genome(300, 1, chromosome_starts(map));
  const VarianceWindows windows = variance_windows(g.loci, WindowShape{20, 100000, true}, map);
  ASSERT_LT(windows.first.size(), 300u);
  write_variance_plots(g.loci, windows, map);
  publish_outputs();
  const std::string svg = read_file(scratch, "plots/SNP-variance-trait1.svg");
  EXPECT_NE(svg.find("Window of 100,000 bp (within a chromosome), windows side by side:"), std::string::npos);
  const std::size_t list = svg.find("1.  loci ");
  ASSERT_NE(list, std::string::npos);
  // The listed window starts where a window of 100 kb starts: at a multiple of 20 loci on
  // chromosome 7 (a locus every 5 kb), or of 34 on chromosome X (every 3 kb).
  const std::int64_t first = std::stoll(svg.substr(list + 9)) - 1;
  EXPECT_TRUE(first < 200 ? first % 20 == 0 : (first - 200) % 34 == 0) << svg.substr(list, 80);
  const RenderedSvg png = render_svg(scratch, "plots/SNP-variance-trait1.svg");
  EXPECT_EQ(png.error, "");
  EXPECT_GT(png.count_near(kCurveRed, 30), 100);
}

// Map text reaches the SVG escaped: the file stays well-formed whatever the map holds.
TEST(VariancePlots, MapTextIsEscaped) {
  WorkingScratchDir scratch;
  const std::vector<MapLocus> map = two_chromosome_map(30, 30, "<&\"'>\x01\xff");
  const Genome g = genome(60, 5, chromosome_starts(map));
  write_variance_plots(g.loci, g.windows, map);
  publish_outputs();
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
  publish_outputs();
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
