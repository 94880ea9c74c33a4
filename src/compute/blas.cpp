#include "compute/blas.h"

#include <cblas.h>

#include <limits>
#include <stdexcept>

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
  if (n_threads > 0) openblas_set_num_threads(n_threads);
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
