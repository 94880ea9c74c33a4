#pragma once
// A stop on inconsistent input. The phase that finds the fault throws a RunStop carrying
// the message lines (each a finished console line, built with the text layer); unwinding
// closes the open files (an output file in progress is dropped, its earlier version
// kept), main() prints the lines and ends the process with ExitStatus::inconsistent_input.
#include <stdexcept>
#include <string>
#include <string_view>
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

// The closing line of a stop as the console shows it (a list-directed line of text begins
// with a blank): most readers' line, the parameter file's indented one, and the
// statistics file's with a full stop where its count of SNPs is wrong.
inline constexpr std::string_view kProgramStopped = " Program is stopped!";
inline constexpr std::string_view kProgramStoppedIndented = "  Program is stopped!";
inline constexpr std::string_view kProgramStoppedFullStop = "  Program is stopped.";

// Stops the run with the message lines and then the closing line.
[[noreturn]] inline void stop_program(std::vector<std::string> lines, std::string_view closing_line = kProgramStopped) {
  lines.emplace_back(closing_line);
  stop_run(std::move(lines));
}

}  // namespace mbs
