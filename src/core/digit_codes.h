#pragma once
// Genotype codes held as single digits, one byte per locus: 0, 1 and 2 are genotypes, 3 and
// above stand for a missing genotype, which takes the locus mean. The reader keeps codes
// so (eight times smaller than values) and counts the missing ones as it parses.
#include <cstdint>

namespace mbs {

// Number of codes of 3 and above among n.
std::int64_t count_missing_digits(const std::int8_t* codes, std::int64_t n);

}  // namespace mbs
