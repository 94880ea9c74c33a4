#pragma once
// The run's threads, decided once from line 5 of the parameter file, the thread limit of
// the environment and the machine's cores, then handed to the steps that use them.
#include <cstdint>

namespace mbs {

// The run's threads (plan_threads), decided once after the parameter file.
struct ThreadPlan {
  std::int32_t shown = 0;           // line 5 capped at the environment's limit: the count both thread lines print
  int backsolve_workers = 1;        // threads that read and multiply the matrix: shown (<= 0: the environment's limit) within the cores
  int parse_workers = 1;            // threads that parse genotype chunks and multiply them: line 5 within 1 and the cores
};


// requested: line 5; thread_limit: environment_thread_limit(); cores: the machine's (at
// least 1).
ThreadPlan plan_threads(std::int32_t requested, std::int32_t thread_limit, int cores);

// The cap on the count the run shows. The matrix products once ran inside a BLAS library,
// which took its count from the environment, and scripts set it there: so the count is
// still the first positive of OPENBLAS_NUM_THREADS, GOTO_NUM_THREADS and OMP_NUM_THREADS,
// each read as its leading integer, and the cores where none is set; never more than
// the cores.
std::int32_t environment_thread_limit(int cores);

// The cores this process may run on (its affinity: a run started with taskset or in a
// container limited to some cores gets those), at least 1.
int usable_cores();

}  // namespace mbs
