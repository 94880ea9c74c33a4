#pragma once
// Breeding values of genotyped animals from the SNP model.
#include "core/arrays.h"
#include "core/run_state.h"

namespace mbs {

// genotypes: n_snps x n_animals codes, missing ones already replaced. Returns
// n_animals x n_traits breeding values.
Array2<double> recompute_gebv(const Array2<double>& genotypes, const SnpEffects& effects);

// Rows first_animal .. first_animal + n_animals of gebv (n_animals_total x n_traits) from
// a chunk's genotypes (n_snps x n_animals, one column per animal).
void recompute_gebv_rows(const double* genotypes, std::int64_t n_snps, std::int64_t n_animals,
                         const SnpEffects& effects, Array2<double>& gebv, std::int64_t first_animal);

// Adds each trait's intercept to its column.
void add_intercepts(Array2<double>& gebv, const Array1<double>& intercept);

}  // namespace mbs
