#pragma once
// The report of how well the recomputed values reproduce the initial DGVs.
#include "core/run_state.h"

namespace mbs {

void report_dgv_validation(RunState& state);

}  // namespace mbs
