// Breeding values of the genotyped animals: per animal and trait the intercept plus the
// sum over loci of the genotype value times the effect. The values enter as they are: the
// locus means are already in the intercepts.
#include "compute/gebv_recompute.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/digit_codes.h"

namespace mbs {
namespace {

// Compiled for AVX2 as well as for the baseline, picked when the program starts.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define MBS_WITH_AVX2_CLONE __attribute__((target_clones("avx2", "default")))
#else
#define MBS_WITH_AVX2_CLONE
#endif

// Sum of g[s] * e[s] over n loci in sixteen lanes, combined in a fixed order: the same
// bits whatever the chunk an animal falls in. Sixteen separate lanes are four vectors of
// sums, enough that an addition never waits for the one before it (each takes four
// cycles), where one chain of additions would.
constexpr int kLanes = 16;

MBS_WITH_AVX2_CLONE
double dot(const double* __restrict g, const double* __restrict e, std::int64_t n) {
  double lanes[kLanes] = {};
  std::int64_t s = 0;
  for (; s + kLanes <= n; s += kLanes) {
    for (int j = 0; j < kLanes; ++j) lanes[j] += g[s + j] * e[s + j];
  }
  for (int width = kLanes / 2; width > 0; width /= 2) {
    for (int j = 0; j < width; ++j) lanes[j] += lanes[j + width];
  }
  double total = lanes[0];
  for (; s < n; ++s) total += g[s] * e[s];
  return total;
}

}  // namespace

void breeding_values(const double* genotypes, std::int64_t n_snps, std::int64_t n_animals, const SnpEffects& effects,
                     double* values) {
  const Array2<double>& e = effects.effects;
  const std::int64_t n_traits = e.cols();
  // Loci in blocks whose effects (every trait) stay in the first-level cache while each
  // animal's values of the block pass.
  constexpr std::int64_t kBlock = 512;  // as in breeding_values_of_digits
  for (std::int64_t k = 0; k < n_animals * n_traits; ++k) values[k] = 0.0;
  for (std::int64_t start = 0; start < n_snps; start += kBlock) {
    const std::int64_t length = std::min(kBlock, n_snps - start);
    for (std::int64_t a = 0; a < n_animals; ++a) {
      const double* g = genotypes + a * n_snps + start;
      for (std::int64_t t = 0; t < n_traits; ++t) values[a * n_traits + t] += dot(g, e.column(t) + start, length);
    }
  }
  for (std::int64_t a = 0; a < n_animals; ++a)
    for (std::int64_t t = 0; t < n_traits; ++t) values[a * n_traits + t] += effects.intercept[t];
}

void breeding_values_of_digits(const std::int8_t* codes, const double* mean, std::int64_t n_snps,
                               const SnpEffects& effects, double* values) {
  const Array2<double>& e = effects.effects;
  const std::int64_t n_traits = e.cols();
  // The same blocks and sums as breeding_values: a block of codes is widened into values
  // in the first-level cache, and only there.
  constexpr std::int64_t kBlock = 512;
  double block[kBlock];
  for (std::int64_t t = 0; t < n_traits; ++t) values[t] = 0.0;
  for (std::int64_t start = 0; start < n_snps; start += kBlock) {
    const std::int64_t length = std::min(kBlock, n_snps - start);
    widen_digit_codes(codes + start, mean + start, block, length);
    for (std::int64_t t = 0; t < n_traits; ++t) values[t] += dot(block, e.column(t) + start, length);
  }
  for (std::int64_t t = 0; t < n_traits; ++t) values[t] += effects.intercept[t];
}

}  // namespace mbs
