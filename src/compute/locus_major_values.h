#pragma once
// Breeding values of genotype files that hold one locus after another (every animal's
// genotype at locus 1, then at locus 2, ...), as plink .bed and VCF files do. A block of
// loci at a time adds its contributions to every animal's sums, so only one block of
// genotypes is held while the sums grow with animals x traits alone. Text files of digit
// codes come here too, in batches of animals packed like a .bed: at many traits, building
// the tables once per batch costs far less than multiplying every genotype.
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

// The values of a digit code (0, 1, 2; 3 for any missing one) at a locus of that mean.
PackedCodeValues digit_code_values(double mean);

// Digit codes (3 and above missing) as two-bit codes, four loci a byte, the first in the
// low bits: (n_loci + 3) / 4 bytes, the loci past the last as 0.
void pack_digit_codes(const std::int8_t* digits, std::int64_t n_loci, std::uint8_t* codes);

// Genotype calls of n_loci loci (locus l's n_animals values at values + l x n_animals) as
// the two-bit codes of digit_code_values: 0, 1 and 2 as themselves, the locus mean (a
// missing call replaced) as 3. Locus l's bytes at codes + l x bytes_per_locus, four
// animals a byte, the first in the low bits, as in a .bed. False when a value is none of
// these (the codes are then unfinished).
bool pack_genotype_calls(const double* values, std::int64_t n_animals, std::int64_t n_loci, const double* mean,
                         std::uint8_t* codes, std::int64_t bytes_per_locus);

// Sums per animal and trait over the loci added so far; the intercepts come last. Codes
// of four loci at a time go through a table of their 256 combinations, whichever order
// the file holds them in, so that the same genotypes give the same bits from a .bed, from a
// VCF's genotype calls and from a text file's digits.
class LocusMajorSums {
 public:
  LocusMajorSums(std::int64_t n_animals, std::int64_t n_traits);

  // Starts again at zero for n_animals animals, at most those of the construction.
  void reset(std::int64_t n_animals);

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
  // Adds every locus, 0 to n_loci - 1, of animals whose two-bit codes lie animal by animal:
  // animal a's byte g at codes + a x bytes_per_animal holds loci 4g to 4g + 3, the first in
  // the low bits (pack_digit_codes). For the animals of quads [quad_begin, quad_end); the
  // bytes of the last quad's animals past n_animals must exist. Only the traits of blocks
  // [block_begin, block_end) of trait_blocks(): threads may add disjoint quads, or
  // disjoint blocks of traits (each building only its own blocks' tables), side by side.
  // Each sum takes the same groups in the same order as add_packed.
  void add_packed_animals(const std::uint8_t* codes, std::int64_t bytes_per_animal, std::int64_t n_loci,
                          const PackedCodeValues* code_values, const SnpEffects& effects, std::int64_t quad_begin,
                          std::int64_t quad_end, std::int64_t block_begin, std::int64_t block_end, double* tables);
  // The blocks of traits whose tables are made and used together, at n_traits traits.
  static std::int64_t trait_blocks(std::int64_t n_traits);
  // The room add_packed and add_packed_animals need for their tables, per thread, at
  // n_traits traits.
  static std::int64_t table_doubles(std::int64_t n_traits);

  // Adds n_loci loci of genotype values (locus l's n_animals values at
  // genotypes + l x n_animals, missing ones already replaced) for the animals
  // [animal_begin, animal_end).
  void add_values(const double* genotypes, std::int64_t n_loci, const SnpEffects& effects, std::int64_t first_locus,
                  std::int64_t animal_begin, std::int64_t animal_end);

  // The breeding values, animal-major (the traits of one animal side by side): the sums
  // plus each trait's intercept.
  std::vector<double> breeding_values(const SnpEffects& effects) const;
  // Animal a's breeding values into values + a x n_traits, for the animals so far.
  void breeding_values_into(const SnpEffects& effects, double* values) const;

 private:
  // The loci's groups panel by panel, block of traits by block, the animals' combinations
  // made by combine(panel's first locus, its groups, first quad, quads, combos).
  template <class Combine>
  void add_groups(std::int64_t n_loci, const PackedCodeValues* code_values, const SnpEffects& effects,
                  std::int64_t first_locus, std::int64_t quad_begin, std::int64_t quad_end, std::int64_t block_begin,
                  std::int64_t block_end, double* tables, const Combine& combine);

  std::int64_t n_animals_;
  std::int64_t n_traits_;
  std::int64_t width_;        // n_traits rounded up to a multiple of 4: one vector per four traits
  std::vector<double> sums_;  // (n_quads x 4) x width_, animal-major; padding animals of the last byte included
};

}  // namespace mbs
