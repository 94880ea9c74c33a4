#pragma once
// Breeding values of genotyped animals from the SNP model.
#include "core/arrays.h"
#include "core/run_state.h"

namespace mbs {

// genotypes: n_snps x n_animals codes, missing ones already replaced. Returns
// n_animals x n_traits breeding values.
Array2<double> recompute_gebv(const Array2<double>& genotypes, const SnpEffects& effects);

// The breeding values of n_animals animals from their genotypes (n_snps x n_animals, one
// column per animal) into values, animal by animal (the traits of one animal side by
// side). Each value is summed over the loci in one fixed order, so it does not depend on
// how the animals are grouped.
void breeding_values(const double* genotypes, std::int64_t n_snps, std::int64_t n_animals, const SnpEffects& effects,
                     double* values);

// Rows first_animal .. first_animal + n_animals of gebv (n_animals_total x n_traits) from
// a chunk's genotypes (n_snps x n_animals, one column per animal).
void recompute_gebv_rows(const double* genotypes, std::int64_t n_snps, std::int64_t n_animals,
                         const SnpEffects& effects, Array2<double>& gebv, std::int64_t first_animal);

// Adds each trait's intercept to its column.
void add_intercepts(Array2<double>& gebv, const Array1<double>& intercept);

}  // namespace mbs
