#include "compute/allele_check.h"

#include <cmath>

namespace mbs {
namespace {

constexpr double kStandardErrors = 4.0;

}  // namespace

bool flipped_suspect(double file_mean, std::int64_t n, double statistics_mean, double statistics_sd, double margin) {
  if (n <= 0) return false;
  const double nearer_flipped = std::abs(file_mean - statistics_mean) - std::abs(file_mean - (2.0 - statistics_mean));
  const double standard_error = std::abs(statistics_sd) / std::sqrt(static_cast<double>(n));
  return nearer_flipped > kStandardErrors * standard_error && nearer_flipped > margin;
}

bool beyond_chance(std::int64_t suspects, std::int64_t checked, const AlleleCheckRule& rule) {
  return suspects >= rule.stop_least && static_cast<double>(suspects) > rule.stop_share * static_cast<double>(checked);
}

AlleleCheck check_counted_alleles(const std::vector<LocusObservations>& observations, const LocusTable& loci,
                                  const AlleleCheckRule& rule) {
  AlleleCheck check;
  const auto n_snps = static_cast<std::int64_t>(observations.size());
  // Loci the statistics file lists; the others have no mean to compare with.
  std::vector<bool> listed(static_cast<std::size_t>(n_snps), false);
  for (std::int64_t k = 0; k < loci.stat_loci.size(); ++k) {
    const std::int32_t locus = loci.stat_loci[k];
    if (locus >= 1 && locus <= n_snps) listed[static_cast<std::size_t>(locus - 1)] = true;
  }
  for (std::int64_t s = 0; s < n_snps; ++s) {
    const LocusObservations& o = observations[static_cast<std::size_t>(s)];
    if (!listed[static_cast<std::size_t>(s)] || o.n == 0) continue;
    ++check.checked;
    const double file_mean = o.sum / static_cast<double>(o.n);
    if (flipped_suspect(file_mean, o.n, loci.mean[s], loci.sd[s], rule.margin)) check.suspects.push_back({s, file_mean});
  }
  check.flipped = beyond_chance(static_cast<std::int64_t>(check.suspects.size()), check.checked, rule);
  return check;
}

}  // namespace mbs
