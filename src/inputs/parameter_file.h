#pragma once
// Reads "marker_backsolve.inp": the switches, file names and counts of the run, the
// VanRaden method assumed (printed), and opens the run's log last.
#include "core/run_state.h"

namespace mbs {

void read_parameter_file(RunState& state);

}  // namespace mbs
