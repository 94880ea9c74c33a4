#pragma once
// Back-solving: the allele-substitution effect of every locus on every trait, and one
// intercept per trait.
#include <cstdint>

#include "core/arrays.h"
#include "core/run_state.h"

namespace mbs {

// The effects accumulated block by block of matrix columns (animals, in column order).
// Each block adds, to each effect, its own sum over the block's animals in column order:
// the same numbers whichever rows a call takes and on whichever thread, so that the
// effects depend on the blocks alone.
class SnpEffectsSolver {
 public:
  SnpEffectsSolver(std::int64_t n_snps, std::int64_t n_matrix_snps, const MatrixAnimals& matrix_animals);
  // Rows [first_row, first_row + n_rows) of the effects += tile * dgv[first_animal ..
  // first_animal + n_animals), with the tile the matrix's rows [first_row, first_row +
  // n_rows) of those animals' columns: n_rows x n_animals, column-major. Calls for rows
  // apart may run at once on different threads; calls for the same rows add the blocks in
  // the order they come.
  void add_tile(const double* tile, std::int64_t first_animal, std::int64_t n_animals, std::int64_t first_row,
                std::int64_t n_rows);
  // Whether every sum of the rows [first_row, first_row + n_rows) is finite so far. A tile
  // value that is not finite makes its row's sums non-finite for good (NaN and infinity
  // survive every product with a finite DGV and every sum), so this tells after each tile
  // whether the tile may hold one, at the cost of a look at its rows' sums.
  bool rows_finite(std::int64_t first_row, std::int64_t n_rows) const;
  // Moves the rows to their loci and scales them to raw codes. Call once, after the last
  // block.
  SnpEffects finish(const LocusTable& loci, bool vanraden2);

 private:
  const MatrixAnimals& matrix_animals_;
  std::int64_t n_matrix_snps_;
  Array2<double> effects_;  // n_snps x n_traits, 0.0 until a block adds to it
};

// Effects per unit of the raw genotype code (divided by the locus SD under VanRaden's
// second method; 0 where the SD is 0), and the intercepts that take up the locus means.
Array1<double> scale_to_raw_codes(Array2<double>& effects, const Array1<double>& dgv_mean, const LocusTable& loci,
                                  bool vanraden2);

}  // namespace mbs
