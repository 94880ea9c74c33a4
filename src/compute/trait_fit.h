#pragma once
// How well recomputed breeding values reproduce the initial DGVs of one trait, as the
// validation report prints it and the validation plot draws it.
#include <cstdint>

namespace mbs {

struct TraitFit {
  double correlation;  // of the recomputed values with the initial DGVs
  double slope;        // of the regression of the initial DGVs on the recomputed values
  double intercept;    // mean initial DGV minus mean recomputed value
};

// x: n recomputed values, x[0], x[x_stride], ... (the breeding values are held animal by
// animal, a trait's values n_traits apart); y: n centred initial DGVs; dgv_mean: the mean
// taken off the initial DGVs. Fewer than two values, or no spread, give non-finite figures.
TraitFit fit_trait(const double* x, std::int64_t x_stride, const double* y, std::int64_t n, double dgv_mean);

}  // namespace mbs
