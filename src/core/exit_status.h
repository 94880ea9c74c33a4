#pragma once
// The one place that fixes the process exit statuses.
namespace mbs {

enum class ExitStatus : int {
  complete = 0,            // the run went through
  io_failure = 1,          // an I/O failure (diagnostic on standard error)
  bad_usage = 2,           // an unknown command-line argument
  inconsistent_input = 9,  // a phase stopped the run on inconsistent input (messages on stdout)
  internal_error = 70,     // a fault of the program itself, not of its inputs (diagnostic on standard error)
};

}  // namespace mbs
