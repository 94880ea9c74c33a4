#pragma once
// Breeding values of genotyped animals from the SNP model.
#include "core/arrays.h"
#include "core/run_state.h"

namespace mbs {

// genotypes: n_snps x n_animals codes, missing ones already replaced. Returns
// n_animals x n_traits breeding values.
Array2<double> recompute_gebv(const Array2<double>& genotypes, const SnpEffects& effects);

// Adds each trait's intercept to its column.
void add_intercepts(Array2<double>& gebv, const Array1<double>& intercept);

}  // namespace mbs
