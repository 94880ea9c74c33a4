// How well the recomputed breeding values reproduce the initial DGVs: per trait the
// correlation, the slope of the regression of the initial values on the recomputed ones,
// and the difference of their means. Rows are paired by position, so the genotype file
// must list the matrix animals in matrix order; a mismatch is pointed out, not hidden.
#include "compute/dgv_validation.h"

#include <algorithm>

namespace mbs {

DgvValidation validate_dgv(const GenotypedAnimals& genotyped, const MatrixAnimals& matrix_animals) {
  DgvValidation validation;
  const std::int64_t n_ids = std::min(genotyped.ids.size(), matrix_animals.ids.size());
  for (std::int64_t i = 0; i < n_ids; ++i) {
    if (genotyped.ids[i] != matrix_animals.ids[i]) {
      validation.first_order_break = DgvValidation::OrderBreak{i, genotyped.ids[i], matrix_animals.ids[i]};
      break;
    }
  }

  // Held animal by animal: a trait's values lie n_traits apart.
  const std::int64_t n_traits = genotyped.gebv.rows();
  const std::int64_t n = genotyped.gebv.cols();
  validation.fits.reserve(static_cast<std::size_t>(n_traits));
  for (std::int64_t t = 0; t < n_traits; ++t) {
    validation.fits.push_back(fit_trait(genotyped.gebv.data() + t, n_traits, matrix_animals.dgv.column(t), n,
                                        matrix_animals.dgv_mean[t]));
  }
  return validation;
}

}  // namespace mbs
