// Back-solving: the allele-substitution effect of every locus on every trait, and one
// intercept per trait. The heavy work is the product of the matrix with the DGVs, tile by
// tile of the matrix as it is read, accumulated straight into the effects array, so that
// the matrix (the largest object of the run) passes once and the DGVs are not copied.
//
// The product is a loop of ours rather than the BLAS: with a handful of traits it is a
// stream of the matrix through a few multiply-adds per element, which the BLAS would
// first copy into its own panels, a second pass over the data. Each element's sum is a
// plain multiply and add in column order, the same in the vector lanes and in the scalar
// tail, on every processor, so that the effects do not depend on the machine.
#include "compute/snp_backsolve.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/vector_code.h"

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

constexpr std::int64_t kMostTraitsPerPass = 4;

// out[t][i] += sum over k of tile[k * n_rows + i] * dgv[t][k], for kTraits traits: eight
// rows at a time with their sums in registers across the block's animals, then the rows
// left one by one in the same order of operations.
template <int kTraits>
[[gnu::always_inline]] inline void add_tile_traits(const double* tile, std::int64_t n_rows, std::int64_t n_animals,
                                                   const double* const* dgv, double* const* out) {
  std::int64_t i = 0;
  for (; i + 8 <= n_rows; i += 8) {
    Double4 sum[kTraits][2] = {};
    const double* column = tile + i;
    for (std::int64_t k = 0; k < n_animals; ++k, column += n_rows) {
      const Double4 low = *reinterpret_cast<const Double4Unaligned*>(column);
      const Double4 high = *reinterpret_cast<const Double4Unaligned*>(column + 4);
      for (int t = 0; t < kTraits; ++t) {
        const double d = dgv[t][k];
        sum[t][0] += low * d;
        sum[t][1] += high * d;
      }
    }
    for (int t = 0; t < kTraits; ++t) {
      *reinterpret_cast<Double4Unaligned*>(out[t] + i) += sum[t][0];
      *reinterpret_cast<Double4Unaligned*>(out[t] + i + 4) += sum[t][1];
    }
  }
  for (; i < n_rows; ++i) {
    for (int t = 0; t < kTraits; ++t) {
      double sum = 0.0;
      for (std::int64_t k = 0; k < n_animals; ++k) sum += tile[k * n_rows + i] * dgv[t][k];
      out[t][i] += sum;
    }
  }
}

// The traits in passes of up to four, so that a pass's sums stay in registers.
[[gnu::always_inline]] inline void add_tile_product_body(const double* tile, std::int64_t n_rows,
                                                         std::int64_t n_animals, const double* const* dgv,
                                                         double* const* out, std::int64_t n_traits) {
  for (std::int64_t t = 0; t < n_traits; t += kMostTraitsPerPass) {
    switch (std::min(n_traits - t, kMostTraitsPerPass)) {
      case 1: add_tile_traits<1>(tile, n_rows, n_animals, dgv + t, out + t); break;
      case 2: add_tile_traits<2>(tile, n_rows, n_animals, dgv + t, out + t); break;
      case 3: add_tile_traits<3>(tile, n_rows, n_animals, dgv + t, out + t); break;
      default: add_tile_traits<4>(tile, n_rows, n_animals, dgv + t, out + t); break;
    }
  }
}

MBS_AVX2_AND_BASELINE(void, add_tile_product,
                      (const double* tile, std::int64_t n_rows, std::int64_t n_animals, const double* const* dgv,
                       double* const* out, std::int64_t n_traits),
                      (tile, n_rows, n_animals, dgv, out, n_traits))

}  // namespace

SnpEffectsSolver::SnpEffectsSolver(std::int64_t n_snps, std::int64_t n_matrix_snps, const MatrixAnimals& matrix_animals)
    : matrix_animals_(matrix_animals), n_matrix_snps_(n_matrix_snps),
      effects_(n_snps, matrix_animals.dgv.cols()) {}

void SnpEffectsSolver::add_tile(const double* tile, std::int64_t first_animal, std::int64_t n_animals,
                                std::int64_t first_row, std::int64_t n_rows) {
  const Array2<double>& dgv = matrix_animals_.dgv;
  const std::int64_t n_traits = dgv.cols();
  std::vector<const double*> dgv_of(static_cast<std::size_t>(n_traits));
  std::vector<double*> out(static_cast<std::size_t>(n_traits));
  for (std::int64_t t = 0; t < n_traits; ++t) {
    dgv_of[t] = dgv.column(t) + first_animal;
    out[t] = effects_.column(t) + first_row;
  }
  add_tile_product(tile, n_rows, n_animals, dgv_of.data(), out.data(), n_traits);
}

bool SnpEffectsSolver::rows_finite(std::int64_t first_row, std::int64_t n_rows) const {
  // A double is NaN or infinite exactly when its exponent bits are all set. Tested on the
  // bits and or-ed without a branch, the loop runs in vector lanes.
  constexpr std::uint64_t kExponent = 0x7FF0'0000'0000'0000;
  std::uint64_t not_finite = 0;
  for (std::int64_t t = 0; t < effects_.cols(); ++t) {
    const double* sums = effects_.column(t) + first_row;
    for (std::int64_t i = 0; i < n_rows; ++i) {
      not_finite |= (std::bit_cast<std::uint64_t>(sums[i]) & kExponent) == kExponent;
    }
  }
  return not_finite == 0;
}

SnpEffects SnpEffectsSolver::finish(const LocusTable& loci, bool vanraden2) {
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
