#pragma once
// The run: the parameter file, then the phases in their fixed order, steered by the
// parameters. Each phase's results go into their part of the run state.
#include "core/run_state.h"

namespace mbs {

void run_marker_backsolve(RunState& state);

}  // namespace mbs
