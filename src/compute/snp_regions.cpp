// One pass over the windows per trait: windows come in order of their first locus, so a
// region grows while the next taken window starts within the gap of its last locus.
#include "compute/snp_regions.h"

#include <algorithm>
#include <stdexcept>

namespace mbs {
namespace {

// The region's share and lead locus, from its loci.
CandidateRegion finish_region(const LocusVariance& loci, std::int64_t trait, std::int64_t first, std::int64_t last) {
  const double* v = loci.variance.column(trait);
  CandidateRegion region{trait, first, last, first, 0.0};
  double sum = 0.0;
  for (std::int64_t i = first; i <= last; ++i) {
    sum += v[i];
    if (v[i] > v[region.lead]) region.lead = i;
  }
  const double total = loci.total[static_cast<std::size_t>(trait)];
  region.percent = total == 0.0 ? 0.0 : 100.0 * sum / total;
  return region;
}

}  // namespace

std::vector<CandidateRegion> candidate_regions(const LocusVariance& loci, const VarianceWindows& windows,
                                               const RegionRule& rule, std::span<const MapLocus> map) {
  const std::int64_t n = loci.variance.rows();
  const std::int64_t n_traits = loci.variance.cols();
  const auto n_windows = static_cast<std::int64_t>(windows.first.size());
  if (windows.variance.cols() != n_traits || windows.percent.rows() != n_windows ||
      static_cast<std::int64_t>(windows.last.size()) != n_windows || (!map.empty() && static_cast<std::int64_t>(map.size()) != n))
    throw std::invalid_argument("candidate_regions: loci, windows and map do not match");
  const bool in_bp = windows.span_bp > 0;
  if (in_bp && map.empty()) throw std::invalid_argument("candidate_regions: base-pair windows need the map");
  if (!(rule.threshold_percent > 0.0)) throw std::invalid_argument("candidate_regions: the threshold must be above 0");
  const std::int64_t gap = rule.gap >= 0 ? rule.gap : in_bp ? windows.span_bp : windows.width;

  // chromosome[i]: the run of locus i, so that no region crosses from one to the next.
  std::vector<std::int32_t> chromosome(static_cast<std::size_t>(n), 0);
  for (std::size_t i = 1; i < map.size(); ++i)
    chromosome[i] = chromosome[i - 1] + (map[i].chromosome != map[i - 1].chromosome ? 1 : 0);
  // Within the gap: the next window starts no further than `gap` past the region's end.
  const auto within_gap = [&](std::int64_t region_last, std::int64_t next_first) {
    if (chromosome[static_cast<std::size_t>(region_last)] != chromosome[static_cast<std::size_t>(next_first)]) return false;
    if (next_first <= region_last) return true;  // they overlap
    if (in_bp)
      return map[static_cast<std::size_t>(next_first)].position - map[static_cast<std::size_t>(region_last)].position <= gap;
    return next_first - region_last - 1 <= gap;
  };

  std::vector<CandidateRegion> regions;
  for (std::int64_t t = 0; t < n_traits; ++t) {
    const double* percent = windows.percent.column(t);
    std::int64_t first = -1, last = -1;  // the region being grown, none while first < 0
    for (std::int64_t w = 0; w < n_windows; ++w) {
      if (!(percent[w] >= rule.threshold_percent)) continue;
      const std::int64_t w_first = windows.first[static_cast<std::size_t>(w)];
      const std::int64_t w_last = windows.last[static_cast<std::size_t>(w)];
      if (first >= 0 && within_gap(last, w_first)) {
        last = std::max(last, w_last);
        continue;
      }
      if (first >= 0) regions.push_back(finish_region(loci, t, first, last));
      first = w_first;
      last = w_last;
    }
    if (first >= 0) regions.push_back(finish_region(loci, t, first, last));
  }
  return regions;
}

}  // namespace mbs
