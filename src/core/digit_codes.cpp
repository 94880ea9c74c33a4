#include "core/digit_codes.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace mbs {
namespace {

static_assert(std::endian::native == std::endian::little, "code k of a word is its byte k from the low end");

// Adding 125 to a byte sets its high bit exactly when the byte is 3 or more, and no byte
// carries into the next (9 + 125 < 256): eight codes are tested at once.
constexpr std::uint64_t kAdd125 = 0x7D7D7D7D7D7D7D7Du;
constexpr std::uint64_t kHighBits = 0x8080808080808080u;

std::uint64_t missing_bits(const std::int8_t* codes) {
  std::uint64_t word;
  std::memcpy(&word, codes, sizeof word);
  return (word + kAdd125) & kHighBits;
}

}  // namespace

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

// The widening is a plain loop that g++ turns into vector code; missing codes are rare, so
// they are found afterwards, eight codes at a time, and replaced.
std::int64_t widen_digit_codes(const std::int8_t* __restrict codes, const double* __restrict mean,
                               double* __restrict values, std::int64_t n) {
  for (std::int64_t s = 0; s < n; ++s) values[s] = codes[s];
  std::int64_t missing = 0;
  std::int64_t s = 0;
  for (; s + 8 <= n; s += 8) {
    for (std::uint64_t high = missing_bits(codes + s); high != 0; high &= high - 1) {
      const std::int64_t at = s + std::countr_zero(high) / 8;
      values[at] = mean[at];
      ++missing;
    }
  }
  for (; s < n; ++s) {
    if (codes[s] > 2) {
      values[s] = mean[s];
      ++missing;
    }
  }
  return missing;
}

}  // namespace mbs
