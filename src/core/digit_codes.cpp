#include "core/digit_codes.h"

#include <algorithm>

#include "core/vector_code.h"

namespace mbs {
namespace {

[[gnu::always_inline]] inline std::int64_t count_missing_digits_body(const std::int8_t* codes, std::int64_t n) {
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

}  // namespace

// Compiled for AVX2 as well as for the baseline, picked when the program starts.
MBS_AVX2_AND_BASELINE(std::int64_t, count_missing_digits, (const std::int8_t* codes, std::int64_t n), (codes, n))

}  // namespace mbs
