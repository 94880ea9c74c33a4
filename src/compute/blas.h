#pragma once
// The thin layer over the BLAS (OpenBLAS): its thread count. The program's products are
// loops of its own; the library's count still caps the threads the run shows, and its
// idle helper threads must be stopped so that they leave the cores to the run.
#include <cstdint>

namespace mbs {

// The most threads the BLAS may use: its own count at start-up.
std::int32_t blas_thread_limit();
// Sets the BLAS thread count; a count of zero or less leaves the setting as it is. One
// thread also stops the library's idle helper threads.
void blas_set_threads(std::int32_t n_threads);

}  // namespace mbs
