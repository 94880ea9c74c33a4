#pragma once
// The thin layer over the BLAS (OpenBLAS): the thread count and the product shape the
// back-solving needs, one DGEMM on column-major arrays passed in place.
#include <cstdint>

namespace mbs {

// The most threads the BLAS may use: its own count at start-up.
std::int32_t blas_thread_limit();
// Sets the BLAS thread count; a count of zero or less leaves the setting as it is. One
// thread also stops the library's idle helper threads.
void blas_set_threads(std::int32_t n_threads);

// out := a * b (add false) or out += a * b (add true), with a rows x common, b common x
// cols of leading dimension b_ld >= common, out rows x cols (leading dimension out_ld).
void multiply_into(const double* a, const double* b, std::int64_t b_ld, std::int64_t rows, std::int64_t cols,
                   std::int64_t common, double* out, std::int64_t out_ld, bool add);

}  // namespace mbs
