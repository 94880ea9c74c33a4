#pragma once
// "genotype_statistics.txt": per-locus mean, SD and allele codes, the coding, and the
// locus of each matrix row.
#include <cstdint>

#include "core/run_state.h"

namespace mbs {

void read_genotype_statistics(RunState& state, const std::int32_t& n_matrix_snps);

}  // namespace mbs
