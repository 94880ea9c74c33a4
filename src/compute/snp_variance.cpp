// Window sums without subtraction: a running sum that adds the entering locus and takes
// off the leaving one loses a small window's digits beside a large neighbour (and can go
// below zero). Instead each stretch of loci is cut into blocks of `width`; a window then
// spans at most two neighbouring blocks, and its sum is the tail of the first block from
// its start plus the head of the next up to its end. Both are plain sums of non-negative
// terms, built in two passes, so the cost stays linear whatever the width.
#include "compute/snp_variance.h"

#include <algorithm>
#include <stdexcept>

namespace mbs {

LocusVariance locus_variance(const Array2<double>& effects, const Array1<double>& sd) {
  const std::int64_t n_snps = effects.rows();
  const std::int64_t n_traits = effects.cols();
  if (sd.size() != n_snps) throw std::invalid_argument("locus_variance: one SD per locus is needed");
  LocusVariance result{Array2<double>(n_snps, n_traits), Array2<double>(n_snps, n_traits),
                       std::vector<double>(static_cast<std::size_t>(n_traits), 0.0)};
  for (std::int64_t t = 0; t < n_traits; ++t) {
    const double* effect = effects.column(t);
    double* variance = result.variance.column(t);
    double total = 0.0;
    for (std::int64_t i = 0; i < n_snps; ++i) {
      // A monomorphic locus explains nothing, whatever effect it was given.
      variance[i] = sd[i] == 0.0 ? 0.0 : sd[i] * sd[i] * effect[i] * effect[i];
      total += variance[i];
    }
    result.total[static_cast<std::size_t>(t)] = total;
    double* percent = result.percent.column(t);
    for (std::int64_t i = 0; i < n_snps; ++i) percent[i] = total == 0.0 ? 0.0 : 100.0 * variance[i] / total;
  }
  return result;
}

VarianceWindows moving_windows(const LocusVariance& loci, std::int64_t width,
                               std::span<const std::int64_t> chromosome_starts) {
  if (width < 1) throw std::invalid_argument("moving_windows: a window holds at least one locus");
  const std::int64_t n = loci.variance.rows();
  const std::int64_t n_traits = loci.variance.cols();
  VarianceWindows windows{width, !chromosome_starts.empty(), std::vector<std::int64_t>(static_cast<std::size_t>(n)), Array2<double>(n, n_traits),
                          Array2<double>(n, n_traits)};

  // The stretches: [stretch_start[k], stretch_start[k + 1]).
  std::vector<std::int64_t> stretch_start;
  for (std::int64_t s : chromosome_starts)
    if (s > 0 && s < n && (stretch_start.empty() || s > stretch_start.back())) stretch_start.push_back(s);
  stretch_start.insert(stretch_start.begin(), 0);
  stretch_start.push_back(n);

  // block_end[i]: one past the last locus of locus i's block; window_end[i]: one past its
  // window's last locus.
  std::vector<std::int64_t> block_end(static_cast<std::size_t>(n));
  for (std::size_t k = 0; k + 1 < stretch_start.size(); ++k) {
    const std::int64_t end = stretch_start[k + 1];
    for (std::int64_t b = stretch_start[k]; b < end; b += width) {
      const std::int64_t e = std::min(b + width, end);
      for (std::int64_t i = b; i < e; ++i) {
        block_end[static_cast<std::size_t>(i)] = e;
        windows.last[static_cast<std::size_t>(i)] = std::min(i + width, end) - 1;
      }
    }
  }

  std::vector<double> tail(static_cast<std::size_t>(n));  // sum from i to the end of i's block
  std::vector<double> head(static_cast<std::size_t>(n));  // sum from the start of i's block to i
  for (std::int64_t t = 0; t < n_traits; ++t) {
    const double* v = loci.variance.column(t);
    for (std::int64_t i = n - 1; i >= 0; --i) {
      const std::size_t u = static_cast<std::size_t>(i);
      tail[u] = v[i] + (i + 1 < block_end[u] ? tail[u + 1] : 0.0);
    }
    for (std::int64_t i = 0; i < n; ++i) {
      const std::size_t u = static_cast<std::size_t>(i);
      const bool block_start = i == 0 || block_end[u - 1] != block_end[u];
      head[u] = v[i] + (block_start ? 0.0 : head[u - 1]);
    }
    const double total = loci.total[static_cast<std::size_t>(t)];
    double* sum = windows.variance.column(t);
    double* percent = windows.percent.column(t);
    for (std::int64_t w = 0; w < n; ++w) {
      const std::size_t u = static_cast<std::size_t>(w);
      const std::int64_t last = windows.last[u];
      // A window ends in its own block only where the block ends (a cut window included).
      sum[w] = tail[u] + (last >= block_end[u] ? head[static_cast<std::size_t>(last)] : 0.0);
      percent[w] = total == 0.0 ? 0.0 : 100.0 * sum[w] / total;
    }
  }
  return windows;
}

}  // namespace mbs
