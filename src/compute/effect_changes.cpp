/*
 * Compares two sets of SNP effects trait by trait, then their breeding values. compare_effects
 * builds one TraitChanges per trait from loci present in both sets and from window variance
 * shares. add_young_correlations later fills in one more field of those entries, so it needs the
 * result of compare_effects first.
 */
#include "compute/effect_changes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace mbs {

EffectChanges compare_effects(const Array2<double>& now, const Array1<double>& intercept, const Array2<double>& before,
                              const std::vector<bool>& in_before, const Array1<double>& before_intercept,
                              std::vector<std::int64_t> beyond, const Array1<double>& sd, const WindowShape& shape,
                              std::span<const MapLocus> map) {
  const std::int64_t n_snps = now.rows();
  const std::int64_t n_traits = now.cols();
  EffectChanges changes;
  for (std::int64_t i = 0; i < n_snps; ++i)
    if (!in_before[static_cast<std::size_t>(i)]) changes.only_now.push_back(i);
  changes.only_before = std::move(beyond);

  // Both sets of effects on this evaluation's loci and windows; a locus the earlier file
  // does not list carries no variance there.
  const LocusVariance variance_now = locus_variance(now, sd);
  const LocusVariance variance_before = locus_variance(before, sd);
  // Both calls take the same shape and map, because the loop below pairs windows by index and
  // takes their bounds from windows_now.
  const VarianceWindows windows_now = variance_windows(variance_now, shape, map);
  const VarianceWindows windows_before = variance_windows(variance_before, shape, map);
  const auto n_windows = static_cast<std::int64_t>(windows_now.first.size());

  for (std::int64_t t = 0; t < n_traits; ++t) {
    TraitChanges trait;
    trait.intercept_change = intercept[t] - before_intercept[t];
    // Two passes over the loci in both: the means, then the sums of products about them.
    double sum_now = 0.0, sum_before = 0.0;
    for (std::int64_t i = 0; i < n_snps; ++i) {
      if (!in_before[static_cast<std::size_t>(i)]) continue;
      ++trait.n_compared;
      sum_now += now.at(i, t);
      sum_before += before.at(i, t);
    }
    // With no locus in common the means are NaN, but the second pass then adds nothing, so the
    // sums stay zero and correlation and slope come out as NaN.
    const double n = static_cast<double>(trait.n_compared);
    const double mean_now = sum_now / n, mean_before = sum_before / n;
    double sxx = 0.0, syy = 0.0, sxy = 0.0;
    for (std::int64_t i = 0; i < n_snps; ++i) {
      if (!in_before[static_cast<std::size_t>(i)]) continue;
      // x is the earlier effect and y the present one, so the slope predicts present from earlier.
      // Earlier 1, 2, 3 and present 2, 4, 6 give sxx 2, syy 8, sxy 4: correlation 1, slope 2.
      const double x = before.at(i, t) - mean_before, y = now.at(i, t) - mean_now;
      sxx += x * x;
      syy += y * y;
      sxy += x * y;
      if (std::fabs(now.at(i, t) - before.at(i, t)) > kEffectChange) {
        // Counted before the list is cut, so n_changed can exceed the number of loci listed.
        ++trait.n_changed;
        trait.changed.push_back({i, before.at(i, t), now.at(i, t)});
      }
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    trait.correlation = sxx > 0.0 && syy > 0.0 ? sxy / std::sqrt(sxx * syy) : nan;
    trait.slope = sxx > 0.0 ? sxy / sxx : nan;
    const auto by_change = [](const LocusChange& a, const LocusChange& b) {
      return std::fabs(a.now - a.before) > std::fabs(b.now - b.before);
    };
    // Ranks by absolute change; the stable sort leaves equal changes in locus order, so the cut
    // below is reproducible.
    std::stable_sort(trait.changed.begin(), trait.changed.end(), by_change);
    if (trait.changed.size() > kMostChangedLoci) trait.changed.resize(kMostChangedLoci);

    for (std::int64_t w = 0; w < n_windows; ++w) {
      const double a = windows_before.percent.at(w, t), b = windows_now.percent.at(w, t);
      // An exact comparison: any difference in share counts as a move, with no tolerance like
      // kEffectChange.
      if (a != b) trait.moved.push_back({w, windows_now.first[static_cast<std::size_t>(w)],
                                         windows_now.last[static_cast<std::size_t>(w)], a, b});
    }
    std::stable_sort(trait.moved.begin(), trait.moved.end(), [](const WindowMove& a, const WindowMove& b) {
      return std::fabs(a.now - a.before) > std::fabs(b.now - b.before);
    });
    if (trait.moved.size() > kMostMovedWindows) trait.moved.resize(kMostMovedWindows);
    changes.traits.push_back(std::move(trait));
  }
  return changes;
}

void add_young_correlations(EffectChanges& changes, const double* values, std::int64_t n_animals) {
  const auto n_traits = static_cast<std::int64_t>(changes.traits.size());
  // Each animal takes 2 * n_traits values. With two traits the stride is 4: animal 1 has its
  // present values at 4 and 5 and its earlier ones at 6 and 7.
  const std::int64_t stride = 2 * n_traits;
  changes.young_animals = n_animals;
  for (std::int64_t t = 0; t < n_traits; ++t) {
    double sum_now = 0.0, sum_before = 0.0;
    for (std::int64_t a = 0; a < n_animals; ++a) {
      sum_now += values[a * stride + t];
      sum_before += values[a * stride + n_traits + t];
    }
    const double mean_now = sum_now / static_cast<double>(n_animals);
    const double mean_before = sum_before / static_cast<double>(n_animals);
    double sxx = 0.0, syy = 0.0, sxy = 0.0;
    for (std::int64_t a = 0; a < n_animals; ++a) {
      const double x = values[a * stride + n_traits + t] - mean_before, y = values[a * stride + t] - mean_now;
      sxx += x * x;
      syy += y * y;
      sxy += x * y;
    }
    // Without animals, or when either set gives every animal the same value, a sum of squares is
    // zero and NaN is stored instead of dividing by it.
    changes.traits[static_cast<std::size_t>(t)].young_correlation =
        sxx > 0.0 && syy > 0.0 ? sxy / std::sqrt(sxx * syy) : std::numeric_limits<double>::quiet_NaN();
  }
}

}  // namespace mbs
