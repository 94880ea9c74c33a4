#pragma once
// A SNP-effects file written by an earlier run: the intercepts and the effects.
#include "core/run_state.h"

namespace mbs {

void read_stored_snp_effects(RunState& state);

}  // namespace mbs
