#pragma once
// Breeding values of genotyped animals from the SNP model.
#include <cstdint>
#include <span>

#include "core/arrays.h"
#include "core/run_state.h"

namespace mbs {

// One animal's genotypes as the reader holds them: digit codes (3 and above stand for a
// missing genotype, taken as the locus mean) or values.
struct AnimalGenotypes {
  const std::int8_t* digits = nullptr;  // n_snps codes, when set
  const double* values = nullptr;       // n_snps values otherwise
};

// The instructions the sums are made with: the widest vectors the processor has, or
// narrower ones (a choice the processor lacks falls back to plain code). Every choice
// gives the same bits.
enum class SumKernel { widest, avx2, portable };

// The breeding values of the animals into values, animal by animal (the traits of one
// animal side by side). Each value is summed over the loci in one fixed order, so it does
// not depend on how the animals are grouped, on whether they came as digits or values, nor
// on the kernel. mean (n_snps) is read only for digit codes.
void breeding_values(std::span<const AnimalGenotypes> animals, const double* mean, std::int64_t n_snps,
                     const SnpEffects& effects, double* values, SumKernel kernel = SumKernel::widest);

// The same for n_animals animals of values (n_snps x n_animals, one column per animal).
void breeding_values(const double* genotypes, std::int64_t n_snps, std::int64_t n_animals, const SnpEffects& effects,
                     double* values);

}  // namespace mbs
