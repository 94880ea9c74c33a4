#pragma once
// Start and end lines around every long step, timed by one stopwatch shared by the run:
// a start line restarts it, an end line reports CPU and wall-clock seconds since then.
//
// The wall clock is a 32-bit tick counter at 10000 ticks per second that runs up to
// 2147483647 and starts again from 0 (about every 60 hours); an end line after a wrap
// corrects the difference once by adding the counter's maximum.
#include <cstdint>
#include <string>
#include <string_view>

namespace mbs {

// finished false: the start line (restarts the stopwatch); true: the end line.
void progress_message(bool finished, std::string_view message);

// The stopwatch's arithmetic and layout, apart from the clocks.
inline constexpr std::int32_t kTickRate = 10000;        // ticks per second
inline constexpr std::int32_t kTickMax = 2147483647;    // largest counter value, then 0

// The counter value at a monotonic time of `nanoseconds` since the clock's epoch.
std::int32_t tick_counter_at(std::int64_t nanoseconds);
// Ticks from start_count to end_count, corrected once when the counter wrapped between them.
std::int32_t elapsed_ticks(std::int32_t start_count, std::int32_t end_count, std::int32_t count_max);
// Seconds of elapsed_count ticks: divided in single precision, then widened.
double wall_seconds(std::int32_t elapsed_count, std::int32_t count_rate);
// The end line without terminator: CPU seconds (columns 1-20), " (", wall-clock seconds
// (23-42), ")s  : ", the message without trailing blanks from column 49.
std::string end_line(float cpu_seconds, double wall_seconds, std::string_view message);

}  // namespace mbs
