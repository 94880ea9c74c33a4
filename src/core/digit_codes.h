#pragma once
// Genotype codes held as single digits, one byte per locus: 0, 1 and 2 are genotypes, 3 and
// above stand for a missing genotype, which takes the locus mean. The reader keeps codes
// so (eight times smaller than values) and the recomputation widens them where it uses
// them; both need the same two loops, so they live here.
#include <cstdint>

namespace mbs {

// Number of codes of 3 and above among n.
std::int64_t count_missing_digits(const std::int8_t* codes, std::int64_t n);

// The codes as values into `values`, the missing ones as their locus mean; returns their
// number.
std::int64_t widen_digit_codes(const std::int8_t* codes, const double* mean, double* values, std::int64_t n);

}  // namespace mbs
