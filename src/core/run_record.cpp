/*
 * Keeps step times and warnings in two function-local static lists, appended to in call order and
 * returned by reference, so a later note or clear changes what a caller still holds.
 */
#include "core/run_record.h"

#include <utility>

namespace mbs {
namespace {

std::vector<StepTime>& steps() {
  static std::vector<StepTime> list;
  return list;
}

std::vector<std::string>& warnings() {
  static std::vector<std::string> list;
  return list;
}

}  // namespace

void clear_run_record() {
  steps().clear();
  warnings().clear();
}

void note_step(std::string name, float cpu_seconds, double wall_seconds) {
  steps().push_back({std::move(name), cpu_seconds, wall_seconds});
}

void note_warning(std::string text) { warnings().push_back(std::move(text)); }

const std::vector<StepTime>& noted_steps() { return steps(); }
const std::vector<std::string>& noted_warnings() { return warnings(); }

}  // namespace mbs
