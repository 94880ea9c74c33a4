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
  // The values run row by row: one row per locus, trait 1 in the first column and trait 2 in the
  // second. Tests below rely on this order, for example locus 4 holding 0.5 and -1.
  return rows_of<double>(6, 2, {1.0, 0.5,
                                -2.0, 0.0,
                                100.0, 1.0,
                                0.5, -1.0,
                                3.0, 2.0,
                                -1.0, 0.25});
}
// These SDs and the effects above are zero or exact binary fractions, apart from sign, so every
// product and sum is exact and variances can be compared with EXPECT_EQ. Changing one to a value
// such as 0.1 would bring rounding into those checks.
Array1<double> six_sds() { return vector_of<double>({1.0, 0.5, 0.0, 2.0, 1.0, 2.0}); }

TEST(LocusVariance, SdSquaredTimesEffectSquaredAndPercentOfTheTraitSum) {
  // Locus 2, trait 1 gives 0.5^2 x (-2)^2 = 1, so the sign of an effect drops out. Locus 6, trait
  // 2 gives 2^2 x 0.25^2 = 0.25.
  const LocusVariance v = locus_variance(six_effects(), six_sds());
  // Trait 1: 1, 1, 0 (SD 0), 1, 9, 4: sum 16. Trait 2: 0.25, 0, 0, 4, 4, 0.25: sum 8.5.
  const double expected[6][2] = {{1, 0.25}, {1, 0}, {0, 0}, {1, 4}, {9, 4}, {4, 0.25}};
  ASSERT_EQ(v.total.size(), 2u);
  EXPECT_EQ(v.total[0], 16.0);
  EXPECT_EQ(v.total[1], 8.5);
  for (int i = 0; i < 6; ++i)
    for (int t = 0; t < 2; ++t) {
      EXPECT_EQ(v.variance.at(i, t), expected[i][t]) << "locus " << i + 1 << " trait " << t + 1;
      // The percent divides by the trait total, and a division by 8.5 rounds, so this check allows
      // a few units in the last place where the variance above must match exactly.
      EXPECT_DOUBLE_EQ(v.percent.at(i, t), 100.0 * expected[i][t] / v.total[t]) << "locus " << i + 1;
    }
}

TEST(LocusVariance, ATraitWithNoVarianceHasZeroPercents) {
  // Each locus is zero for a different reason: the first has no effect, the second has SD 0. The
  // total is therefore 0 although neither input is all zeros.
  const LocusVariance v = locus_variance(rows_of<double>(2, 1, {0.0, 5.0}), vector_of<double>({1.0, 0.0}));
  EXPECT_EQ(v.total[0], 0.0);
  // A plain 100 x 0 / 0 would be NaN, which equals nothing, so these two checks also catch a
  // missing guard on the division.
  EXPECT_EQ(v.percent.at(0, 0), 0.0);
  EXPECT_EQ(v.percent.at(1, 0), 0.0);
}

TEST(LocusVariance, OneSdPerLocusIsRequired) {
  EXPECT_THROW(locus_variance(six_effects(), vector_of<double>({1.0})), std::invalid_argument);
}

// The direct computation: window w runs from w to the first of w + width - 1, the end of its
// chromosome, and the last locus.
struct DirectWindow {
  // Inclusive 0-based index of the last locus in the window, the same convention as the last field
  // it is compared with.
  std::int64_t last;
  // One sum per trait, in column order.
  std::vector<double> sum;
};
// The starts are the 0-based first loci of the chromosomes; an empty list means one stretch. With
// 6 loci, width 3 and starts {0, 4}, window 2 could end before locus 5, but the next chromosome
// begins at 4, so its last locus is 3.
std::vector<DirectWindow> direct_windows(const LocusVariance& v, std::int64_t width,
                                         const std::vector<std::int64_t>& starts) {
  const std::int64_t n = v.variance.rows();
  std::vector<DirectWindow> out;
  for (std::int64_t w = 0; w < n; ++w) {
    // Stays at n when no later chromosome starts, which covers both an empty list and the last
    // chromosome. The loop takes the nearest start beyond w, so the starts need not be sorted
    // here.
    std::int64_t chromosome_end = n;
    for (std::int64_t s : starts)
      if (s > w) chromosome_end = std::min(chromosome_end, s);
    // All three bounds are exclusive ends, hence the single -1 after the minimum.
    DirectWindow window{std::min({w + width, chromosome_end, n}) - 1, {}};
    for (std::int64_t t = 0; t < v.variance.cols(); ++t) {
      double sum = 0.0;
      // Each window is added up afresh and nothing is ever subtracted, so a small sum beside a
      // large neighbour keeps its digits. The cost grows with the width, which is acceptable only
      // in a reference.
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
  // A mismatch has to stop here, because the loop below indexes both results by the same w.
  ASSERT_EQ(windows.last.size(), direct.size()) << title;
  EXPECT_EQ(windows.width, width) << title;
  // Any non-empty list sets the flag, even {0}, which cuts the windows just as no list at all
  // would.
  EXPECT_EQ(windows.by_chromosome, !starts.empty()) << title;
  for (std::size_t w = 0; w < direct.size(); ++w) {
    // A wrong end makes the sums incomparable, so this ends the helper instead of reporting each
    // trait after it.
    ASSERT_EQ(windows.last[w], direct[w].last) << title << ", window " << w + 1;
    for (std::size_t t = 0; t < direct[w].sum.size(); ++t) {
      const double got = windows.variance.at(static_cast<std::int64_t>(w), static_cast<std::int64_t>(t));
      // The tolerance is relative to the sum itself, so a window of tiny loci is held to its own
      // scale, and a window whose sum is 0 must come out as exactly 0.
      EXPECT_NEAR(got, direct[w].sum[t], 1e-12 * direct[w].sum[t]) << title << ", window " << w + 1;
      // A sum of squares cannot be negative, but a running sum that subtracts the locus it leaves
      // could drift below zero.
      EXPECT_GE(got, 0.0) << title << ", window " << w + 1;
      const double percent = v.total[t] == 0.0 ? 0.0 : 100.0 * direct[w].sum[t] / v.total[t];
      // The 1e-300 keeps the tolerance above zero when the percent is 0, yet is far too small to
      // let a real error pass.
      EXPECT_NEAR(windows.percent.at(static_cast<std::int64_t>(w), static_cast<std::int64_t>(t)), percent,
                  1e-12 * percent + 1e-300)
          << title << ", window " << w + 1;
    }
  }
}

TEST(MovingWindows, SmallFixtureAgainstTheDirectSums) {
  const LocusVariance v = locus_variance(six_effects(), six_sds());
  // Empty starts stand for no map. The starts {0, 2, 3} make chromosomes of 2, 1 and 3 loci, so
  // the window at the single locus must hold that locus alone.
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
  // Window 1 is 1 + 1 + 0 = 2, window 3 is 0 + 1 = 1 because it stops at locus 4, and window 5 is
  // 9 + 4 = 13.
  const double sums[6] = {2, 2, 1, 1, 13, 4};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(w.variance.at(i, 0), sums[i]) << "window " << i + 1;
    EXPECT_DOUBLE_EQ(w.percent.at(i, 0), 100.0 * sums[i] / 16.0) << "window " << i + 1;
  }
}

// Many loci of widely spread sizes, random chromosome ends and widths: no window loses the
// digits of its small loci beside a large neighbour, none goes below zero.
TEST(MovingWindows, RandomGenomesAgainstTheDirectSums) {
  // The fixed seed repeats the same draws on every run with a given standard library; the
  // distributions may give other values with another library.
  std::mt19937_64 random(20240611);
  // One standard deviation of the logarithm is a factor of about 400 in the effect, and so about
  // 160,000 in the variance, which is what puts tiny and huge loci side by side.
  std::lognormal_distribution<double> size(0.0, 6.0);
  for (int round = 0; round < 6; ++round) {
    const std::int64_t n = 300 + static_cast<std::int64_t>(random() % 700);
    Array2<double> effects(n, 2);
    Array1<double> sd(n);
    for (std::int64_t i = 0; i < n; ++i) {
      effects.at(i, 0) = size(random);
      // Zero effects here and zero SDs below create loci without variance, and the negative sign
      // must vanish in the square.
      effects.at(i, 1) = random() % 5 == 0 ? 0.0 : -size(random);
      sd[i] = random() % 7 == 0 ? 0.0 : 0.5;
    }
    // The first chromosome starts at locus 0, and the loop appends in ascending order, about one
    // new chromosome in 60 loci.
    std::vector<std::int64_t> starts{0};
    for (std::int64_t i = 1; i < n; ++i)
      if (random() % 60 == 0) starts.push_back(i);
    const LocusVariance v = locus_variance(effects, sd);
    // There are at most 999 loci, so width 5000 makes every window run to the end of its
    // chromosome, or to the last locus without a map.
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
  // No loci but still two traits: the result must be empty rather than an error.
  const LocusVariance v = locus_variance(Array2<double>(0, 2), Array1<double>(0));
  const VarianceWindows w = moving_windows(v, 20, {});
  EXPECT_TRUE(w.last.empty());
  EXPECT_EQ(w.variance.rows(), 0);
}

// ---------------------------------------------------------------- windows of any shape

MapLocus at(const char* chromosome, std::int64_t position) { return MapLocus{chromosome, "", 0.0, position}; }

// Ten loci of variance 1, 4, 9, ..., 100 (SD 1, effect = locus number) on three
// chromosomes spaced unevenly: 100, 150, 900, 1000, 5000 | 10, 20, 30, 40000 | 7.
LocusVariance ten_loci() {
  // With SD 1 the variance of locus i (0-based) is (i + 1)^2, and the total is 385, the divisor in
  // the percents below.
  Array2<double> effects(10, 1);
  for (int i = 0; i < 10; ++i) effects.at(i, 0) = i + 1;
  Array1<double> sd(10);
  for (int i = 0; i < 10; ++i) sd[i] = 1.0;
  return locus_variance(effects, sd);
}
std::vector<MapLocus> ten_map() {
  return {at("1", 100), at("1", 150), at("1", 900), at("1", 1000), at("1", 5000),
          at("2", 10),  at("2", 20),  at("2", 30),  at("2", 40000), at("3", 7)};
}

TEST(BasePairWindows, WorkedByHandOnUnevenSpacing) {
  const LocusVariance v = ten_loci();
  const std::vector<MapLocus> map = ten_map();
  // 1000 bp from each locus: 100 reaches 1000 (900 past it) but not 5000; 10 reaches 30.
  const VarianceWindows moving = variance_windows(v, WindowShape{20, 1000, false}, map);
  EXPECT_EQ(moving.first, (std::vector<std::int64_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(moving.last, (std::vector<std::int64_t>{3, 3, 3, 3, 4, 7, 7, 7, 8, 9}));
  // For example, window 1 is 1 + 4 + 9 + 16 = 30 and window 6 is 36 + 49 + 64 = 149.
  const double moving_sums[10] = {30, 29, 25, 16, 25, 149, 113, 64, 81, 100};
  for (int w = 0; w < 10; ++w) EXPECT_EQ(moving.variance.at(w, 0), moving_sums[w]) << "window " << w + 1;
  EXPECT_EQ(moving.span_bp, 1000);
  EXPECT_FALSE(moving.adjacent);
  EXPECT_TRUE(moving.by_chromosome);

  // Side by side: each chromosome cut from its first locus, no window padded at its end.
  const VarianceWindows adjacent = variance_windows(v, WindowShape{20, 1000, true}, map);
  // A window starts right after the previous one ends: loci 0 to 3 fit in 1000 bp, locus 4 stands
  // alone, and locus 5 opens the next chromosome.
  EXPECT_EQ(adjacent.first, (std::vector<std::int64_t>{0, 4, 5, 8, 9}));
  EXPECT_EQ(adjacent.last, (std::vector<std::int64_t>{3, 4, 7, 8, 9}));
  const double adjacent_sums[5] = {30, 25, 149, 81, 100};
  ASSERT_EQ(adjacent.variance.rows(), 5);
  for (int w = 0; w < 5; ++w) {
    EXPECT_EQ(adjacent.variance.at(w, 0), adjacent_sums[w]) << "window " << w + 1;
    EXPECT_DOUBLE_EQ(adjacent.percent.at(w, 0), 100.0 * adjacent_sums[w] / 385.0) << "window " << w + 1;
  }
}

TEST(AdjacentWindows, OfLociCutEveryChromosomeFromItsFirstLocus) {
  // A span of 0 selects windows counted in loci. Chromosome 1 has five loci, so its third window
  // keeps only one and does not borrow from chromosome 2.
  const VarianceWindows w = variance_windows(ten_loci(), WindowShape{2, 0, true}, ten_map());
  EXPECT_EQ(w.first, (std::vector<std::int64_t>{0, 2, 4, 5, 7, 9}));
  EXPECT_EQ(w.last, (std::vector<std::int64_t>{1, 3, 4, 6, 8, 9}));
  const double sums[6] = {5, 25, 25, 85, 145, 100};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(w.variance.at(k, 0), sums[k]) << "window " << k + 1;
  // Without a map the genome is one stretch.
  const VarianceWindows plain = variance_windows(ten_loci(), WindowShape{4, 0, true}, {});
  // Ten loci cut by four leave a last window of two.
  EXPECT_EQ(plain.first, (std::vector<std::int64_t>{0, 4, 8}));
  EXPECT_EQ(plain.last, (std::vector<std::int64_t>{3, 7, 9}));
  EXPECT_FALSE(plain.by_chromosome);
}

TEST(VarianceWindows, WindowsOfLociAreTheMovingWindowsExactly) {
  const LocusVariance v = ten_loci();
  const std::vector<MapLocus> map = ten_map();
  const VarianceWindows shaped = variance_windows(v, WindowShape{3, 0, false}, map);
  // The starts derived from this map are 0, 5 and 9. The sums are compared with EXPECT_EQ, so both
  // routes must agree to the last bit, not just within a tolerance.
  const VarianceWindows moving = moving_windows(v, 3, chromosome_starts(map));
  EXPECT_EQ(shaped.first, moving.first);
  EXPECT_EQ(shaped.last, moving.last);
  for (int w = 0; w < 10; ++w) EXPECT_EQ(shaped.variance.at(w, 0), moving.variance.at(w, 0)) << "window " << w + 1;
}

// Random maps of several chromosomes with gaps from 0 bp to far beyond the span: every
// moving window against its direct sum, and the adjacent windows cover every locus once,
// never cross a chromosome, and are the moving windows of their first loci.
TEST(BasePairWindows, RandomMapsAgainstTheDirectSums) {
  std::mt19937_64 random(20261216);
  std::lognormal_distribution<double> size(0.0, 4.0);
  // The mean gap is about 2000 bp, so the spans tested below range from far less than one gap to
  // far more than a chromosome.
  std::geometric_distribution<std::int64_t> gap(0.0005);
  for (int round = 0; round < 8; ++round) {
    const std::int64_t n = 200 + static_cast<std::int64_t>(random() % 600);
    Array2<double> effects(n, 2);
    Array1<double> sd(n);
    std::vector<MapLocus> map;
    int chromosome = 1;
    std::int64_t position = 0;
    for (std::int64_t i = 0; i < n; ++i) {
      effects.at(i, 0) = size(random);
      effects.at(i, 1) = random() % 4 == 0 ? 0.0 : size(random);
      sd[i] = 1.0;
      if (i > 0 && random() % 50 == 0) {
        ++chromosome;
        // A new chromosome may start below the end of the one before; positions need to ascend
        // only within a chromosome.
        position = static_cast<std::int64_t>(random() % 3000);
      } else if (i > 0) {
        position += random() % 10 == 0 ? 0 : gap(random);  // loci at one position happen
      }
      map.push_back(at(std::to_string(chromosome).c_str(), position));
    }
    const LocusVariance v = locus_variance(effects, sd);
    // Span 1 joins only loci at the very same position, since the distance must be less than the
    // span.
    for (std::int64_t span : {1, 700, 5000, 100000, 100000000}) {
      const std::string title = "round " + std::to_string(round) + ", span " + std::to_string(span);
      // The expected ends below come from the span alone, so the 20 in the shape must not limit a
      // window once a span is given.
      const VarianceWindows moving = variance_windows(v, WindowShape{20, span, false}, map);
      ASSERT_EQ(moving.last.size(), static_cast<std::size_t>(n)) << title;
      for (std::int64_t w = 0; w < n; ++w) {
        std::int64_t last = w;
        // The distance is measured from the window's first locus, not from its neighbour, and a
        // locus exactly span bp away is already outside.
        while (last + 1 < n && map[last + 1].chromosome == map[w].chromosome &&
               map[last + 1].position - map[w].position < span)
          ++last;
        ASSERT_EQ(moving.first[w], w) << title;
        ASSERT_EQ(moving.last[w], last) << title << ", window " << w + 1;
        for (int t = 0; t < 2; ++t) {
          double sum = 0.0;
          for (std::int64_t i = w; i <= last; ++i) sum += v.variance.at(i, t);
          EXPECT_NEAR(moving.variance.at(w, t), sum, 1e-12 * sum) << title << ", window " << w + 1;
        }
      }
      const VarianceWindows adjacent = variance_windows(v, WindowShape{20, span, true}, map);
      std::int64_t next = 0;  // the locus the next window must start at
      for (std::size_t k = 0; k < adjacent.first.size(); ++k) {
        const std::int64_t first = adjacent.first[k], last = adjacent.last[k];
        // Starting exactly at next rules out both a gap and an overlap between windows; the check
        // after the loop adds that the last locus is reached.
        ASSERT_EQ(first, next) << title << ", adjacent window " << k + 1;
        ASSERT_GE(last, first) << title;
        EXPECT_EQ(map[first].chromosome, map[last].chromosome) << title << ", adjacent window " << k + 1;
        EXPECT_EQ(last, moving.last[first]) << title << ", adjacent window " << k + 1;
        for (int t = 0; t < 2; ++t)
          EXPECT_EQ(adjacent.variance.at(static_cast<std::int64_t>(k), t), moving.variance.at(first, t)) << title;
        next = last + 1;
      }
      EXPECT_EQ(next, n) << title;
    }
  }
}

TEST(VarianceWindows, RefusesWhatItCannotCut) {
  const LocusVariance v = ten_loci();
  std::vector<MapLocus> map = ten_map();
  EXPECT_THROW(variance_windows(v, WindowShape{20, 1000, false}, {}), std::invalid_argument);  // bp without a map
  // With no span the width in loci decides, and 0 would give empty windows.
  EXPECT_THROW(variance_windows(v, WindowShape{0, 0, false}, map), std::invalid_argument);
  // Nine map entries for ten loci: a map must describe each locus even when windows are counted in
  // loci.
  EXPECT_THROW(variance_windows(v, WindowShape{20, 0, false}, std::span(map).first(9)), std::invalid_argument);
  map[3].position = 120;  // below 900 on its chromosome
  EXPECT_THROW(variance_windows(v, WindowShape{20, 1000, true}, map), std::invalid_argument);
  EXPECT_NO_THROW(variance_windows(v, WindowShape{20, 0, true}, map));  // windows of loci need no order
}

TEST(FirstPositionOutOfOrder, Table) {
  struct Case {
    const char* title;
    std::vector<MapLocus> map;
    // The expected 0-based index of the first locus placed below the one before it on the same
    // chromosome, or -1 if there is none. Positions 5, 9, 8 give 2, the locus that steps back, not
    // the 9 before it.
    std::int64_t first;
  } cases[] = {
      {"ascending", {at("1", 5), at("1", 6), at("1", 9)}, -1},
      {"equal positions are in order", {at("1", 5), at("1", 5)}, -1},
      {"a new chromosome starts low", {at("1", 500), at("2", 3)}, -1},
      {"a step back", {at("1", 5), at("1", 9), at("1", 8)}, 2},
      {"a step back after a new chromosome", {at("1", 5), at("2", 9), at("2", 1)}, 2},
      {"empty", {}, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(first_position_out_of_order(c.map), c.first) << c.title;
}

}  // namespace
}  // namespace mbs
