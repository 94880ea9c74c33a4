#pragma once
// A stop on inconsistent input: the phase has printed its message lines; unwinding closes
// the open files (an output file in progress is dropped, its earlier version kept), and
// main() ends the process with ExitStatus::inconsistent_input.
#include <stdexcept>

namespace mbs {

class RunStop : public std::runtime_error {
 public:
  RunStop() : std::runtime_error("run stopped on inconsistent input") {}
};

[[noreturn]] inline void stop_run() { throw RunStop(); }

}  // namespace mbs
