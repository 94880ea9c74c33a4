#include "app/thread_plan.h"

#include <algorithm>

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

}  // namespace mbs
