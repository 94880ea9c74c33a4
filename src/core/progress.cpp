#include "core/progress.h"

#include <time.h>

#include <array>

#include "textio/fixed_text.h"
#include "textio/format.h"
#include "textio/list_write.h"
#include "textio/output_unit.h"

namespace mbs {
namespace {

// The one stopwatch of the run. It lives outside the run state because every phase that
// frames a step uses it, and a start line anywhere restarts it for every end line after.
struct Stopwatch {
  std::int32_t count_rate = 0;     // ticks per second, read at every start line
  std::int32_t count_max = 0;      // largest counter value, read at every start line
  float start_cpu = 0.0F;          // process CPU seconds at the latest start line
  std::int32_t start_count = 0;    // tick counter at the latest start line
  std::int32_t end_count = 0;      // tick counter at the latest end line
  std::int32_t elapsed_count = 0;  // start_count to end_count, corrected for a wrap
};

Stopwatch stopwatch;

std::int64_t nanoseconds_of(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

std::int32_t current_ticks() { return tick_counter_at(nanoseconds_of(CLOCK_MONOTONIC)); }

// User and system time of all the process's threads (the BLAS threads included).
float process_cpu_seconds() { return static_cast<float>(nanoseconds_of(CLOCK_PROCESS_CPUTIME_ID) * 1e-9); }

}  // namespace

std::int32_t tick_counter_at(std::int64_t nanoseconds) {
  constexpr std::int64_t kNanosecondsPerTick = 1'000'000'000 / kTickRate;
  constexpr std::int64_t kPeriod = std::int64_t{kTickMax} + 1;  // the counter takes 0 .. kTickMax
  return static_cast<std::int32_t>((nanoseconds / kNanosecondsPerTick) % kPeriod);
}

std::int32_t elapsed_ticks(std::int32_t start_count, std::int32_t end_count, std::int32_t count_max) {
  // Both counts lie in 0 .. count_max, so neither the difference nor the correction overflows.
  std::int32_t elapsed = end_count - start_count;
  if (end_count < start_count) elapsed += count_max;
  return elapsed;
}

double wall_seconds(std::int32_t elapsed_count, std::int32_t count_rate) {
  return static_cast<double>(static_cast<float>(elapsed_count) / static_cast<float>(count_rate));
}

namespace {

// Appends the end line; false when a time did not fit its field and holds asterisks.
bool append_end_line(std::string& line, float cpu_seconds, double wall_seconds, std::string_view message) {
  static const Format layout = Format::parse("(F20.5,A,F20.5,2A)");
  const std::array<WriteItem, 5> items{cpu_seconds, " (", wall_seconds, ")s  : ", trim_trailing_blanks(message)};
  return append_formatted(line, layout, items);
}

}  // namespace

std::string end_line(float cpu_seconds, double wall_seconds, std::string_view message) {
  std::string line;
  append_end_line(line, cpu_seconds, wall_seconds, message);
  return line;
}

void progress_message(bool finished, std::string_view message) {
  OutputUnit& console = OutputUnit::console();
  if (!finished) {
    stopwatch.count_rate = kTickRate;
    stopwatch.count_max = kTickMax;
    stopwatch.start_count = current_ticks();
    stopwatch.start_cpu = process_cpu_seconds();
    list_write(console, {trim_trailing_blanks(message)});
    return;
  }
  float cpu_now = process_cpu_seconds();
  stopwatch.end_count = current_ticks();
  stopwatch.elapsed_count = elapsed_ticks(stopwatch.start_count, stopwatch.end_count, stopwatch.count_max);
  double wall = wall_seconds(stopwatch.elapsed_count, stopwatch.count_rate);
  float cpu = cpu_now - stopwatch.start_cpu;
  std::string line;
  if (!append_end_line(line, cpu, wall, message)) console.warn_output_conversion();
  console.write_line(line);
}

}  // namespace mbs
