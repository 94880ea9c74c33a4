// Back-solving: the allele-substitution effect of every locus on every trait, and one
// intercept per trait. The heavy work is one BLAS product for all traits, written straight
// into the effects array, so that the matrix (the largest object of the run) is streamed
// once and neither it nor the DGVs are copied.
#include "compute/snp_backsolve.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "compute/blas.h"
#include "textio/list_write.h"
#include "textio/output_unit.h"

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

SnpEffects solve_snp_effects(const Array2<double>& zpzzp, const MatrixAnimals& matrix_animals, const LocusTable& loci,
                             std::int64_t n_snps, bool vanraden2) {
  SnpEffects solved;
  const std::int64_t n_traits = matrix_animals.dgv.cols();
  solved.effects = Array2<double>(n_snps, n_traits);
  Array2<double>& effects = solved.effects;
  const std::int64_t n_matrix_snps = zpzzp.rows();

  // Rows 1..n_matrix_snps of the effects receive the product; the rest stay 0.0.
  multiply(zpzzp.data(), matrix_animals.dgv.data(), n_matrix_snps, n_traits, zpzzp.cols(), effects.data(), n_snps);
  list_write(OutputUnit::console(), {" *** "});

  if (n_matrix_snps < n_snps) relocate_rows(effects, loci.stat_loci, n_matrix_snps);
  solved.intercept = scale_to_raw_codes(effects, matrix_animals.dgv_mean, loci, vanraden2);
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
