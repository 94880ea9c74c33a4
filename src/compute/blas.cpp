#include "compute/blas.h"

#include <cblas.h>

#include <limits>
#include <stdexcept>

// OpenBLAS (pthread build) stops its helper threads with this; the library starts them
// again by itself when a product is next split between threads. Weak, for BLAS builds
// without it.
extern "C" int blas_thread_shutdown_(void) __attribute__((weak));

namespace mbs {
namespace {

// The reference DGEMM takes 32-bit dimensions; refuse rather than truncate.
int dim(std::int64_t n) {
  if (n < 0 || n > std::numeric_limits<int>::max()) throw std::length_error("matrix dimension exceeds the BLAS's 32-bit range");
  return static_cast<int>(n);
}

}  // namespace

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

void multiply_into(const double* a, const double* b, std::int64_t b_ld, std::int64_t rows, std::int64_t cols,
                   std::int64_t common, double* out, std::int64_t out_ld, bool add) {
  if (rows <= 0 || cols <= 0) return;
  if (common <= 0) {  // an empty sum adds nothing; as a first product it is zero
    if (!add) {
      for (std::int64_t j = 0; j < cols; ++j)
        for (std::int64_t i = 0; i < rows; ++i) out[j * out_ld + i] = 0.0;
    }
    return;
  }
  cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, dim(rows), dim(cols), dim(common), 1.0, a, dim(rows), b,
              dim(b_ld), add ? 1.0 : 0.0, out, dim(out_ld));
}

}  // namespace mbs
