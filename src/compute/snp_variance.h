#pragma once
// Where the genome carries a trait's variance: per locus the variance of its contribution
// to the breeding value, and the same summed over moving windows of adjacent loci.
//
// A locus contributes code x effect to the breeding value, so with genotype codes of SD s
// its contribution has variance s^2 x effect^2. Covariance between loci (linkage
// disequilibrium) is ignored: the per-locus figures add up to the trait's sum, not to
// the variance of the breeding values.
#include <cstdint>
#include <span>
#include <vector>

#include "core/arrays.h"
#include "core/genome_map.h"

namespace mbs {

struct LocusVariance {
  Array2<double> variance;    // n_snps x n_traits, column-major: SD^2 x effect^2 (0 where SD is 0)
  Array2<double> percent;     // n_snps x n_traits: 100 x variance / the trait's total (0 when that is 0)
  std::vector<double> total;  // per trait, the variance summed over all loci
};

// effects: n_snps x n_traits; sd: n_snps (the SD column of genotype_statistics.txt).
LocusVariance locus_variance(const Array2<double>& effects, const Array1<double>& sd);

// Moving windows, one per start locus: window w starts at locus w and holds `width`
// adjacent loci, or fewer where its chromosome (or the genome) ends first. So the last
// width - 1 windows of a chromosome are cut at its last locus, and a chromosome shorter
// than `width` has only cut windows, the first of them covering it whole.
struct VarianceWindows {
  std::int64_t width = 0;           // loci per window asked for (when span_bp is 0)
  std::int64_t span_bp = 0;         // base pairs per window asked for, or 0: windows of `width` loci
  bool adjacent = false;            // windows side by side, each locus in one; otherwise one per start locus
  bool by_chromosome = false;       // windows stop where a chromosome ends (a map was given)
  std::vector<std::int64_t> first;  // per window, its first locus (w itself for one window per start locus)
  std::vector<std::int64_t> last;   // per window, its last locus, inclusive
  Array2<double> variance;         // n_windows x n_traits: the loci's variance summed
  Array2<double> percent;          // n_windows x n_traits: 100 x that / the trait's total (0 when that is 0)
};

// chromosome_starts: the first locus of each chromosome (core/genome_map.h); empty when
// there is no map, making the genome one stretch. width: 1 or more.
VarianceWindows moving_windows(const LocusVariance& loci, std::int64_t width,
                               std::span<const std::int64_t> chromosome_starts);

// The shape of the windows, as the command line asks for it.
struct WindowShape {
  std::int64_t loci = 20;    // loci per window (1 or more), when span_bp is 0
  std::int64_t span_bp = 0;  // or base pairs per window: a window holds the loci of its chromosome
                             // from its first locus's position up to, not including, that plus span_bp
  bool adjacent = false;     // windows side by side: each chromosome (or the genome) is cut from its first
                             // locus into windows of that shape, every locus in one window; otherwise one
                             // window starts at every locus, as for moving_windows
};

// Windows of any shape, never across a chromosome and never padded past its last locus.
// map: one entry per locus, or empty (the genome is then one stretch; span_bp needs a
// map). With span_bp the positions must not decrease within a chromosome
// (first_position_out_of_order).
VarianceWindows variance_windows(const LocusVariance& loci, const WindowShape& shape, std::span<const MapLocus> map);

// The first locus (0-based) whose base-pair position is below the locus before it on the
// same chromosome; -1 when positions never decrease within a chromosome.
std::int64_t first_position_out_of_order(std::span<const MapLocus> map);

}  // namespace mbs
