#pragma once
// The validation plots of --plots, one SVG file per trait in the directory plots/:
//   plots/GEBV-vs-DGV-trait<t>.svg   initial DGV against recomputed breeding value per
//                                    animal, the least-squares line, y = x, and the
//                                    figures of the validation report.
// The files are self-contained (no scripts, fonts or links) and small whatever the data:
// the animals are counted per small cell.
#include <cstdint>
#include <string>

#include "core/arrays.h"

namespace mbs {

// One file per trait. recomputed: the recomputed breeding values, n_traits x n_animals
// (a column per animal); dgv: the initial DGVs, n_animals x n_traits, with their per-trait
// mean taken off, dgv_mean that mean (the plot shows the DGVs as read, mean added back).
// The caller pairs each animal with its own DGV by ID, as the validation report does:
// column a of recomputed and row a of dgv are one animal; the first dgv.rows() are drawn.
void write_validation_plots(const Array2<double>& recomputed, const Array2<double>& dgv, const Array1<double>& dgv_mean);

// The SVG text of one trait's plot, for the writer above and for tests: n animals, the
// recomputed values recomputed[0], recomputed[stride], ..., the centred DGVs dgv[0..n).
std::string validation_plot_svg(const double* recomputed, std::int64_t stride, const double* dgv, std::int64_t n,
                                double dgv_mean, std::int64_t trait);

}  // namespace mbs
