#pragma once
// Per trait, a directory named by the trait number with the single-SNP tool's three files.
#include <cstdint>

#include "core/run_state.h"

namespace mbs {

void write_single_snp_files(RunState& state, std::int32_t n_snps, std::int32_t n_traits);

}  // namespace mbs
