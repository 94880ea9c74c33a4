// Window sums without subtraction: a running sum that adds the entering locus and takes
// off the leaving one loses a small window's digits beside a large neighbour (and can go
// below zero). Instead each stretch of loci is cut into blocks, each the window of its
// first locus (`width` loci, or the loci within the span in base pairs); a window then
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

namespace {

// [stretch_start[k], stretch_start[k + 1]): the runs of loci no window crosses.
std::vector<std::int64_t> stretches(std::int64_t n, std::span<const std::int64_t> chromosome_starts) {
  std::vector<std::int64_t> stretch_start;
  for (std::int64_t s : chromosome_starts)
    if (s > 0 && s < n && (stretch_start.empty() || s > stretch_start.back())) stretch_start.push_back(s);
  stretch_start.insert(stretch_start.begin(), 0);
  stretch_start.push_back(n);
  return stretch_start;
}

// The sums of the windows whose last loci `last_of` gives per start locus. Within a
// stretch last_of never decreases and never passes the stretch's end, so the blocks made
// from the first locus on (each block the window of its first locus) leave every window
// within its own block and the next: its sum is the tail of its block from its start
// plus the head of the next block up to its end. The blocks themselves are the adjacent
// windows.
void sum_windows(const LocusVariance& loci, const std::vector<std::int64_t>& stretch_start,
                 const std::vector<std::int64_t>& last_of, VarianceWindows& windows) {
  const std::int64_t n = loci.variance.rows();
  const std::int64_t n_traits = loci.variance.cols();
  // block_end[i]: one past the last locus of locus i's block.
  std::vector<std::int64_t> block_end(static_cast<std::size_t>(n));
  windows.first.clear();
  windows.last.clear();
  for (std::size_t k = 0; k + 1 < stretch_start.size(); ++k) {
    for (std::int64_t b = stretch_start[k]; b < stretch_start[k + 1];) {
      const std::int64_t e = last_of[static_cast<std::size_t>(b)] + 1;
      for (std::int64_t i = b; i < e; ++i) block_end[static_cast<std::size_t>(i)] = e;
      if (windows.adjacent) {
        windows.first.push_back(b);
        windows.last.push_back(e - 1);
      }
      b = e;
    }
  }
  if (!windows.adjacent) {
    windows.first.resize(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i) windows.first[static_cast<std::size_t>(i)] = i;
    windows.last = last_of;
  }
  const auto n_windows = static_cast<std::int64_t>(windows.first.size());
  windows.variance = Array2<double>(n_windows, n_traits);
  windows.percent = Array2<double>(n_windows, n_traits);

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
    for (std::int64_t w = 0; w < n_windows; ++w) {
      const std::size_t u = static_cast<std::size_t>(windows.first[static_cast<std::size_t>(w)]);
      const std::int64_t last = windows.last[static_cast<std::size_t>(w)];
      // A window ends in its own block only where the block ends (a cut window included).
      sum[w] = tail[u] + (last >= block_end[u] ? head[static_cast<std::size_t>(last)] : 0.0);
      percent[w] = total == 0.0 ? 0.0 : 100.0 * sum[w] / total;
    }
  }
}

// Per start locus the last locus of its window of `width` loci, cut at its stretch's end.
std::vector<std::int64_t> last_of_locus_windows(std::int64_t n, std::int64_t width,
                                                const std::vector<std::int64_t>& stretch_start) {
  std::vector<std::int64_t> last(static_cast<std::size_t>(n));
  for (std::size_t k = 0; k + 1 < stretch_start.size(); ++k) {
    const std::int64_t end = stretch_start[k + 1];
    for (std::int64_t i = stretch_start[k]; i < end; ++i)
      last[static_cast<std::size_t>(i)] = std::min(width, end - i) + i - 1;
  }
  return last;
}

// Per start locus the last locus of its stretch less than span_bp past its position: two
// pointers, since both move forward within a stretch of ascending positions.
std::vector<std::int64_t> last_of_base_pair_windows(std::span<const MapLocus> map, std::int64_t span_bp,
                                                    const std::vector<std::int64_t>& stretch_start) {
  std::vector<std::int64_t> last(map.size());
  for (std::size_t k = 0; k + 1 < stretch_start.size(); ++k) {
    const std::int64_t end = stretch_start[k + 1];
    std::int64_t j = stretch_start[k];
    for (std::int64_t i = stretch_start[k]; i < end; ++i) {
      const std::int64_t from = map[static_cast<std::size_t>(i)].position;
      j = std::max(j, i);
      while (j + 1 < end && map[static_cast<std::size_t>(j + 1)].position - from < span_bp) ++j;
      last[static_cast<std::size_t>(i)] = j;
    }
  }
  return last;
}

}  // namespace

VarianceWindows moving_windows(const LocusVariance& loci, std::int64_t width,
                               std::span<const std::int64_t> chromosome_starts) {
  if (width < 1) throw std::invalid_argument("moving_windows: a window holds at least one locus");
  const std::int64_t n = loci.variance.rows();
  VarianceWindows windows;
  windows.width = width;
  windows.by_chromosome = !chromosome_starts.empty();
  const std::vector<std::int64_t> stretch_start = stretches(n, chromosome_starts);
  sum_windows(loci, stretch_start, last_of_locus_windows(n, width, stretch_start), windows);
  return windows;
}

std::int64_t first_position_out_of_order(std::span<const MapLocus> map) {
  for (std::size_t i = 1; i < map.size(); ++i)
    if (map[i].chromosome == map[i - 1].chromosome && map[i].position < map[i - 1].position)
      return static_cast<std::int64_t>(i);
  return -1;
}

VarianceWindows variance_windows(const LocusVariance& loci, const WindowShape& shape, std::span<const MapLocus> map) {
  const std::int64_t n = loci.variance.rows();
  if (!map.empty() && static_cast<std::int64_t>(map.size()) != n)
    throw std::invalid_argument("variance_windows: one map entry per locus is needed");
  if (shape.span_bp < 0 || (shape.span_bp == 0 && shape.loci < 1))
    throw std::invalid_argument("variance_windows: a window holds at least one locus or base pair");
  if (shape.span_bp > 0 && (map.empty() || first_position_out_of_order(map) >= 0))
    throw std::invalid_argument("variance_windows: base-pair windows need a map in position order");
  VarianceWindows windows;
  windows.width = shape.loci;
  windows.span_bp = shape.span_bp;
  windows.adjacent = shape.adjacent;
  windows.by_chromosome = !map.empty();
  const std::vector<std::int64_t> stretch_start = stretches(n, chromosome_starts(map));
  sum_windows(loci, stretch_start,
              shape.span_bp > 0 ? last_of_base_pair_windows(map, shape.span_bp, stretch_start)
                                : last_of_locus_windows(n, shape.loci, stretch_start),
              windows);
  return windows;
}

}  // namespace mbs
