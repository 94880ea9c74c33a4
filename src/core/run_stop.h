#pragma once
// A stop on inconsistent input. The phase that finds the fault throws a RunStop carrying
// the message lines (each a finished console line, built with the text layer); unwinding
// closes the open files (an output file in progress is dropped, its earlier version
// kept), main() prints the lines and ends the process with ExitStatus::inconsistent_input.
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace mbs {

class RunStop : public std::runtime_error {
 public:
  explicit RunStop(std::vector<std::string> lines)
      : std::runtime_error("run stopped on inconsistent input"), lines_(std::move(lines)) {}
  const std::vector<std::string>& lines() const { return lines_; }  // console lines, without terminators

 private:
  std::vector<std::string> lines_;
};

[[noreturn]] inline void stop_run(std::vector<std::string> lines) { throw RunStop(std::move(lines)); }

}  // namespace mbs
