// Breeding values of the genotyped animals: one BLAS product of the transposed genotype
// matrix (used in place, one column per animal) with the effects of all traits, then the
// intercepts. The codes enter as they are: the locus means are already in the intercepts.
#include "compute/gebv_recompute.h"

#include <algorithm>
#include <cstdint>

#include "compute/blas.h"

namespace mbs {

Array2<double> recompute_gebv(const Array2<double>& genotypes, const SnpEffects& effects) {
  Array2<double> gebv(genotypes.cols(), effects.effects.cols());
  multiply_transposed(genotypes.data(), effects.effects.data(), gebv.rows(), gebv.cols(), genotypes.rows(), gebv.data());
  add_intercepts(gebv, effects.intercept);
  return gebv;
}

void add_intercepts(Array2<double>& gebv, const Array1<double>& intercept) {
  for (std::int64_t j = 0; j < gebv.cols(); ++j) {
    const double value = intercept[j];
    double* column = gebv.column(j);
    for (std::int64_t a = 0; a < gebv.rows(); ++a) column[a] += value;
  }
}

}  // namespace mbs
