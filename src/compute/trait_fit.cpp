/*
 * One pass gathers five sums, which then give the sample covariance and variances (divisor n - 1)
 * behind all three figures.
 */
#include "compute/trait_fit.h"

#include <cmath>

namespace mbs {

TraitFit fit_trait(const double* x, std::int64_t x_stride, const double* y, std::int64_t n, double dgv_mean) {
  double sx = 0.0, sy = 0.0, sxx = 0.0, syy = 0.0, sxy = 0.0;
  for (std::int64_t i = 0; i < n; ++i) {
    const double xi = x[i * x_stride];
    sx += xi;
    sy += y[i];
    sxx += xi * xi;
    syy += y[i] * y[i];
    sxy += xi * y[i];
  }
  const double count = static_cast<double>(n);
  const double degrees = static_cast<double>(n - 1);
  const double cov = (sxy - sx * sy / count) / degrees;
  const double var_x = (sxx - sx * sx / count) / degrees;
  const double var_y = (syy - sy * sy / count) / degrees;
  // y arrives centred, so sy / count would be about 0; the initial mean has to come in as
  // dgv_mean.
  return {cov / std::sqrt(var_x * var_y), cov / var_x, dgv_mean - sx / count};
}

}  // namespace mbs
