#pragma once
// How a run that threw ends: the one place that turns what was thrown into the exit
// status and the lines that say why. A stop on inconsistent input prints its lines on the
// console; an I/O failure, memory running out, or a fault of the program itself (an
// exception no phase throws on purpose) gives one line for standard error.
#include <exception>
#include <string>
#include <vector>

#include "core/exit_status.h"

namespace mbs {

struct RunEnd {
  ExitStatus status;
  std::vector<std::string> console_lines;  // printed first, without terminators
  std::string diagnostic;                  // for standard error after the log is closed; empty: none
  std::string reason;                      // the operating system's reason, a second line after it; empty: none
};

RunEnd run_end_of(std::exception_ptr thrown);

}  // namespace mbs
