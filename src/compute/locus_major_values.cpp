// The .bed kernel turns four loci of four animals (one byte per locus) into four 8-bit
// combinations, one per animal: put side by side in a word, the four bytes are a 4 x 4
// matrix of two-bit codes (locus by animal), and its transpose holds in byte k the codes
// of animal k at the four loci. Each combination then picks one precomputed sum of four
// contributions per trait.
#include "compute/locus_major_values.h"

#include <algorithm>

#include "core/vector_code.h"

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

namespace mbs {
namespace {

constexpr std::int64_t kLociPerGroup = 4;
// Groups whose tables are used together by one pass over the animals: their tables (8 KiB
// each for up to 4 traits) stay in the first- and second-level caches while the sums of
// sixteen animals stay in registers across them.
constexpr std::int64_t kGroupsPerPanel = 8;
// Traits whose tables are made and used together: 8 groups x 256 combinations x 8 traits
// are 128 KiB of tables, which the second-level cache holds.
constexpr std::int64_t kTraitBlock = 8;

// table[combination x width + t]: the sum over the group's four loci of the value of that
// locus's code in the combination times its effect on trait first_trait + t, summed in
// locus order; traits n_traits to width - 1 are 0. The sums of the first two loci's 16 code pairs,
// then of the first three's 64 triples, are made once and extended, four traits to a
// vector (width is a multiple of four): each trait's sums as one at a time would make them.
[[gnu::always_inline]] inline void build_group_table_body(const PackedCodeValues* code_values,
                                                          const SnpEffects& effects, std::int64_t first_locus,
                                                          std::int64_t n_loci, std::int64_t first_trait,
                                                          std::int64_t n_traits, std::int64_t width,
                                                          double* table) {
  constexpr std::int64_t kFewWidth = 16;
  // Contribution of code c of the group's locus i to trait t at parts[(i x 4 + c) x width + t];
  // the sums of code pairs and triples beside.
  double few[(kLociPerGroup * 4 + 16 + 64) * kFewWidth];
  std::vector<double> large;
  double* parts = few;
  if (width > kFewWidth) {
    large.resize(static_cast<std::size_t>((kLociPerGroup * 4 + 16 + 64) * width));
    parts = large.data();
  }
  double* pairs = parts + kLociPerGroup * 4 * width;
  double* triples = pairs + 16 * width;
  std::fill(parts, parts + kLociPerGroup * 4 * width, 0.0);
  for (std::int64_t i = 0; i < std::min(n_loci, kLociPerGroup); ++i) {
    for (std::int64_t t = 0; t < n_traits; ++t) {
      const double effect = effects.effects.at(first_locus + i, first_trait + t);
      for (int c = 0; c < 4; ++c) parts[(i * 4 + c) * width + t] = code_values[i].value[c] * effect;
    }
  }
  // Each code of the next locus extends every sum so far: entry (code x entries + e) of
  // out is entry e of sums plus that code's contribution. The combination's bits of the
  // earlier loci are its low bits, so the entries come out in combination order.
  const auto extend = [&](const double* sums, std::int64_t entries, std::int64_t locus, double* out) {
    for (int code = 0; code < 4; ++code) {
      const double* part = parts + (locus * 4 + code) * width;
      double* to = out + code * entries * width;
      if (width == 4) {
        const Double4 p = *reinterpret_cast<const Double4Unaligned*>(part);
        for (std::int64_t e = 0; e < entries; ++e)
          *reinterpret_cast<Double4Unaligned*>(to + 4 * e) =
              *reinterpret_cast<const Double4Unaligned*>(sums + 4 * e) + p;
      } else if (width == 8) {  // a block of eight traits: two vectors, the loop unrolled
        const Double4 p0 = *reinterpret_cast<const Double4Unaligned*>(part);
        const Double4 p1 = *reinterpret_cast<const Double4Unaligned*>(part + 4);
        for (std::int64_t e = 0; e < entries; ++e) {
          *reinterpret_cast<Double4Unaligned*>(to + 8 * e) = *reinterpret_cast<const Double4Unaligned*>(sums + 8 * e) + p0;
          *reinterpret_cast<Double4Unaligned*>(to + 8 * e + 4) =
              *reinterpret_cast<const Double4Unaligned*>(sums + 8 * e + 4) + p1;
        }
      } else {
        for (std::int64_t e = 0; e < entries; ++e)
          for (std::int64_t t = 0; t < width; t += 4)
            *reinterpret_cast<Double4Unaligned*>(to + e * width + t) =
                *reinterpret_cast<const Double4Unaligned*>(sums + e * width + t) +
                *reinterpret_cast<const Double4Unaligned*>(part + t);
      }
    }
  };
  extend(parts, 4, 1, pairs);
  extend(pairs, 16, 2, triples);
  extend(triples, 64, 3, table);
}

MBS_AVX2_AND_BASELINE(void, build_group_table,
                      (const PackedCodeValues* code_values, const SnpEffects& effects, std::int64_t first_locus,
                       std::int64_t n_loci, std::int64_t first_trait, std::int64_t n_traits, std::int64_t width,
                       double* table),
                      (code_values, effects, first_locus, n_loci, first_trait, n_traits, width, table))

// Quads (bytes of four animals) whose combinations are made at once: a panel's
// combinations of them (8 KiB) stay in the first-level cache beside its tables.
constexpr std::int64_t kChunkQuads = 256;

// The combinations of one group's four loci (rows r[0..3]) for n quads: byte k of
// combos[q] holds animal 4q + k's codes, locus i's at bits 2i. The word of the four bytes
// is transposed in two steps (swap the fields across the diagonal of each 2 x 2 block,
// then the off-diagonal blocks); the compiler makes the loop a vector loop.
[[gnu::always_inline]] inline void combine_group_body(const std::uint8_t* const* r, std::int64_t n,
                                                      std::uint32_t* combos) {
  for (std::int64_t q = 0; q < n; ++q) {
    std::uint32_t w = std::uint32_t{r[0][q]} | std::uint32_t{r[1][q]} << 8 | std::uint32_t{r[2][q]} << 16 |
                      std::uint32_t{r[3][q]} << 24;
    std::uint32_t t = (w ^ (w >> 6)) & 0x00CC00CCu;
    w ^= t ^ (t << 6);
    t = (w ^ (w >> 12)) & 0x0000F0F0u;
    w ^= t ^ (t << 12);
    combos[q] = w;
  }
}

MBS_AVX2_AND_BASELINE(void, combine_group, (const std::uint8_t* const* r, std::int64_t n, std::uint32_t* combos),
                      (r, n, combos))

// The same combinations from codes packed animal by animal: for n quads from `codes`
// (the first animal's byte of the panel's first group), byte k of combos[g x kChunkQuads
// + q] is byte g of animal 4q + k.
[[gnu::always_inline]] inline void gather_groups_body(const std::uint8_t* codes, std::int64_t bytes_per_animal,
                                                      std::int64_t n_groups, std::int64_t n, std::uint32_t* combos) {
  for (std::int64_t q = 0; q < n; ++q) {
    const std::uint8_t* a = codes + 4 * q * bytes_per_animal;
    for (std::int64_t g = 0; g < n_groups; ++g) {
      combos[g * kChunkQuads + q] = std::uint32_t{a[g]} | std::uint32_t{a[bytes_per_animal + g]} << 8 |
                                    std::uint32_t{a[2 * bytes_per_animal + g]} << 16 |
                                    std::uint32_t{a[3 * bytes_per_animal + g]} << 24;
    }
  }
}

MBS_AVX2_AND_BASELINE(void, gather_groups,
                      (const std::uint8_t* codes, std::int64_t bytes_per_animal, std::int64_t n_groups, std::int64_t n,
                       std::uint32_t* combos),
                      (codes, bytes_per_animal, n_groups, n, combos))

// The sums of kQuads x 4 animals (kWidth traits each, kWidth / 4 vectors, an animal's
// traits `stride` apart) over a panel's groups, held in registers while the groups pass.
// Each sum is a chain of dependent additions, so several animals side by side keep the
// adder busy while one addition waits for the last. Width 4, the common case of up to
// four traits, is one vector per animal.
template <std::int64_t kWidth, std::int64_t kQuads>
[[gnu::always_inline]] inline void add_quads(const std::uint32_t* combos, std::int64_t n_groups,
                                             const double* tables, std::int64_t stride, double* sums) {
  constexpr std::int64_t kTable = 256 * kWidth;
  constexpr int kVectors = kWidth / 4;
  Double4 acc[kQuads][4 * kVectors];
  for (std::int64_t j = 0; j < kQuads; ++j)
    for (int k = 0; k < 4; ++k)
      for (int v = 0; v < kVectors; ++v)
        acc[j][k * kVectors + v] = *reinterpret_cast<const Double4Unaligned*>(sums + (j * 4 + k) * stride + 4 * v);
  for (std::int64_t g = 0; g < n_groups; ++g) {
    const double* table = tables + g * kTable;
    for (std::int64_t j = 0; j < kQuads; ++j) {
      const std::uint32_t word = combos[g * kChunkQuads + j];
      for (int k = 0; k < 4; ++k) {
        const double* entry = table + ((word >> (8 * k)) & 0xffu) * kWidth;
        for (int v = 0; v < kVectors; ++v)
          acc[j][k * kVectors + v] += *reinterpret_cast<const Double4Unaligned*>(entry + 4 * v);
      }
    }
  }
  for (std::int64_t j = 0; j < kQuads; ++j)
    for (int k = 0; k < 4; ++k)
      for (int v = 0; v < kVectors; ++v)
        *reinterpret_cast<Double4Unaligned*>(sums + (j * 4 + k) * stride + 4 * v) = acc[j][k * kVectors + v];
}

// n quads of a chunk (combos as combine_group made them, kChunkQuads apart per group).
template <std::int64_t kWidth>
[[gnu::always_inline]] inline void add_chunk_fixed(const std::uint32_t* combos, std::int64_t n_groups,
                                                   const double* tables, std::int64_t n, std::int64_t stride,
                                                   double* sums) {
  constexpr std::int64_t kQuads = kWidth == 4 ? 4 : 1;
  std::int64_t q = 0;
  for (; q + kQuads <= n; q += kQuads)
    add_quads<kWidth, kQuads>(combos + q, n_groups, tables, stride, sums + q * 4 * stride);
  for (; q < n; ++q) add_quads<kWidth, 1>(combos + q, n_groups, tables, stride, sums + q * 4 * stride);
}

// A block of 4 or 8 traits, whose sums stay in registers.
[[gnu::always_inline]] inline void add_chunk_body(const std::uint32_t* combos, std::int64_t n_groups,
                                                  const double* tables, std::int64_t n, std::int64_t width,
                                                  std::int64_t stride, double* sums) {
  if (width == 4) {
    add_chunk_fixed<4>(combos, n_groups, tables, n, stride, sums);
  } else {
    add_chunk_fixed<8>(combos, n_groups, tables, n, stride, sums);
  }
}

MBS_AVX2_AND_BASELINE(void, add_chunk,
                      (const std::uint32_t* combos, std::int64_t n_groups, const double* tables, std::int64_t n,
                       std::int64_t width, std::int64_t stride, double* sums),
                      (combos, n_groups, tables, n, width, stride, sums))

// Animals in runs whose sums stay in the first-level cache while a block's loci pass.
constexpr std::int64_t kValueRun = 256;

// The loci of a block into a run of animals' sums of kTraits traits (from trait t0): each
// genotype value read serves every trait, whatever their number up to four.
template <int kTraits>
[[gnu::always_inline]] inline void add_value_loci(const double* genotypes, std::int64_t n_animals,
                                                  std::int64_t n_loci, const SnpEffects& effects,
                                                  std::int64_t first_locus, std::int64_t t0, std::int64_t begin,
                                                  std::int64_t length, double (*run)[kValueRun]) {
  for (std::int64_t l = 0; l < n_loci; ++l) {
    const double* g = genotypes + l * n_animals + begin;
    double e[kTraits];
    for (int k = 0; k < kTraits; ++k) e[k] = effects.effects.at(first_locus + l, t0 + k);
    for (std::int64_t a = 0; a < length; ++a) {
#pragma GCC unroll 4
      for (int k = 0; k < kTraits; ++k) run[k][a] += g[a] * e[k];
    }
  }
}

// Locus-major values into animal-major sums (width per animal), each sum growing locus by
// locus in order. The traits go four at a time, so that each genotype value read serves
// four sums; every sum still takes its loci one after the other, multiplied then added.
[[gnu::always_inline]] inline void add_value_block_body(const double* genotypes, std::int64_t n_animals,
                                                        std::int64_t n_loci, const SnpEffects& effects,
                                                        std::int64_t first_locus, std::int64_t animal_begin,
                                                        std::int64_t animal_end, std::int64_t n_traits,
                                                        std::int64_t width, double* sums) {
  constexpr std::int64_t kRun = kValueRun;
  constexpr std::int64_t kTraits = 4;
  double run[kTraits][kRun];
  for (std::int64_t begin = animal_begin; begin < animal_end; begin += kRun) {
    const std::int64_t length = std::min(kRun, animal_end - begin);
    for (std::int64_t t0 = 0; t0 < n_traits; t0 += kTraits) {
      const std::int64_t traits = std::min(kTraits, n_traits - t0);
      for (std::int64_t k = 0; k < traits; ++k)
        for (std::int64_t a = 0; a < length; ++a) run[k][a] = sums[(begin + a) * width + t0 + k];
      switch (traits) {
        case 1: add_value_loci<1>(genotypes, n_animals, n_loci, effects, first_locus, t0, begin, length, run); break;
        case 2: add_value_loci<2>(genotypes, n_animals, n_loci, effects, first_locus, t0, begin, length, run); break;
        case 3: add_value_loci<3>(genotypes, n_animals, n_loci, effects, first_locus, t0, begin, length, run); break;
        default: add_value_loci<4>(genotypes, n_animals, n_loci, effects, first_locus, t0, begin, length, run); break;
      }
      for (std::int64_t k = 0; k < traits; ++k)
        for (std::int64_t a = 0; a < length; ++a) sums[(begin + a) * width + t0 + k] = run[k][a];
    }
  }
}

MBS_AVX2_AND_BASELINE(void, add_value_block,
                      (const double* genotypes, std::int64_t n_animals, std::int64_t n_loci, const SnpEffects& effects,
                       std::int64_t first_locus, std::int64_t animal_begin, std::int64_t animal_end,
                       std::int64_t n_traits, std::int64_t width, double* sums),
                      (genotypes, n_animals, n_loci, effects, first_locus, animal_begin, animal_end, n_traits, width,
                       sums))

// The code of one genotype value: 0, 1 and 2 as themselves, anything else 3, which must
// then be the locus mean (`other` is set where it is not).
inline unsigned call_code(double v, double locus_mean, bool& other) {
  const bool call = v == 0.0 || v == 1.0 || v == 2.0;
  other |= !call && v != locus_mean;
  return call ? static_cast<unsigned>(v) : 3u;
}

bool pack_calls_portable(const double* values, std::int64_t n_animals, std::int64_t n_loci, const double* mean,
                         std::uint8_t* codes, std::int64_t bytes_per_locus) {
  bool other = false;
  for (std::int64_t l = 0; l < n_loci; ++l) {
    std::uint8_t* row = codes + l * bytes_per_locus;
    std::fill_n(row, bytes_per_locus, std::uint8_t{0});
    for (std::int64_t a = 0; a < n_animals; ++a)
      row[a / 4] = static_cast<std::uint8_t>(row[a / 4] | call_code(values[l * n_animals + a], mean[l], other) << (2 * (a % 4)));
  }
  return !other;
}

#if defined(__GNUC__) && defined(__x86_64__)
// Four values at a time: their comparisons with 0, 1, 2 and the mean as four-bit masks,
// the code's low bits (1 or 3) and high bits (2 or 3) spread to every other bit of a byte.
MBS_TARGET_AVX2 bool pack_calls_avx2(const double* values, std::int64_t n_animals, std::int64_t n_loci,
                                     const double* mean, std::uint8_t* codes, std::int64_t bytes_per_locus) {
  static constexpr std::uint8_t kSpread[16] = {0x00, 0x01, 0x04, 0x05, 0x10, 0x11, 0x14, 0x15,
                                               0x40, 0x41, 0x44, 0x45, 0x50, 0x51, 0x54, 0x55};
  const __m256d zero = _mm256_setzero_pd(), one = _mm256_set1_pd(1.0), two = _mm256_set1_pd(2.0);
  unsigned bad = 0;
  bool other = false;
  for (std::int64_t l = 0; l < n_loci; ++l) {
    const double* value = values + l * n_animals;
    std::uint8_t* row = codes + l * bytes_per_locus;
    const __m256d locus_mean = _mm256_set1_pd(mean[l]);
    const std::int64_t whole = n_animals / 4;
    for (std::int64_t q = 0; q < whole; ++q) {
      const __m256d v = _mm256_loadu_pd(value + 4 * q);
      const unsigned m0 = static_cast<unsigned>(_mm256_movemask_pd(_mm256_cmp_pd(v, zero, _CMP_EQ_OQ)));
      const unsigned m1 = static_cast<unsigned>(_mm256_movemask_pd(_mm256_cmp_pd(v, one, _CMP_EQ_OQ)));
      const unsigned m2 = static_cast<unsigned>(_mm256_movemask_pd(_mm256_cmp_pd(v, two, _CMP_EQ_OQ)));
      const unsigned mm = static_cast<unsigned>(_mm256_movemask_pd(_mm256_cmp_pd(v, locus_mean, _CMP_EQ_OQ)));
      const unsigned rest = ~(m0 | m1 | m2) & 0xFu;
      bad |= rest & ~mm;
      row[q] = static_cast<std::uint8_t>(kSpread[m1 | rest] | kSpread[m2 | rest] << 1);
    }
    if (whole < bytes_per_locus) {
      unsigned last = 0;
      for (std::int64_t a = 4 * whole; a < n_animals; ++a) last |= call_code(value[a], mean[l], other) << (2 * (a % 4));
      row[whole] = static_cast<std::uint8_t>(last);
    }
  }
  return bad == 0 && !other;
}
#endif

bool pack_calls(const double* values, std::int64_t n_animals, std::int64_t n_loci, const double* mean,
                std::uint8_t* codes, std::int64_t bytes_per_locus) {
#if defined(__GNUC__) && defined(__x86_64__)
  if (cpu_has_avx2()) return pack_calls_avx2(values, n_animals, n_loci, mean, codes, bytes_per_locus);
#endif
  return pack_calls_portable(values, n_animals, n_loci, mean, codes, bytes_per_locus);
}

}  // namespace

PackedCodeValues packed_code_values(bool count_second, double mean) {
  return count_second ? PackedCodeValues{{0.0, mean, 1.0, 2.0}} : PackedCodeValues{{2.0, mean, 1.0, 0.0}};
}

PackedCodeValues digit_code_values(double mean) { return PackedCodeValues{{0.0, 1.0, 2.0, mean}}; }

void pack_digit_codes(const std::int8_t* digits, std::int64_t n_loci, std::uint8_t* codes) {
  const auto code = [&](std::int64_t locus) {
    return static_cast<std::uint8_t>(std::min<std::uint8_t>(static_cast<std::uint8_t>(digits[locus]), 3));
  };
  std::int64_t g = 0;
  for (; 4 * g + 4 <= n_loci; ++g) {
    codes[g] = static_cast<std::uint8_t>(code(4 * g) | code(4 * g + 1) << 2 | code(4 * g + 2) << 4 | code(4 * g + 3) << 6);
  }
  if (4 * g < n_loci) {
    std::uint8_t last = 0;
    for (std::int64_t i = 0; 4 * g + i < n_loci; ++i) last = static_cast<std::uint8_t>(last | code(4 * g + i) << (2 * i));
    codes[g] = last;
  }
}

LocusMajorSums::LocusMajorSums(std::int64_t n_animals, std::int64_t n_traits)
    : n_animals_(n_animals),
      n_traits_(n_traits),
      width_((n_traits + 3) / 4 * 4),
      sums_(static_cast<std::size_t>(n_quads() * 4 * width_), 0.0) {}

template <class Combine>
void LocusMajorSums::add_groups(std::int64_t n_loci, const PackedCodeValues* code_values, const SnpEffects& effects,
                                std::int64_t first_locus, std::int64_t quad_begin, std::int64_t quad_end,
                                std::int64_t block_begin, std::int64_t block_end, double* tables,
                                const Combine& combine) {
  // The combinations of a panel's groups for every quad, chunk after chunk: made once and
  // used by every block of traits.
  constexpr std::int64_t kChunkCombos = kGroupsPerPanel * kChunkQuads;
  const std::int64_t n_chunks = (quad_end - quad_begin + kChunkQuads - 1) / kChunkQuads;
  std::vector<std::uint32_t> combos(static_cast<std::size_t>(std::max<std::int64_t>(n_chunks, 0) * kChunkCombos));
  for (std::int64_t panel = 0; panel < n_loci; panel += kLociPerGroup * kGroupsPerPanel) {
    const std::int64_t panel_loci = std::min(kLociPerGroup * kGroupsPerPanel, n_loci - panel);
    const std::int64_t n_groups = (panel_loci + kLociPerGroup - 1) / kLociPerGroup;
    for (std::int64_t c = 0; c < n_chunks; ++c) {
      const std::int64_t chunk = quad_begin + c * kChunkQuads;
      combine(panel, n_groups, chunk, std::min(kChunkQuads, quad_end - chunk), combos.data() + c * kChunkCombos);
    }
    // The traits in blocks of eight (the last of four where the width leaves four): each
    // block's tables stay in the second-level cache while the animals pass, however many
    // the traits.
    for (std::int64_t block = block_begin; block < block_end; ++block) {
      const std::int64_t first_trait = block * kTraitBlock;
      const std::int64_t block_width = std::min(kTraitBlock, width_ - first_trait);
      const std::int64_t block_traits = std::clamp<std::int64_t>(n_traits_ - first_trait, 0, block_width);
      const std::int64_t table_size = 256 * block_width;
      for (std::int64_t g = 0; g < n_groups; ++g) {
        const std::int64_t start = panel + g * kLociPerGroup;
        build_group_table(code_values + start, effects, first_locus + start, std::min(kLociPerGroup, n_loci - start),
                          first_trait, block_traits, block_width, tables + g * table_size);
      }
      for (std::int64_t c = 0; c < n_chunks; ++c) {
        const std::int64_t chunk = quad_begin + c * kChunkQuads;
        add_chunk(combos.data() + c * kChunkCombos, n_groups, tables, std::min(kChunkQuads, quad_end - chunk),
                  block_width, width_, sums_.data() + chunk * 4 * width_ + first_trait);
      }
    }
  }
}

void LocusMajorSums::add_packed(const std::uint8_t* packed, std::int64_t bytes_per_locus, std::int64_t n_loci,
                                const PackedCodeValues* code_values, const SnpEffects& effects,
                                std::int64_t first_locus, std::int64_t quad_begin, std::int64_t quad_end,
                                double* tables) {
  // A zero row stands for the loci missing from the last group of a block.
  static constexpr std::uint8_t kZeros[kChunkQuads] = {};
  add_groups(n_loci, code_values, effects, first_locus, quad_begin, quad_end, 0, trait_blocks(n_traits_), tables,
             [&](std::int64_t panel, std::int64_t n_groups, std::int64_t chunk, std::int64_t n, std::uint32_t* combos) {
               for (std::int64_t g = 0; g < n_groups; ++g) {
                 const std::uint8_t* rows[kLociPerGroup];
                 for (std::int64_t i = 0; i < kLociPerGroup; ++i) {
                   const std::int64_t locus = panel + g * kLociPerGroup + i;
                   rows[i] = locus < n_loci ? packed + locus * bytes_per_locus + chunk : kZeros;
                 }
                 combine_group(rows, n, combos + g * kChunkQuads);
               }
             });
}

void LocusMajorSums::add_packed_animals(const std::uint8_t* codes, std::int64_t bytes_per_animal, std::int64_t n_loci,
                                        const PackedCodeValues* code_values, const SnpEffects& effects,
                                        std::int64_t quad_begin, std::int64_t quad_end, std::int64_t block_begin,
                                        std::int64_t block_end, double* tables) {
  add_groups(n_loci, code_values, effects, 0, quad_begin, quad_end, block_begin, block_end, tables,
             [&](std::int64_t panel, std::int64_t n_groups, std::int64_t chunk, std::int64_t n, std::uint32_t* combos) {
               gather_groups(codes + chunk * 4 * bytes_per_animal + panel / kLociPerGroup, bytes_per_animal, n_groups,
                             n, combos);
             });
}

std::int64_t LocusMajorSums::trait_blocks(std::int64_t n_traits) {
  return ((n_traits + 3) / 4 * 4 + kTraitBlock - 1) / kTraitBlock;
}

std::int64_t LocusMajorSums::table_doubles(std::int64_t n_traits) {
  return kGroupsPerPanel * 256 * std::min(kTraitBlock, (n_traits + 3) / 4 * 4);
}

void LocusMajorSums::add_values(const double* genotypes, std::int64_t n_loci, const SnpEffects& effects,
                                std::int64_t first_locus, std::int64_t animal_begin, std::int64_t animal_end) {
  add_value_block(genotypes, n_animals_, n_loci, effects, first_locus, animal_begin, animal_end, n_traits_, width_,
                  sums_.data());
}

bool pack_genotype_calls(const double* values, std::int64_t n_animals, std::int64_t n_loci, const double* mean,
                         std::uint8_t* codes, std::int64_t bytes_per_locus) {
  return pack_calls(values, n_animals, n_loci, mean, codes, bytes_per_locus);
}

void LocusMajorSums::reset(std::int64_t n_animals) {
  n_animals_ = n_animals;
  std::fill(sums_.begin(), sums_.begin() + n_quads() * 4 * width_, 0.0);
}

std::vector<double> LocusMajorSums::breeding_values(const SnpEffects& effects) const {
  std::vector<double> values(static_cast<std::size_t>(n_animals_ * n_traits_));
  breeding_values_into(effects, values.data());
  return values;
}

void LocusMajorSums::breeding_values_into(const SnpEffects& effects, double* values) const {
  for (std::int64_t a = 0; a < n_animals_; ++a)
    for (std::int64_t t = 0; t < n_traits_; ++t)
      values[a * n_traits_ + t] = sums_[a * width_ + t] + effects.intercept[t];
}

}  // namespace mbs
