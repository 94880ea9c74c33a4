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

// When a locus is a suspect, and how many suspects stop the run.
struct AlleleCheckRule {
  double margin;            // a suspect is nearer 2 - mean than the mean by more than this
  double stop_share;        // the run stops above this share of the checked loci ...
  std::int64_t stop_least;  // ... and at this many suspects at least
};

// Without a .bim given with --map the file's own allele order decides what is counted:
// stop as soon as the suspects exceed what drift and sampling give (allele_check.cpp has
// the figures).
inline constexpr AlleleCheckRule kFileAllelesRule{0.4, 0.003, 4};
// With --map and a .bim the map names the counted alleles, and the check only guards
// against a map or statistics of another evaluation.
inline constexpr AlleleCheckRule kMappedAllelesRule{0.2, 0.02, 3};

struct SuspectLocus {
  std::int64_t locus;  // 0-based
  double file_mean;    // mean genotype of the animals with a genotype there
};

struct AlleleCheck {
  std::int64_t checked = 0;           // loci listed in the statistics file with a genotype in the file
  std::vector<SuspectLocus> suspects; // of those, loci clearly nearer the flipped mean, in locus order
  bool flipped = false;               // more suspects than the rule allows: the file counts other alleles
};

// A locus is a suspect when its mean genotype m in the file is nearer 2 - s than the
// statistics mean s by more than four standard errors of m (SD of the statistics file
// over the square root of the animals) and by more than the rule's margin; the file
// counts other alleles when the suspects are more than the rule's share of the checked
// loci and at least its least number.
AlleleCheck check_counted_alleles(const std::vector<LocusObservations>& observations, const LocusTable& loci,
                                  const AlleleCheckRule& rule);

// Whether one locus is a suspect (the rule above).
bool flipped_suspect(double file_mean, std::int64_t n, double statistics_mean, double statistics_sd, double margin);

// Whether that many suspects of the checked loci stop the run.
bool beyond_chance(std::int64_t suspects, std::int64_t checked, const AlleleCheckRule& rule);

}  // namespace mbs
