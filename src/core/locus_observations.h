#pragma once
// What a genotype file shows of one locus: the sum of the counted allele's copies (or
// dosages) over the animals with a genotype there, and their number. The readers of files
// that name their alleles fill it; the counted-allele check compares its mean with the
// statistics file's.
#include <cstdint>

namespace mbs {

struct LocusObservations {
  double sum = 0.0;    // counted copies summed over the animals with a genotype
  std::int64_t n = 0;  // animals with a genotype
};

}  // namespace mbs
