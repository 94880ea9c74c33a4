#pragma once
// Candidate regions: per trait, the windows that reach a share of the trait's variance,
// merged where they overlap or lie within a gap of each other on one chromosome. A
// region's share is that of its loci (each counted once), its lead locus the one of
// largest variance.
#include <cstdint>
#include <span>
#include <vector>

#include "compute/snp_variance.h"
#include "core/genome_map.h"

namespace mbs {

struct CandidateRegion {
  std::int64_t trait;    // 0-based
  std::int64_t first;    // first locus, 0-based
  std::int64_t last;     // last locus, inclusive
  std::int64_t lead;     // the locus of largest variance in it (the first of equals)
  double percent;        // 100 x the variance of its loci / the trait's sum over all loci
};

struct RegionRule {
  double threshold_percent = 1.0;  // a window reaching this percent of its trait's variance is taken, more than 0
  std::int64_t gap = -1;           // windows at most this far apart are merged: loci between them, or with
                                   // base-pair windows base pairs from one's last locus to the next's first;
                                   // -1: one window (its loci, or its span in base pairs)
};

// Per trait in trait order, the regions in locus order. windows: from variance_windows
// on the same loci; map: one entry per locus, or empty (one stretch, and no base-pair
// windows).
std::vector<CandidateRegion> candidate_regions(const LocusVariance& loci, const VarianceWindows& windows,
                                               const RegionRule& rule, std::span<const MapLocus> map);

}  // namespace mbs
