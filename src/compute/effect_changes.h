#pragma once
// This evaluation's SNP effects beside an earlier one's (--previous): per trait how the
// effects agree, how the intercept moved, which windows' share of the variance moved
// most and which loci changed most; and the loci only one of them has.
#include <cstdint>
#include <span>
#include <vector>

#include "compute/snp_variance.h"
#include "core/arrays.h"
#include "core/genome_map.h"

namespace mbs {

// Windows and loci listed per trait at most.
inline constexpr std::size_t kMostMovedWindows = 10;
inline constexpr std::size_t kMostChangedLoci = 100;

// An effect changed when it moved by more than half the last digit SNP-effects.txt prints
// (F16.8): below that, the two files could hold the same number.
inline constexpr double kEffectChange = 0.5e-8;

struct WindowMove {
  std::int64_t window;  // in the windows' order
  std::int64_t first;   // its first locus, 0-based
  std::int64_t last;    // its last locus, inclusive
  double before;        // percent of the trait's variance under the earlier effects
  double now;
};

struct LocusChange {
  std::int64_t locus;  // 0-based
  double before;
  double now;
};

struct TraitChanges {
  std::int64_t n_compared = 0;     // loci with an effect in both
  double correlation = 0.0;        // of the effects, over those loci (NaN without spread)
  double slope = 0.0;              // of the regression of this evaluation's effects on the earlier ones
  double intercept_change = 0.0;   // this intercept minus the earlier one
  std::vector<WindowMove> moved;   // at most kMostMovedWindows, the largest move first; none that did not move
  std::int64_t n_changed = 0;      // loci whose effect changed
  std::vector<LocusChange> changed;  // at most kMostChangedLoci of them, the largest change first
  double young_correlation = 0.0;  // of the genotype file's animals' breeding values under both sets of effects
};

struct EffectChanges {
  std::vector<std::int64_t> only_now;     // 0-based loci the earlier file does not list
  std::vector<std::int64_t> only_before;  // 0-based loci of the earlier file that none of this evaluation's matches
  std::vector<TraitChanges> traits;
  std::int64_t young_animals = -1;  // animals of the genotype file scored under both, or -1: no genotype file
};

// The correlation of the breeding values under both sets of effects, per trait, into
// changes: values holds n_animals x 2 n_traits, animal by animal this evaluation's values,
// then the earlier effects' (NaN without spread).
void add_young_correlations(EffectChanges& changes, const double* values, std::int64_t n_animals);

// now, intercept: this evaluation's (n_snps x n_traits, n_traits); before: the earlier
// effects placed on this evaluation's loci (n_snps x n_traits, 0 where in_before is
// false); before_intercept: n_traits; beyond: earlier loci past n_snps (0-based). sd: the
// loci's SD, for the variance shares; shape and map: the windows, as --plots draws them.
EffectChanges compare_effects(const Array2<double>& now, const Array1<double>& intercept, const Array2<double>& before,
                              const std::vector<bool>& in_before, const Array1<double>& before_intercept,
                              std::vector<std::int64_t> beyond, const Array1<double>& sd, const WindowShape& shape,
                              std::span<const MapLocus> map);

}  // namespace mbs
