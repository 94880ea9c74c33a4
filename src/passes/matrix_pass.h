#pragma once
// The back-solving pass: "ZPZZP-1.bin" streamed once through the products with the DGVs.
#include "core/run_state.h"

namespace mbs {

// The effects from the matrix and state.matrix_animals, scaled by state.loci, on
// state.threads.backsolve_workers threads, with a progress bar on a terminal.
SnpEffects solve_snp_effects(const RunState& state);

}  // namespace mbs
