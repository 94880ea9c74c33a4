#pragma once
// The counted-allele check of a genotype file that names its alleles (.bed, VCF): a locus
// whose counted allele is the other one than the evaluation's has a mean genotype near
// 2 - mean instead of the mean of the statistics file, and turns its contribution to every
// breeding value upside down. One such locus cannot be told from chance, but a file
// written with another allele convention flips many, and that shows.
#include <cstdint>
#include <vector>

#include "core/locus_observations.h"
#include "core/run_state.h"

namespace mbs {

struct AlleleCheck {
  std::int64_t checked = 0;                 // loci listed in the statistics file with a genotype in the file
  std::int64_t suspects = 0;                // of those, loci clearly nearer the flipped mean
  std::vector<std::int64_t> first_suspects; // 0-based loci, at most kNamed, in locus order
  bool flipped = false;                     // too many suspects: the file counts other alleles
  static constexpr std::size_t kNamed = 5;
};

// A locus is a suspect when its mean genotype m in the file is nearer 2 - s than the
// statistics mean s by more than four standard errors of m (SD of the statistics file
// over the square root of the animals) and by more than 0.2; the file counts other
// alleles when more than 2 % of the checked loci are suspects (at least three).
AlleleCheck check_counted_alleles(const std::vector<LocusObservations>& observations, const LocusTable& loci);

// Whether one locus is a suspect (the rule above).
bool flipped_suspect(double file_mean, std::int64_t n, double statistics_mean, double statistics_sd);

}  // namespace mbs
