#include "app/thread_plan.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace mbs {

ThreadPlan plan_threads(std::int32_t requested, std::int32_t blas_limit, int cores) {
  ThreadPlan plan;
  plan.shown = std::min(requested, blas_limit);
  // The matrix's products are the program's own: the BLAS's limit only caps the count
  // the run shows, as it did when the BLAS computed them.
  plan.backsolve_workers = std::clamp<int>(plan.shown > 0 ? plan.shown : blas_limit, 1, std::max(cores, 1));
  plan.parse_workers = std::clamp<int>(requested, 1, std::max(cores, 1));
  return plan;
}

int usable_cores() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

}  // namespace mbs
