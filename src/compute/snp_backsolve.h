#pragma once
// Back-solving: the SNP effects and intercepts from the matrix and the centred DGVs.
#include "core/run_state.h"

namespace mbs {

void solve_snp_effects(RunState& state);

}  // namespace mbs
