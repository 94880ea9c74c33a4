// The rules' numbers come from simulated evaluations. With a .bim (kMappedAllelesRule),
// tools/allele_check_simulation.py: a margin of 0.2 and a stop above 2 % (three loci at
// least) find a map or statistics of another evaluation.
//
// Without one (kFileAllelesRule), tools/allele_threshold_simulation.py: minor allele
// frequencies uniform from 0.01 to 0.5, either allele counted; statistics from 300 or
// 1,000,000 reference animals; 200, 10,000 or 1,000,000 animals in the genotype file,
// drifted from the reference by F = 0, 0.01 (a few generations) or 0.02 (many), or 0.01
// with 1 % of the loci moved further by selection (SD 0.1). Drift is what makes a locus
// near frequency one half cross to the flipped side, so the margin is 0.4: by chance a
// locus is a suspect with probability 1.8e-4 at most (F = 0.02), 4e-5 with selection,
// below 1e-5 otherwise, while a flipped locus is one with probability 0.73 to 0.80 (those
// near one half cannot be told). Stopping above 0.3 % of the checked loci and at four
// suspects at least, over 1,000 simulated runs of 1,000 loci in each setting a fileset
// with no flip passed in every run, and one with 1 % of its loci flipped stopped in 993
// to 1,000 of them. Computed from those per-locus chances (the suspects of a run are a
// binomial count), the same holds from 1,000 loci to 1,000,000: no flip passes in at
// least 99.99 % of runs, 1 % flipped stops in at least 99.39 %. The share keeps a big
// panel from stopping by chance: 0.3 % is over ten times the worst chance rate. Below
// 1,000 loci 1 % is fewer than ten loci and cannot be caught so surely: at 500 loci a
// run with five flipped stops in 58 % to 71 % of runs.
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
