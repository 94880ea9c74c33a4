#include "app/thread_plan.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace mbs {

ThreadPlan plan_threads(std::int32_t requested, std::int32_t blas_limit, int cores) {
  ThreadPlan plan;
  plan.shown = std::min(requested, blas_limit);
  // One of the threads reads the matrix ahead of the products; the BLAS takes the others,
  // so that no BLAS thread spins for a core the reader needs.
  plan.backsolve_blas = plan.shown > 1 ? plan.shown - 1 : plan.shown;
  plan.parse_workers = std::clamp<int>(requested, 1, std::max(cores, 1));
  return plan;
}

int usable_cores() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

}  // namespace mbs
