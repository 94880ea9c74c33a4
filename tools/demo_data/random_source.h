#pragma once
// The generator's random numbers. The engine is std::mt19937_64, whose output sequence
// the C++ standard fixes; the distributions are written out here because the standard
// library's are not required to give the same values on every implementation. So a seed
// gives the same data set with any compiler (given the same libm for log and cos).
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>

namespace demo {

// A seed for one purpose of the simulation (frequencies, genotypes, effects, ...), so
// that changing one option (say, the number of young animals) does not change the
// numbers drawn for another purpose. SplitMix64's mixing step.
inline std::uint64_t stream_seed(std::uint64_t seed, std::uint64_t purpose) {
  std::uint64_t z = seed + purpose * 0x9E3779B97F4A7C15ULL;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

class RandomSource {
 public:
  explicit RandomSource(std::uint64_t seed) : engine_(seed) {}

  // Uniform on [0, 1), from the top 53 bits of one draw.
  double uniform() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }
  double uniform(double low, double high) { return low + (high - low) * uniform(); }

  // Uniform on 0 .. n-1 (n >= 1), unbiased: draws in the incomplete last block are redrawn.
  std::uint64_t below(std::uint64_t n) {
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % n;
    std::uint64_t x;
    do x = engine_();
    while (x >= limit);
    return x % n;
  }

  bool chance(double probability) { return uniform() < probability; }

  // Standard normal, by the Box-Muller transform; the second value of a pair is kept.
  double normal() {
    if (has_spare_) {
      has_spare_ = false;
      return spare_;
    }
    const double radius = std::sqrt(-2.0 * std::log(1.0 - uniform()));  // 1 - u is in (0, 1]
    const double angle = 2.0 * std::numbers::pi * uniform();
    spare_ = radius * std::sin(angle);
    has_spare_ = true;
    return radius * std::cos(angle);
  }

 private:
  std::mt19937_64 engine_;
  bool has_spare_ = false;
  double spare_ = 0.0;
};

}  // namespace demo
