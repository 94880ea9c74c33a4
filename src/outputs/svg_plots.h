#pragma once
// The plots of --plots, one SVG file per trait in the directory plots/ (made when missing):
//   plots/SNP-variance-trait<t>.svg  percent of the trait's variance per locus (points)
//                                    and per window of adjacent loci (curve), the top
//                                    windows numbered and listed under the plot;
//   plots/GEBV-vs-DGV-trait<t>.svg   initial DGV against recomputed breeding value per
//                                    animal, the least-squares line, y = x, and the
//                                    figures of the validation report.
// The files are self-contained (no scripts, fonts or links) and small whatever the data:
// points are binned per pixel column (variance) or per small cell (validation), keeping
// each column's extremes so that no peak is lost.
#include <cstdint>
#include <span>
#include <string>

#include "compute/snp_variance.h"
#include "core/arrays.h"
#include "core/genome_map.h"

namespace mbs {

// One file per trait. map: one entry per locus, or empty when no map was given (the x
// axis is then the locus number).
void write_variance_plots(const LocusVariance& loci, const VarianceWindows& windows, std::span<const MapLocus> map);

// One file per trait. recomputed: the recomputed breeding values; dgv: the initial DGVs
// with their per-trait mean taken off, dgv_mean that mean (the plot shows the DGVs as
// read, mean added back). Rows are paired by position, as in the validation report; the
// first dgv.rows() rows of recomputed are used.
void write_validation_plots(const Array2<double>& recomputed, const Array2<double>& dgv, const Array1<double>& dgv_mean);

// The SVG texts, for the writers above and for tests.
std::string variance_plot_svg(const LocusVariance& loci, const VarianceWindows& windows,
                              std::span<const MapLocus> map, std::int64_t trait);
std::string validation_plot_svg(const double* recomputed, const double* dgv, std::int64_t n, double dgv_mean,
                                std::int64_t trait);

}  // namespace mbs
