#pragma once
// The run's one stopwatch, behind the start and end lines of every long step: a start
// line restarts it, an end line reads CPU and wall-clock seconds since then. It is one
// for the whole run because an end line measures from the latest start line, whichever
// step printed it.
//
// The wall clock is a 32-bit tick counter at 10000 ticks per second that runs up to
// 2147483647 and starts again from 0 (about every 60 hours); a reading after a wrap
// corrects the difference once by adding the counter's maximum.
#include <cstdint>

namespace mbs {

struct StopwatchReading {
  float cpu_seconds;    // process CPU time (every thread, the BLAS's included) since the restart
  double wall_seconds;  // wall-clock time since the restart, from the tick counter
};

void restart_stopwatch();
StopwatchReading read_stopwatch();

// The stopwatch's arithmetic, apart from the clocks.
inline constexpr std::int32_t kTickRate = 10000;        // ticks per second
inline constexpr std::int32_t kTickMax = 2147483647;    // largest counter value, then 0

// The counter value at a monotonic time of `nanoseconds` since the clock's epoch.
std::int32_t tick_counter_at(std::int64_t nanoseconds);
// Ticks from start_count to end_count, corrected once when the counter wrapped between them.
std::int32_t elapsed_ticks(std::int32_t start_count, std::int32_t end_count, std::int32_t count_max);
// Seconds of elapsed_count ticks: divided in single precision, then widened.
double wall_seconds(std::int32_t elapsed_count, std::int32_t count_rate);

}  // namespace mbs
