#pragma once
// Breeding values of genotyped animals from the SNP model.
#include <cstdint>

#include "core/arrays.h"
#include "core/run_state.h"

namespace mbs {

// The breeding values of n_animals animals from their genotypes (n_snps x n_animals, one
// column per animal) into values, animal by animal (the traits of one animal side by
// side). Each value is summed over the loci in one fixed order, so it does not depend on
// how the animals are grouped.
void breeding_values(const double* genotypes, std::int64_t n_snps, std::int64_t n_animals, const SnpEffects& effects,
                     double* values);

// The breeding values of one animal from its digit codes (n_snps; 3 and above missing,
// taken as the locus mean), bit for bit those breeding_values gives for its values.
void breeding_values_of_digits(const std::int8_t* codes, const double* mean, std::int64_t n_snps,
                               const SnpEffects& effects, double* values);

}  // namespace mbs
