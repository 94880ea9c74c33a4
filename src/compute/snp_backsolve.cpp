// Back-solving: the allele-substitution effect of every locus on every trait, and one
// intercept per trait. The heavy work is one BLAS product for all traits per block of
// matrix columns, accumulated straight into the effects array, so that the matrix (the
// largest object of the run) passes once and neither it nor the DGVs are copied.
#include "compute/snp_backsolve.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "compute/blas.h"

namespace mbs {
namespace {

// Moves product row k to the row of its locus, stat_loci(k), from the last row up so that
// no row is overwritten before it has moved (the loci ascend). Rows that receive no
// product row end as 0.0.
void relocate_rows(Array2<double>& effects, const Array1<std::int32_t>& stat_loci, std::int64_t n_matrix_snps) {
  const std::int64_t n_traits = effects.cols();
  std::vector<double> row_buffer(static_cast<std::size_t>(n_traits));
  for (std::int64_t k = n_matrix_snps - 1; k >= 0; --k) {
    const std::int64_t locus = stat_loci[k] - 1;
    for (std::int64_t j = 0; j < n_traits; ++j) {
      row_buffer[j] = effects.at(k, j);
      effects.at(k, j) = 0.0;
    }
    for (std::int64_t j = 0; j < n_traits; ++j) effects.at(locus, j) = row_buffer[j];
  }
}

}  // namespace

SnpEffectsSolver::SnpEffectsSolver(std::int64_t n_snps, std::int64_t n_matrix_snps, const MatrixAnimals& matrix_animals)
    : matrix_animals_(matrix_animals), n_matrix_snps_(n_matrix_snps),
      effects_(n_snps, matrix_animals.dgv.cols()) {}

void SnpEffectsSolver::add_columns(const double* columns, std::int64_t first_animal, std::int64_t n_animals) {
  // Rows 1..n_matrix_snps of the effects receive the product; the rest stay 0.0. The first
  // block sets them (so that a single block gives exactly the one product of the whole
  // matrix), every later block adds to them.
  const Array2<double>& dgv = matrix_animals_.dgv;
  multiply_into(columns, dgv.data() + first_animal, dgv.rows(), n_matrix_snps_, dgv.cols(), n_animals,
                effects_.data(), effects_.rows(), started_);
  started_ = true;
}

SnpEffects SnpEffectsSolver::finish(const LocusTable& loci, bool vanraden2) {
  if (!started_) add_columns(nullptr, 0, 0);  // no animals: every effect is 0
  SnpEffects solved;
  solved.effects = std::move(effects_);
  if (n_matrix_snps_ < solved.effects.rows()) relocate_rows(solved.effects, loci.stat_loci, n_matrix_snps_);
  solved.intercept = scale_to_raw_codes(solved.effects, matrix_animals_.dgv_mean, loci, vanraden2);
  return solved;
}

Array1<double> scale_to_raw_codes(Array2<double>& effects, const Array1<double>& dgv_mean, const LocusTable& loci,
                                  bool vanraden2) {
  const std::int64_t n_snps = effects.rows();
  const std::int64_t n_traits = effects.cols();
  Array1<double> intercept(n_traits);
  // Effects per unit of the raw genotype code; the locus means go into the intercept.
  for (std::int64_t j = 0; j < n_traits; ++j) {
    double* effect = effects.column(j);
    double sum = dgv_mean[j];
    for (std::int64_t i = 0; i < n_snps; ++i) {
      const double sd = loci.sd[i];
      if (sd == 0.0) {
        effect[i] = 0.0;
        continue;
      }
      if (vanraden2) effect[i] /= sd;
      sum -= effect[i] * loci.mean[i];
    }
    intercept[j] = sum;
  }
  return intercept;
}

}  // namespace mbs
