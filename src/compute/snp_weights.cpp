// nonlinear_a works with exponents: C^(|u| / sd - 2) overflows for an outlying effect and
// a large C, while the scaling makes any common factor irrelevant. So each weight is
// computed as C to the power of its exponent less the trait's largest exponent (1 for the
// largest effect, smaller for the others), and the scaling sets the level.
#include "compute/snp_weights.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

namespace mbs {

std::int64_t first_mean_outside_codes(const Array1<double>& mean) {
  for (std::int64_t i = 0; i < mean.size(); ++i)
    if (!(mean[i] >= 0.0 && mean[i] <= 2.0)) return i;
  return -1;
}

Array2<double> snp_weights(const Array2<double>& effects, const Array1<double>& mean, WeightMethod method, double c) {
  const std::int64_t n = effects.rows();
  const std::int64_t n_traits = effects.cols();
  if (mean.size() != n) throw std::invalid_argument("snp_weights: one mean per locus is needed");
  if (method == WeightMethod::none) throw std::invalid_argument("snp_weights: no method");
  if (!(c > 0.0) || !std::isfinite(c)) throw std::invalid_argument("snp_weights: C must be a positive number");
  if (first_mean_outside_codes(mean) >= 0) throw std::invalid_argument("snp_weights: a mean outside 0 to 2");

  std::vector<double> two_pq(static_cast<std::size_t>(n));
  double sum_two_pq = 0.0;
  for (std::int64_t i = 0; i < n; ++i) {
    const double p = mean[i] / 2.0;
    two_pq[static_cast<std::size_t>(i)] = 2.0 * p * (1.0 - p);
    sum_two_pq += two_pq[static_cast<std::size_t>(i)];
  }

  Array2<double> weights(n, n_traits);
  for (std::int64_t t = 0; t < n_traits; ++t) {
    const double* u = effects.column(t);
    double* w = weights.column(t);
    if (method == WeightMethod::u2pq) {
      for (std::int64_t i = 0; i < n; ++i) w[i] = u[i] * u[i] * two_pq[static_cast<std::size_t>(i)];
    } else if (method == WeightMethod::u2) {
      for (std::int64_t i = 0; i < n; ++i) w[i] = u[i] * u[i];
    } else {
      double sum = 0.0;
      for (std::int64_t i = 0; i < n; ++i) sum += u[i];
      const double average = n > 0 ? sum / static_cast<double>(n) : 0.0;
      double squares = 0.0;
      for (std::int64_t i = 0; i < n; ++i) squares += (u[i] - average) * (u[i] - average);
      const double sd = n > 0 ? std::sqrt(squares / static_cast<double>(n)) : 0.0;
      // Equal effects have no SD: every locus weighs the same.
      double largest = 0.0;
      for (std::int64_t i = 0; i < n; ++i) largest = std::max(largest, std::fabs(u[i]));
      const double log_c = std::log(c);
      for (std::int64_t i = 0; i < n; ++i)
        w[i] = sd > 0.0 ? std::exp((std::fabs(u[i]) - largest) / sd * log_c) : 1.0;
    }
    double weighted = 0.0;
    for (std::int64_t i = 0; i < n; ++i) weighted += w[i] * two_pq[static_cast<std::size_t>(i)];
    if (weighted > 0.0 && std::isfinite(weighted)) {
      const double scale = sum_two_pq / weighted;
      for (std::int64_t i = 0; i < n; ++i) w[i] *= scale;
    } else {
      std::fill(w, w + n, 1.0);
    }
  }
  return weights;
}

}  // namespace mbs
