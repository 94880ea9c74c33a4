// The rule's numbers come from simulated evaluations (tools/allele_check_simulation.py:
// 1,000 loci, 1,000 reference animals giving the statistics, young animals from the same
// frequencies or drifted by an SD of 0.05, a share of loci flipped). With no flipped locus
// the suspects stay at or below 0.1 % for 5 to 2,000 young animals: a locus near frequency
// one half (mean near 1) can never be told apart and is never a suspect, and the margin of
// 0.2 keeps a drifted frequency from making one. A file counting the minor allele
// everywhere shows 18 % (5 young animals) to 45 % suspects, one with 5 % of its loci
// flipped 2 % (5 animals) to 5 %. Stopping above 2 % (and at three suspects at least) so
// catches any file with a few percent of its loci flipped from 20 animals on, twenty times
// above the worst share seen without a flip.
#include "compute/allele_check.h"

#include <cmath>

namespace mbs {
namespace {

constexpr double kStandardErrors = 4.0;
constexpr double kMargin = 0.2;
constexpr double kStopShare = 0.02;
constexpr std::int64_t kStopLeast = 3;

}  // namespace

bool flipped_suspect(double file_mean, std::int64_t n, double statistics_mean, double statistics_sd) {
  if (n <= 0) return false;
  const double nearer_flipped = std::abs(file_mean - statistics_mean) - std::abs(file_mean - (2.0 - statistics_mean));
  const double standard_error = std::abs(statistics_sd) / std::sqrt(static_cast<double>(n));
  return nearer_flipped > kStandardErrors * standard_error && nearer_flipped > kMargin;
}

AlleleCheck check_counted_alleles(const std::vector<LocusObservations>& observations, const LocusTable& loci) {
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
    if (flipped_suspect(o.sum / static_cast<double>(o.n), o.n, loci.mean[s], loci.sd[s])) {
      ++check.suspects;
      if (check.first_suspects.size() < AlleleCheck::kNamed) check.first_suspects.push_back(s);
    }
  }
  check.flipped = check.suspects >= kStopLeast &&
                  static_cast<double>(check.suspects) > kStopShare * static_cast<double>(check.checked);
  return check;
}

}  // namespace mbs
