#include "core/digit_codes.h"

#include <algorithm>

namespace mbs {

// Compiled for AVX2 as well as for the baseline, picked when the program starts.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
__attribute__((target_clones("avx2", "default")))
#endif
std::int64_t count_missing_digits(const std::int8_t* codes, std::int64_t n) {
  // Byte counters, one per code of a 32-byte vector, in runs short enough that none
  // overflows: a plain loop that g++ turns into vector compares and subtractions.
  constexpr int kWidth = 32;
  constexpr std::int64_t kRun = 255 * kWidth;
  std::int64_t missing = 0;
  for (std::int64_t start = 0; start < n; start += kRun) {
    const std::int64_t end = std::min(n, start + kRun);
    std::uint8_t counters[kWidth] = {};
    std::int64_t s = start;
    for (; s + kWidth <= end; s += kWidth)
      for (int j = 0; j < kWidth; ++j) counters[j] += codes[s + j] > 2 ? 1 : 0;
    for (int j = 0; j < kWidth; ++j) missing += counters[j];
    for (; s < end; ++s) missing += codes[s] > 2 ? 1 : 0;
  }
  return missing;
}

}  // namespace mbs
