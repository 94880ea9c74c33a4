/*
 * Compares two sets of SNP effects that start out identical and checks what the comparison
 * reports. Each test builds its own fixture, alters some effects, intercepts or presence flags,
 * and then calls compare, which passes everything to compare_effects. The expected results come
 * from the alterations themselves or from a plain recomputation. Changes have to be made before
 * compare is called, since the result reflects the arrays as they stand then.
 */
#include "compute/effect_changes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <set>
#include <vector>

namespace mbs {
namespace {

constexpr std::int64_t kLoci = 1000;
constexpr std::int64_t kTraits = 2;

struct Evaluations {
  Array2<double> now{kLoci, kTraits};
  Array1<double> intercept{kTraits};
  Array2<double> before{kLoci, kTraits};
  // Parentheses give 1000 flags set to true; braces would be read as a list of flags.
  std::vector<bool> in_before = std::vector<bool>(kLoci, true);
  Array1<double> before_intercept{kTraits};
  Array1<double> sd{kLoci};
  Evaluations() {
    std::mt19937_64 random(7);
    std::normal_distribution<double> effect(0.0, 0.1);
    for (std::int64_t i = 0; i < kLoci; ++i) {
      // SDs run from 0.3 to 0.599 and repeat every 300 loci, so none is zero.
      sd[i] = 0.3 + 0.001 * static_cast<double>(i % 300);
      for (std::int64_t t = 0; t < kTraits; ++t) now.at(i, t) = before.at(i, t) = effect(random);
    }
    intercept[0] = before_intercept[0] = 100.0;
    intercept[1] = before_intercept[1] = -3.0;
  }
  // The loci in beyond are those of the earlier evaluation that have no row in these arrays; they
  // should come back as only_before.
  EffectChanges compare(std::vector<std::int64_t> beyond = {}) const {
    return compare_effects(now, intercept, before, in_before, before_intercept, std::move(beyond), sd,
                           WindowShape{20, 0, true}, {});
  }
};

TEST(CompareEffects, TheSameEffectsAgreeWholly) {
  const Evaluations e;
  const EffectChanges changes = e.compare();
  EXPECT_TRUE(changes.only_now.empty());
  EXPECT_TRUE(changes.only_before.empty());
  ASSERT_EQ(changes.traits.size(), 2u);
  for (const TraitChanges& trait : changes.traits) {
    EXPECT_EQ(trait.n_compared, kLoci);
    EXPECT_NEAR(trait.correlation, 1.0, 1e-15);
    EXPECT_EQ(trait.slope, 1.0);
    EXPECT_EQ(trait.intercept_change, 0.0);
    EXPECT_TRUE(trait.moved.empty());
    EXPECT_EQ(trait.n_changed, 0);
    EXPECT_TRUE(trait.changed.empty());
  }
}

TEST(CompareEffects, ExactlyTheChangedLociAreNamed) {
  Evaluations e;
  // 1 % of the loci of trait 1 changed, and one by less than the file's last digit.
  std::set<std::int64_t> changed;
  // Ten loci, 5 to 905, move by 0.01 to 0.07: locus 105 by 0.01 (105 % 7 is 0), locus 405 by 0.07.
  for (std::int64_t i = 5; i < kLoci; i += 100) {
    e.now.at(i, 0) += 0.01 * static_cast<double>(1 + i % 7);
    changed.insert(i);
  }
  // Locus 3 is left out of the expected set, so counting it would give 11 changes instead of 10.
  e.now.at(3, 0) += 0.4e-8;
  e.intercept[0] += 0.25;
  const EffectChanges changes = e.compare();
  const TraitChanges& trait = changes.traits[0];
  EXPECT_EQ(trait.n_changed, 10);
  std::set<std::int64_t> named;
  for (const LocusChange& change : trait.changed) {
    named.insert(change.locus);
    EXPECT_EQ(change.now, e.now.at(change.locus, 0));
    EXPECT_EQ(change.before, e.before.at(change.locus, 0));
  }
  EXPECT_EQ(named, changed);
  for (std::size_t k = 1; k < trait.changed.size(); ++k) {
    // Largest change first; equal steps, as at loci 105 and 805, are why ties are allowed.
    EXPECT_GE(std::fabs(trait.changed[k - 1].now - trait.changed[k - 1].before),
              std::fabs(trait.changed[k].now - trait.changed[k].before));
  }
  EXPECT_EQ(trait.intercept_change, 0.25);
  EXPECT_LT(trait.correlation, 1.0);
  EXPECT_FALSE(trait.moved.empty());
  // The window that moved most holds a changed locus.
  bool holds_one = false;
  for (const std::int64_t i : changed) holds_one = holds_one || (trait.moved[0].first <= i && i <= trait.moved[0].last);
  EXPECT_TRUE(holds_one);
  // Trait 2 did not change.
  EXPECT_EQ(changes.traits[1].n_changed, 0);
  EXPECT_TRUE(changes.traits[1].moved.empty());
}

// Correlation and slope over the loci in both, against a plain computation.
TEST(CompareEffects, CorrelationAndSlopeOverTheLociInBoth) {
  Evaluations e;
  std::mt19937_64 random(11);
  std::normal_distribution<double> noise(0.0, 0.05);
  // With effect SD 0.1 and noise SD 0.05, the expected correlation is about 0.08 / sqrt(0.0064 +
  // 0.0025) = 0.85, inside the bounds checked below.
  for (std::int64_t i = 0; i < kLoci; ++i) e.now.at(i, 1) = 0.8 * e.before.at(i, 1) + noise(random);
  for (const std::int64_t i : {0, 17, 999}) {
    e.in_before[static_cast<std::size_t>(i)] = false;
    // The zeros are only placeholders: the flags must keep these loci out of the fit, leaving 997
    // compared.
    e.before.at(i, 0) = e.before.at(i, 1) = 0.0;
  }
  const EffectChanges changes = e.compare({1004, 1200});
  EXPECT_EQ(changes.only_now, (std::vector<std::int64_t>{0, 17, 999}));
  EXPECT_EQ(changes.only_before, (std::vector<std::int64_t>{1004, 1200}));
  double n = 0, sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
  for (std::int64_t i = 0; i < kLoci; ++i) {
    if (!e.in_before[static_cast<std::size_t>(i)]) continue;
    const double x = e.before.at(i, 1), y = e.now.at(i, 1);
    n += 1;
    sx += x;
    sy += y;
    sxx += x * x;
    syy += y * y;
    sxy += x * y;
  }
  // Sums of squares and products about the means, not divided by n, which cancels in both ratios.
  const double cov = sxy - sx * sy / n, vx = sxx - sx * sx / n, vy = syy - sy * sy / n;
  const TraitChanges& trait = changes.traits[1];
  EXPECT_EQ(trait.n_compared, kLoci - 3);
  EXPECT_NEAR(trait.correlation, cov / std::sqrt(vx * vy), 1e-12);
  EXPECT_NEAR(trait.slope, cov / vx, 1e-12);
  EXPECT_GT(trait.correlation, 0.5);
  EXPECT_LT(trait.correlation, 0.99);
  EXPECT_LE(trait.moved.size(), kMostMovedWindows);
  EXPECT_LE(trait.changed.size(), kMostChangedLoci);
  // The count covers all changed loci, even though the list of them is capped.
  EXPECT_GT(trait.n_changed, static_cast<std::int64_t>(kMostChangedLoci));
}

}  // namespace
}  // namespace mbs
