// Breeding values of the genotyped animals: per animal and trait the intercept plus the
// sum over loci of the genotype value times the effect. The values enter as they are: the
// locus means are already in the intercepts.
#include "compute/gebv_recompute.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/vector_code.h"

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

namespace mbs {
namespace {

// Every breeding value is a sum over loci taken in one fixed order, whatever the path:
// loci in blocks of kBlock; within a block, sixteen lanes (lane j sums the loci s with
// s mod 16 = j of the whole groups of sixteen), combined pairwise (lane j + lane j + 8,
// then j + 4, j + 2, j + 1), then the block's last loci one by one; the blocks' sums are
// added in order, and the intercept last. Sixteen lanes are four vectors of four sums,
// enough that an addition never waits for the one before it. The scalar path and the
// vector path below give the same bits (multiplications and additions are never fused).
constexpr int kLanes = 16;
constexpr std::int64_t kBlock = 512;

// One block of one animal: sums[t] += its dot product with effect column t, for the
// block's `n` loci. g: the block's genotype values.
void add_block_scalar(const double* __restrict g, const double* const* e, std::int64_t n_traits, std::int64_t n,
                      double* sums) {
  for (std::int64_t t = 0; t < n_traits; ++t) {
    const double* __restrict effect = e[t];
    double lanes[kLanes] = {};
    std::int64_t s = 0;
    for (; s + kLanes <= n; s += kLanes) {
      for (int j = 0; j < kLanes; ++j) lanes[j] += g[s + j] * effect[s + j];
    }
    for (int width = kLanes / 2; width > 0; width /= 2) {
      for (int j = 0; j < width; ++j) lanes[j] += lanes[j + width];
    }
    double total = lanes[0];
    for (; s < n; ++s) total += g[s] * effect[s];
    sums[t] += total;
  }
}

// A digit code as its value: a missing one (3 and above) as the locus mean.
inline double code_value(std::int8_t code, double locus_mean) {
  return code > 2 ? locus_mean : static_cast<double>(code);
}

#if defined(__GNUC__) && defined(__x86_64__)
#define MBS_AVX2_KERNEL 1

// A vector kernel's block total from its last four lanes: lanes j + 2 onto j, j + 1 onto
// j, then the loci from `from` to the block's end one by one.
inline double block_total(const double lanes[4], const std::int8_t* codes, const double* values, const double* mean,
                          const double* effect, std::int64_t from, std::int64_t n) {
  double total = (lanes[0] + lanes[2]) + (lanes[1] + lanes[3]);
  for (std::int64_t k = from; k < n; ++k) {
    total += (codes != nullptr ? code_value(codes[k], mean[k]) : values[k]) * effect[k];
  }
  return total;
}

// The same block with AVX2, up to kTraits = 3 traits at once: the genotypes are loaded
// (digit codes widened and their missing ones replaced) once for all of them, and the
// twelve vectors of sums stay in registers.
template <int kTraits, bool kDigits>
MBS_TARGET_AVX2 void add_block_avx2(const std::int8_t* __restrict codes, const double* __restrict values,
                                    const double* __restrict mean, const double* const* e, std::int64_t n,
                                    double* sums) {
  __m256d lanes[kTraits][4];
  #pragma GCC unroll 4
  for (int t = 0; t < kTraits; ++t)
    for (int q = 0; q < 4; ++q) lanes[t][q] = _mm256_setzero_pd();
  const __m256d two = _mm256_set1_pd(2.0);
  std::int64_t s = 0;
  for (; s + kLanes <= n; s += kLanes) {
    #pragma GCC unroll 4
    for (int q = 0; q < 4; ++q) {
      const std::int64_t at = s + 4 * q;
      __m256d g;
      if constexpr (kDigits) {
        std::int32_t four;
        __builtin_memcpy(&four, codes + at, sizeof four);
        const __m256d code = _mm256_cvtepi32_pd(_mm_cvtepi8_epi32(_mm_cvtsi32_si128(four)));
        g = _mm256_blendv_pd(code, _mm256_loadu_pd(mean + at), _mm256_cmp_pd(code, two, _CMP_GT_OQ));
      } else {
        g = _mm256_loadu_pd(values + at);
      }
      #pragma GCC unroll 4
      for (int t = 0; t < kTraits; ++t)
        lanes[t][q] = _mm256_add_pd(lanes[t][q], _mm256_mul_pd(g, _mm256_loadu_pd(e[t] + at)));
    }
  }
  #pragma GCC unroll 4
  for (int t = 0; t < kTraits; ++t) {
    // Lanes j + 8 onto j, then j + 4 onto j: vector 2 onto 0 and 3 onto 1, then 1 onto 0.
    const __m256d four =
        _mm256_add_pd(_mm256_add_pd(lanes[t][0], lanes[t][2]), _mm256_add_pd(lanes[t][1], lanes[t][3]));
    double lanes_left[4];
    _mm256_storeu_pd(lanes_left, four);
    sums[t] += block_total(lanes_left, codes, values, mean, e[t], s, n);
  }
}

// g++ 12's AVX-512 conversion intrinsics start from an undefined vector, which its own
// warnings take for an uninitialised variable.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
// The same with AVX-512: eight sums per vector, so the sixteen lanes of a trait are two
// vectors and up to four traits keep theirs in registers; half the instructions of AVX2.
template <int kTraits, bool kDigits>
MBS_TARGET_AVX512 void add_block_avx512(const std::int8_t* __restrict codes, const double* __restrict values,
                                        const double* __restrict mean, const double* const* e, std::int64_t n,
                                        double* sums) {
  __m512d lanes[kTraits][2];
  #pragma GCC unroll 4
  for (int t = 0; t < kTraits; ++t)
    for (int h = 0; h < 2; ++h) lanes[t][h] = _mm512_setzero_pd();
  const __m512d two = _mm512_set1_pd(2.0);
  std::int64_t s = 0;
  for (; s + kLanes <= n; s += kLanes) {
    #pragma GCC unroll 2
    for (int h = 0; h < 2; ++h) {
      const std::int64_t at = s + 8 * h;
      __m512d g;
      if constexpr (kDigits) {
        const __m512d code =
            _mm512_cvtepi32_pd(_mm256_cvtepi8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(codes + at))));
        // A plain load and a blend, not a masked load: with every lane off (no missing
        // code, the common case) the masked load made whole runs up to ten times slower
        // on an AMD Zen 5, in some runs and not others, as the arrays happened to lie.
        __m512d means = _mm512_loadu_pd(mean + at);
        __asm__("" : "+v"(means));  // kept a load of its own: the compiler would fold it into a masked one
        g = _mm512_mask_blend_pd(_mm512_cmp_pd_mask(code, two, _CMP_GT_OQ), code, means);
      } else {
        g = _mm512_loadu_pd(values + at);
      }
      #pragma GCC unroll 4
      for (int t = 0; t < kTraits; ++t)
        lanes[t][h] = _mm512_add_pd(lanes[t][h], _mm512_mul_pd(g, _mm512_loadu_pd(e[t] + at)));
    }
  }
  #pragma GCC unroll 4
  for (int t = 0; t < kTraits; ++t) {
    // Lanes j + 8 onto j (vector 1 onto 0), then j + 4 onto j (upper half onto lower).
    const __m512d eight = _mm512_add_pd(lanes[t][0], lanes[t][1]);
    const __m256d four = _mm256_add_pd(_mm512_castpd512_pd256(eight), _mm512_extractf64x4_pd(eight, 1));
    double lanes_left[4];
    _mm256_storeu_pd(lanes_left, four);
    sums[t] += block_total(lanes_left, codes, values, mean, e[t], s, n);
  }
}
#pragma GCC diagnostic pop
#endif

#ifdef MBS_AVX2_KERNEL
// The block of one animal, all traits, with the widest vector kernel the processor and
// `kernel` allow; false when neither applies. Digit codes or values are a template
// argument, so that the kernels' loops hold no test of them.
template <bool kDigits>
bool add_block_vector(const std::int8_t* codes, const double* values, const double* mean, const double* const* e,
                      std::int64_t n_traits, std::int64_t n, double* sums, SumKernel kernel) {
  const bool avx512 = cpu_has_avx512();
  const bool avx2 = cpu_has_avx2();
  if (avx512 && kernel == SumKernel::widest) {
    for (std::int64_t t = 0; t < n_traits; t += 4) {
      switch (std::min<std::int64_t>(4, n_traits - t)) {
        case 4: add_block_avx512<4, kDigits>(codes, values, mean, e + t, n, sums + t); break;
        case 3: add_block_avx512<3, kDigits>(codes, values, mean, e + t, n, sums + t); break;
        case 2: add_block_avx512<2, kDigits>(codes, values, mean, e + t, n, sums + t); break;
        default: add_block_avx512<1, kDigits>(codes, values, mean, e + t, n, sums + t); break;
      }
    }
    return true;
  }
  if (avx2 && kernel != SumKernel::portable) {
    for (std::int64_t t = 0; t < n_traits; t += 3) {
      switch (std::min<std::int64_t>(3, n_traits - t)) {
        case 3: add_block_avx2<3, kDigits>(codes, values, mean, e + t, n, sums + t); break;
        case 2: add_block_avx2<2, kDigits>(codes, values, mean, e + t, n, sums + t); break;
        default: add_block_avx2<1, kDigits>(codes, values, mean, e + t, n, sums + t); break;
      }
    }
    return true;
  }
  return false;
}
#endif

// The block of one animal, all traits.
void add_block(const std::int8_t* codes, const double* values, const double* mean, const double* const* e,
               std::int64_t n_traits, std::int64_t n, double* sums, SumKernel kernel) {
#ifdef MBS_AVX2_KERNEL
  if (codes != nullptr ? add_block_vector<true>(codes, values, mean, e, n_traits, n, sums, kernel)
                       : add_block_vector<false>(codes, values, mean, e, n_traits, n, sums, kernel)) {
    return;
  }
#else
  (void)kernel;
#endif
  double block[kBlock];
  if (codes != nullptr) {
    for (std::int64_t s = 0; s < n; ++s) block[s] = code_value(codes[s], mean[s]);
    values = block;
  }
  add_block_scalar(values, e, n_traits, n, sums);
}

}  // namespace

void breeding_values(std::span<const AnimalGenotypes> animals, const double* mean, std::int64_t n_snps,
                     const SnpEffects& effects, double* values, SumKernel kernel) {
  const Array2<double>& e = effects.effects;
  const std::int64_t n_traits = e.cols();
  const auto n_animals = static_cast<std::int64_t>(animals.size());
  // A block's effects (every trait) stay in the first-level cache while every animal's
  // codes of the block pass: the effects are read from memory once per call, not once per
  // animal.
  std::vector<const double*> block_effects(static_cast<std::size_t>(n_traits));
  for (std::int64_t k = 0; k < n_animals * n_traits; ++k) values[k] = 0.0;
  for (std::int64_t start = 0; start < n_snps; start += kBlock) {
    const std::int64_t length = std::min(kBlock, n_snps - start);
    for (std::int64_t t = 0; t < n_traits; ++t) block_effects[t] = e.column(t) + start;
    for (std::int64_t a = 0; a < n_animals; ++a) {
      const AnimalGenotypes& animal = animals[a];
      if (animal.digits != nullptr) {
        add_block(animal.digits + start, nullptr, mean + start, block_effects.data(), n_traits, length,
                  values + a * n_traits, kernel);
      } else {
        add_block(nullptr, animal.values + start, nullptr, block_effects.data(), n_traits, length,
                  values + a * n_traits, kernel);
      }
    }
  }
  for (std::int64_t a = 0; a < n_animals; ++a)
    for (std::int64_t t = 0; t < n_traits; ++t) values[a * n_traits + t] += effects.intercept[t];
}

void breeding_values(const double* genotypes, std::int64_t n_snps, std::int64_t n_animals, const SnpEffects& effects,
                     double* values) {
  std::vector<AnimalGenotypes> animals(static_cast<std::size_t>(n_animals));
  for (std::int64_t a = 0; a < n_animals; ++a) animals[a].values = genotypes + a * n_snps;
  breeding_values(animals, nullptr, n_snps, effects, values);
}

}  // namespace mbs
