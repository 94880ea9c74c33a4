// Breeding values of the genotyped animals: one BLAS product of the transposed genotypes
// of a chunk of animals (used in place, one column per animal) with the effects of all
// traits, then the intercepts. The codes enter as they are: the locus means are already in the intercepts.
#include "compute/gebv_recompute.h"

#include <algorithm>
#include <cstdint>

#include "compute/blas.h"

namespace mbs {

Array2<double> recompute_gebv(const Array2<double>& genotypes, const SnpEffects& effects) {
  Array2<double> gebv(genotypes.cols(), effects.effects.cols());
  multiply_transposed(genotypes.data(), effects.effects.data(), gebv.rows(), gebv.cols(), genotypes.rows(), gebv.data(),
                      gebv.rows());
  add_intercepts(gebv, effects.intercept);
  return gebv;
}

void recompute_gebv_rows(const double* genotypes, std::int64_t n_snps, std::int64_t n_animals,
                         const SnpEffects& effects, Array2<double>& gebv, std::int64_t first_animal) {
  const std::int64_t n_traits = gebv.cols();
  double* rows = gebv.data() + first_animal;
  multiply_transposed(genotypes, effects.effects.data(), n_animals, n_traits, n_snps, rows, gebv.rows());
  for (std::int64_t j = 0; j < n_traits; ++j) {
    const double value = effects.intercept[j];
    double* column = rows + j * gebv.rows();
    for (std::int64_t a = 0; a < n_animals; ++a) column[a] += value;
  }
}

void add_intercepts(Array2<double>& gebv, const Array1<double>& intercept) {
  for (std::int64_t j = 0; j < gebv.cols(); ++j) {
    const double value = intercept[j];
    double* column = gebv.column(j);
    for (std::int64_t a = 0; a < gebv.rows(); ++a) column[a] += value;
  }
}

}  // namespace mbs
