#include "core/thread_plan.h"

#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace mbs {

ThreadPlan plan_threads(std::int32_t requested, std::int32_t thread_limit, int cores) {
  ThreadPlan plan;
  plan.shown = std::min(requested, thread_limit);
  plan.backsolve_workers = std::clamp<int>(plan.shown > 0 ? plan.shown : thread_limit, 1, std::max(cores, 1));
  plan.parse_workers = std::clamp<int>(requested, 1, std::max(cores, 1));
  return plan;
}

std::int32_t environment_thread_limit(int cores) {
  cores = std::max(cores, 1);
  for (const char* name : {"OPENBLAS_NUM_THREADS", "GOTO_NUM_THREADS", "OMP_NUM_THREADS"}) {
    const char* value = std::getenv(name);
    // strtol rather than atoi: the same leading integer, and no overflow on long digit strings.
    const long count = value != nullptr ? std::strtol(value, nullptr, 10) : 0;
    if (count > 0) return static_cast<std::int32_t>(std::min<long>(count, cores));
  }
  return cores;
}

int usable_cores() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

}  // namespace mbs
