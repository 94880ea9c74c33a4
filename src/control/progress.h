#pragma once
// Start and end lines around every long step, timed by one stopwatch shared by the run:
// a start line restarts it, an end line reports CPU and wall-clock seconds since then.
#include <string_view>

namespace mbs {

void progress_message(bool finished, std::string_view message);

}  // namespace mbs
