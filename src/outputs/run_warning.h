#pragma once
// A warning: the run goes on. One line on standard output, the same in the log, and noted
// for the report page.
#include <string>

#include "textio/output_unit.h"

namespace mbs {

void warn(OutputUnit& log, const std::string& text);

}  // namespace mbs
