#pragma once
// The variance plots of --plots, one SVG file per trait in the directory plots/:
//   plots/SNP-variance-trait<t>.svg  percent of the trait's variance per locus (points)
//                                    and per window of adjacent loci (curve), the top
//                                    windows numbered and listed under the plot, and
//                                    with --regions the candidate regions shaded.
// The files are self-contained (no scripts, fonts or links) and small whatever the data:
// points are binned per pixel column, keeping each column's extremes so that no peak is
// lost.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "compute/snp_regions.h"
#include "compute/snp_variance.h"
#include "core/genome_map.h"

namespace mbs {

// One file per trait. windows: of any shape (compute/snp_variance.h); map: one entry per
// locus, or empty when no map was given (the x axis is then the locus number); regions:
// the candidate regions of every trait (compute/snp_regions.h), or none; kept: when
// given, receives each trait's SVG as written (for the page of --report).
void write_variance_plots(const LocusVariance& loci, const VarianceWindows& windows, std::span<const MapLocus> map,
                          std::span<const CandidateRegion> regions = {}, std::vector<std::string>* kept = nullptr);

// The SVG text of one trait's plot, for the writer above and for tests.
std::string variance_plot_svg(const LocusVariance& loci, const VarianceWindows& windows,
                              std::span<const MapLocus> map, std::int64_t trait,
                              std::span<const CandidateRegion> regions = {});

}  // namespace mbs
