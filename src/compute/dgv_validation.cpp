// How well the recomputed breeding values reproduce the initial DGVs: per trait the
// correlation, the slope of the regression of the initial values on the recomputed ones,
// and the difference of their means. Each genotyped animal is compared with its own DGV,
// found by its ID, whatever the order of the genotype file.
#include "compute/dgv_validation.h"

#include <optional>

#include "core/id_index.h"

namespace mbs {

PairedAnimals pair_by_id(const GenotypedAnimals& genotyped, const MatrixAnimals& matrix_animals) {
  const std::int64_t n_traits = genotyped.gebv.rows();
  const std::int64_t n_matrix = matrix_animals.ids.size();
  IdIndex matrix_columns(n_matrix);
  for (std::int64_t i = 0; i < n_matrix; ++i) matrix_columns.insert(matrix_animals.ids[i], i);

  // The matrix column of each genotyped animal that has one, in file order.
  std::vector<std::int64_t> genotyped_at, matrix_at;
  for (std::int64_t a = 0; a < genotyped.ids.size(); ++a) {
    if (const std::optional<std::int64_t> column = matrix_columns.find(genotyped.ids[a])) {
      genotyped_at.push_back(a);
      matrix_at.push_back(*column);
    }
  }
  PairedAnimals paired;
  const auto n = static_cast<std::int64_t>(genotyped_at.size());
  paired.without_dgv = genotyped.ids.size() - n;
  paired.recomputed = Array2<double>(n_traits, n);
  paired.dgv = Array2<double>(n, n_traits);
  paired.dgv_mean = Array1<double>(n_traits);
  for (std::int64_t p = 0; p < n; ++p) {
    for (std::int64_t t = 0; t < n_traits; ++t) {
      paired.recomputed.at(t, p) = genotyped.gebv.at(t, genotyped_at[p]);
      paired.dgv.at(p, t) = matrix_animals.dgv.at(matrix_at[p], t);
    }
  }
  // With every matrix animal paired, the DGVs keep the matrix's centring, and a genotype
  // file in matrix order gives the matrix's own figures. A part of them is centred on its
  // own mean, so that the intercept compares the means of the same animals.
  const bool every_matrix_animal = n == n_matrix && paired.without_dgv == 0;
  for (std::int64_t t = 0; t < n_traits; ++t) {
    double shift = 0.0;
    if (!every_matrix_animal && n > 0) {
      for (std::int64_t p = 0; p < n; ++p) shift += paired.dgv.at(p, t);
      shift /= static_cast<double>(n);
      for (std::int64_t p = 0; p < n; ++p) paired.dgv.at(p, t) -= shift;
    }
    paired.dgv_mean[t] = matrix_animals.dgv_mean[t] + shift;
  }
  return paired;
}

DgvValidation validate_dgv(const PairedAnimals& paired) {
  DgvValidation validation;
  validation.n_paired = paired.n_paired();
  validation.without_dgv = paired.without_dgv;
  // Held animal by animal: a trait's values lie n_traits apart.
  const std::int64_t n_traits = paired.recomputed.rows();
  validation.fits.reserve(static_cast<std::size_t>(n_traits));
  for (std::int64_t t = 0; t < n_traits; ++t) {
    validation.fits.push_back(fit_trait(paired.recomputed.data() + t, n_traits, paired.dgv.column(t),
                                        validation.n_paired, paired.dgv_mean[t]));
  }
  return validation;
}

}  // namespace mbs
