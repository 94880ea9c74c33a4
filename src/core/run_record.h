#pragma once
// What the run notes as it goes for the page of --report: each step's times, as its end
// line prints them, and each warning, as standard output shows it. Main thread only.
#include <string>
#include <vector>

namespace mbs {

struct StepTime {
  std::string name;     // the end line's message, trimmed
  float cpu_seconds;    // since the step's start line
  double wall_seconds;
};

// Forgets what an earlier run in this process noted.
void clear_run_record();

void note_step(std::string name, float cpu_seconds, double wall_seconds);
void note_warning(std::string text);

const std::vector<StepTime>& noted_steps();
const std::vector<std::string>& noted_warnings();

}  // namespace mbs
