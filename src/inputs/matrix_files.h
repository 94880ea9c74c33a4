#pragma once
// "ZPZZP-1_first_10_lines.txt" (the three counts) and "ZPZZP-1.bin" (the matrix).
#include "core/run_state.h"

namespace mbs {

void read_matrix_dimensions(RunState& state);  // sets n_matrix_snps, n_animals, n_snps
void read_zpzzp(RunState& state);              // creates and fills zpzzp

}  // namespace mbs
