#pragma once
// Reads "marker_backsolve.inp": the switches, file names and counts of the run; prints the
// VanRaden method assumed.
#include "core/run_options.h"

namespace mbs {

RunParameters read_parameter_file();

}  // namespace mbs
