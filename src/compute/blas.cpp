#include "compute/blas.h"

#include <cblas.h>

// OpenBLAS (pthread build) stops its helper threads with this; the library starts them
// again by itself when a product is next split between threads. Weak, for BLAS builds
// without it.
extern "C" int blas_thread_shutdown_(void) __attribute__((weak));

namespace mbs {

std::int32_t blas_thread_limit() {
  // The library's count before the program changes it: the machine's cores, or fewer when
  // the environment (OPENBLAS_NUM_THREADS) says so. Read once, as every later read would
  // return the program's own setting.
  static const std::int32_t limit = openblas_get_num_threads();
  return limit;
}

void blas_set_threads(std::int32_t n_threads) {
  blas_thread_limit();  // latched before the first change
  if (n_threads <= 0 || n_threads == openblas_get_num_threads()) return;
  openblas_set_num_threads(n_threads);
  // The library starts its helpers as it loads, and each then waits for work spinning
  // for about 2^28 clock cycles (a tenth of a second) before it sleeps: at the start of
  // every run, a core taken from the readers. One BLAS thread needs no helper.
  if (n_threads == 1 && blas_thread_shutdown_) blas_thread_shutdown_();
}

}  // namespace mbs
