#pragma once
// Breeding values of genotype files that hold one locus after another (every animal's
// genotype at locus 1, then at locus 2, ...), as plink .bed and VCF files do. A block of
// loci at a time adds its contributions to every animal's sums, so only one block of
// genotypes is held while the sums grow with animals x traits alone.
#include <cstdint>
#include <vector>

#include "core/run_state.h"

namespace mbs {

// What each two-bit code of a .bed stands for at one locus: 00 two copies of the first
// allele, 01 missing, 10 one copy of each, 11 two copies of the second allele.
struct PackedCodeValues {
  double value[4];  // indexed by the code
};

// The codes' values when the first (count_second false) or the second allele is the
// counted one, a missing genotype taking the locus mean.
PackedCodeValues packed_code_values(bool count_second, double mean);

// Sums per animal and trait over the loci added so far; the intercepts come last.
class LocusMajorSums {
 public:
  LocusMajorSums(std::int64_t n_animals, std::int64_t n_traits);

  std::int64_t n_animals() const { return n_animals_; }
  std::int64_t n_quads() const { return (n_animals_ + 3) / 4; }

  // Adds n_loci loci of .bed codes (locus l's bytes at packed + l x bytes_per_locus, four
  // animals per byte, the first in the low bits), which are loci first_locus, ... of the
  // effects, for the animals of bytes [quad_begin, quad_end). Threads may add disjoint
  // byte ranges of one block side by side. Each animal's sum runs over the loci in order,
  // four loci at a time through a table of their 256 code combinations: no branch per
  // genotype. `tables` is the calling thread's room for them, table_doubles() values.
  void add_packed(const std::uint8_t* packed, std::int64_t bytes_per_locus, std::int64_t n_loci,
                  const PackedCodeValues* code_values, const SnpEffects& effects, std::int64_t first_locus,
                  std::int64_t quad_begin, std::int64_t quad_end, double* tables);
  // The room add_packed needs for its tables, per thread, at n_traits traits.
  static std::int64_t table_doubles(std::int64_t n_traits);

  // Adds n_loci loci of genotype values (locus l's n_animals values at
  // genotypes + l x n_animals, missing ones already replaced) for the animals
  // [animal_begin, animal_end).
  void add_values(const double* genotypes, std::int64_t n_loci, const SnpEffects& effects, std::int64_t first_locus,
                  std::int64_t animal_begin, std::int64_t animal_end);

  // The breeding values, animal-major (the traits of one animal side by side): the sums
  // plus each trait's intercept.
  std::vector<double> breeding_values(const SnpEffects& effects) const;

 private:
  std::int64_t n_animals_;
  std::int64_t n_traits_;
  std::int64_t width_;        // n_traits rounded up to a multiple of 4: one vector per four traits
  std::vector<double> sums_;  // (n_quads x 4) x width_, animal-major; padding animals of the last byte included
};

}  // namespace mbs
