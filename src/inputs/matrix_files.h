#pragma once
// "ZPZZP-1_first_10_lines.txt" (the three counts) and "ZPZZP-1.bin" (the matrix).
#include "core/arrays.h"
#include "core/run_state.h"

namespace mbs {

MatrixDimensions read_matrix_dimensions();
// The matrix, n_matrix_snps x n_matrix_animals.
Array2<double> read_zpzzp(const MatrixDimensions& dimensions);

}  // namespace mbs
