#pragma once
// The console framing of the run's steps: a start line names the step and restarts the
// stopwatch; an end line reports CPU and wall-clock seconds since the latest start line.
#include <string>
#include <string_view>

namespace mbs {

void phase_start(std::string_view message);
void phase_end(std::string_view message);

// The end line without terminator: CPU seconds (columns 1-20), " (", wall-clock seconds
// (23-42), ")s  : ", the message without trailing blanks from column 49.
std::string end_line(float cpu_seconds, double wall_seconds, std::string_view message);

}  // namespace mbs
