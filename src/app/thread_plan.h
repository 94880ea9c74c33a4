#pragma once
// The run's threads, decided once from line 5 of the parameter file, the BLAS's own limit
// and the machine's cores, then handed to the steps that use them.
#include <cstdint>

#include "core/run_state.h"

namespace mbs {

// requested: line 5; blas_limit: the BLAS's count before the program changed it; cores:
// the machine's (at least 1).
ThreadPlan plan_threads(std::int32_t requested, std::int32_t blas_limit, int cores);

// The cores this process may run on (its affinity: a run started with taskset or in a
// container limited to some cores gets those), at least 1.
int usable_cores();

}  // namespace mbs
