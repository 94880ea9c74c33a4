#include "core/stopwatch.h"

#include <time.h>

namespace mbs {
namespace {

struct Stopwatch {
  float start_cpu = 0.0F;        // process CPU seconds at the latest restart
  std::int32_t start_count = 0;  // tick counter at the latest restart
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

void restart_stopwatch() {
  stopwatch.start_count = current_ticks();
  stopwatch.start_cpu = process_cpu_seconds();
}

StopwatchReading read_stopwatch() {
  const float cpu_now = process_cpu_seconds();
  const std::int32_t elapsed = elapsed_ticks(stopwatch.start_count, current_ticks(), kTickMax);
  return {cpu_now - stopwatch.start_cpu, wall_seconds(elapsed, kTickRate)};
}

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

}  // namespace mbs
