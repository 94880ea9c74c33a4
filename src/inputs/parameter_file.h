#pragma once
// Reads "marker_backsolve.inp": the switches, file names and counts of the run; says the
// VanRaden method assumed, and what is wrong with a line it cannot read.
#include "core/run_options.h"
#include "textio/console_lines.h"

namespace mbs {

RunParameters read_parameter_file(ConsoleLines& said);

}  // namespace mbs
