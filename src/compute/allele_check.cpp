// The rule's numbers come from simulated evaluations (reference animals and young animals
// drawn from the same allele frequencies, then a share of loci flipped): with no flipped
// locus the share of suspects stays far below 1 % for 5 to 10,000 animals, since a locus
// near frequency one half (mean near 1) can never be told apart and is never a suspect,
// while a file that counts the minor allele everywhere (half the loci flipped) shows 30 %
// and more. The margin of 0.2 keeps a shift of allele frequency between the evaluation's
// animals and young ones (selection) from making suspects of loci near one half.
#include "compute/allele_check.h"

#include <cmath>

namespace mbs {
namespace {

constexpr double kStandardErrors = 4.0;
constexpr double kMargin = 0.2;
constexpr double kStopShare = 0.05;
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
