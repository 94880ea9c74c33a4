#pragma once
// The run: the parameter file, then the phases in their fixed order, steered by the
// parameters. Each phase's results go into their part of the run state.
#include <memory>

#include "core/run_state.h"
#include "textio/output_unit.h"

namespace mbs {

// log: the run's log, opened after the parameter file and closed at the end; owned by the
// caller so that an early end can still close it. The output files appear only when the
// run returns: a run that throws leaves none of its own.
void run_marker_backsolve(RunState& state, std::unique_ptr<OutputUnit>& log);

}  // namespace mbs
