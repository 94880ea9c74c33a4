#pragma once
// Back-solving: the allele-substitution effect of every locus on every trait, and one
// intercept per trait.
#include <cstdint>

#include "core/arrays.h"
#include "core/run_state.h"

namespace mbs {

// The effects accumulated tile by tile of the matrix. Each effect is one sum over the
// animals in column order, carried on from 0.0 through the tiles of its row, a multiply
// then an add per animal: the same bits however the matrix is cut into tiles, on whichever
// thread, whatever the number of traits, so that the effects depend on the matrix and the
// DGVs alone.
class SnpEffectsSolver {
 public:
  SnpEffectsSolver(std::int64_t n_snps, std::int64_t n_matrix_snps, const MatrixAnimals& matrix_animals);
  // Rows [first_row, first_row + n_rows) of the effects += tile * dgv[first_animal ..
  // first_animal + n_animals), with the tile the matrix's rows [first_row, first_row +
  // n_rows) of those animals' columns: n_rows x n_animals, column-major. Calls for rows
  // apart may run at once on different threads; calls for the same rows must come in the
  // order of their animals.
  // Returns whether every sum of the rows is finite after the tile. A tile value that is
  // not finite makes its row's sums non-finite for good (NaN and infinity survive every
  // product with a finite DGV and every sum), so this tells after each tile whether the
  // tile may hold one; the product looks at each sum as it stores it.
  bool add_tile(const double* tile, std::int64_t first_animal, std::int64_t n_animals, std::int64_t first_row,
                std::int64_t n_rows);
  // Moves the rows to their loci and scales them to raw codes. Call once, after the last
  // block.
  SnpEffects finish(const LocusTable& loci, bool vanraden2);

 private:
  const MatrixAnimals& matrix_animals_;
  std::int64_t n_matrix_snps_;
  Array2<double> effects_;  // n_snps x n_traits, 0.0 until a block adds to it
};

// How many animals a tile should span for the product to keep its pace at n_traits traits,
// or 1 when any number will do. At more traits than one register tile holds, the product
// passes over its rows' sums (rows x traits) once a tile and over the tile's values once a
// trait group, so a tile of few animals makes the sums, not the matrix, the traffic.
std::int64_t tile_animals(std::int64_t n_traits);

// Effects per unit of the raw genotype code (divided by the locus SD under VanRaden's
// second method; 0 where the SD is 0), and the intercepts that take up the locus means.
Array1<double> scale_to_raw_codes(Array2<double>& effects, const Array1<double>& dgv_mean, const LocusTable& loci,
                                  bool vanraden2);

}  // namespace mbs
