// The .bed kernel turns four loci of four animals (four bytes) into four 8-bit combinations,
// one per animal, with four table loads: spread[b] moves the two-bit code of animal k in
// byte b to bits 8k and 8k + 1, so spread[b0] | spread[b1] << 2 | spread[b2] << 4 |
// spread[b3] << 6 holds in its byte k the codes of animal k at the four loci. Each
// combination then picks one precomputed sum of four contributions per trait.
#include "compute/locus_major_values.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace mbs {
namespace {

constexpr std::array<std::uint32_t, 256> make_spread() {
  std::array<std::uint32_t, 256> spread{};
  for (std::uint32_t b = 0; b < 256; ++b)
    for (std::uint32_t k = 0; k < 4; ++k) spread[b] |= ((b >> (2 * k)) & 3u) << (8 * k);
  return spread;
}
constexpr std::array<std::uint32_t, 256> kSpread = make_spread();

constexpr std::int64_t kLociPerGroup = 4;
// Groups whose tables are used together by one pass over the animals: their tables (6 KiB
// each for 3 traits) stay in the first- and second-level caches while the sums of four
// animals stay in registers across them.
constexpr std::int64_t kGroupsPerPanel = 8;

// Compiled for AVX2 as well as for the baseline, picked when the program starts.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define MBS_WITH_AVX2_CLONE __attribute__((target_clones("avx2", "default")))
#else
#define MBS_WITH_AVX2_CLONE
#endif

// table[combination x width + t]: the sum over the group's four loci of the value of that
// locus's code in the combination times its effect on trait t, summed in locus order;
// traits n_traits to width - 1 are 0. The sums of the first two loci's 16 code pairs,
// then of the first three's 64 triples, are made once and extended.
void build_group_table(const PackedCodeValues* code_values, const SnpEffects& effects, std::int64_t first_locus,
                       std::int64_t n_loci, std::int64_t n_traits, std::int64_t width, double* table) {
  constexpr std::int64_t kFewTraits = 16;
  // Contribution of code c of the group's locus i to trait t at part[(i x 4 + c) x n_traits + t];
  // the sums of code pairs and triples beside.
  double few[(kLociPerGroup * 4 + 16 + 64) * kFewTraits];
  std::vector<double> large;
  double* parts = few;
  if (n_traits > kFewTraits) {
    large.resize(static_cast<std::size_t>((kLociPerGroup * 4 + 16 + 64) * n_traits));
    parts = large.data();
  }
  double* pairs = parts + kLociPerGroup * 4 * n_traits;
  double* triples = pairs + 16 * n_traits;
  for (std::int64_t i = 0; i < kLociPerGroup; ++i)
    for (int c = 0; c < 4; ++c)
      for (std::int64_t t = 0; t < n_traits; ++t)
        parts[(i * 4 + c) * n_traits + t] =
            i < n_loci ? code_values[i].value[c] * effects.effects.at(first_locus + i, t) : 0.0;
  for (int pair = 0; pair < 16; ++pair) {
    const double* p0 = parts + (0 * 4 + (pair & 3)) * n_traits;
    const double* p1 = parts + (1 * 4 + (pair >> 2)) * n_traits;
    for (std::int64_t t = 0; t < n_traits; ++t) pairs[pair * n_traits + t] = p0[t] + p1[t];
  }
  for (int triple = 0; triple < 64; ++triple) {
    const double* p01 = pairs + (triple & 15) * n_traits;
    const double* p2 = parts + (2 * 4 + (triple >> 4)) * n_traits;
    for (std::int64_t t = 0; t < n_traits; ++t) triples[triple * n_traits + t] = p01[t] + p2[t];
  }
  for (int combination = 0; combination < 256; ++combination) {
    const double* p012 = triples + (combination & 63) * n_traits;
    const double* p3 = parts + (3 * 4 + (combination >> 6)) * n_traits;
    double* out = table + combination * width;
    for (std::int64_t t = 0; t < n_traits; ++t) out[t] = p012[t] + p3[t];
    for (std::int64_t t = n_traits; t < width; ++t) out[t] = 0.0;
  }
}

// Four doubles, one vector register where the processor has them; the compiler splits it
// in two elsewhere.
typedef double Double4 __attribute__((vector_size(32)));

// Adds the four doubles at p (any alignment) to v.
[[gnu::always_inline]] inline void add4(Double4& v, const double* p) {
  Double4 w;
  std::memcpy(&w, p, sizeof w);
  v += w;
}

// The sums of the animals of bytes [quad_begin, quad_end) over a panel's groups: four
// animals' sums (width each, kWidth / 4 vectors) stay in registers while the groups pass.
// Width 4, the common case of up to four traits, is one vector per animal.
template <std::int64_t kWidth>
[[gnu::always_inline]] inline void add_panel_fixed(const std::uint8_t* const* rows, std::int64_t n_groups,
                                                   const double* tables, std::int64_t quad_begin,
                                                   std::int64_t quad_end, double* sums) {
  constexpr std::int64_t kTable = 256 * kWidth;
  constexpr int kVectors = kWidth / 4;
  for (std::int64_t q = quad_begin; q < quad_end; ++q) {
    Double4 acc[4 * kVectors];
    double* s = sums + q * 4 * kWidth;
    for (int i = 0; i < 4 * kVectors; ++i) std::memcpy(&acc[i], s + 4 * i, sizeof(Double4));
    for (std::int64_t g = 0; g < n_groups; ++g) {
      const std::uint8_t* const* r = rows + g * kLociPerGroup;
      const std::uint32_t word = kSpread[r[0][q]] | kSpread[r[1][q]] << 2 | kSpread[r[2][q]] << 4 |
                                 kSpread[r[3][q]] << 6;
      const double* table = tables + g * kTable;
      for (int k = 0; k < 4; ++k) {
        const double* entry = table + ((word >> (8 * k)) & 0xffu) * kWidth;
        for (int v = 0; v < kVectors; ++v) add4(acc[k * kVectors + v], entry + 4 * v);
      }
    }
    for (int i = 0; i < 4 * kVectors; ++i) std::memcpy(s + 4 * i, &acc[i], sizeof(Double4));
  }
}

MBS_WITH_AVX2_CLONE
void add_panel_4(const std::uint8_t* const* rows, std::int64_t n_groups, const double* tables, std::int64_t quad_begin,
                 std::int64_t quad_end, double* sums) {
  add_panel_fixed<4>(rows, n_groups, tables, quad_begin, quad_end, sums);
}

MBS_WITH_AVX2_CLONE
void add_panel_8(const std::uint8_t* const* rows, std::int64_t n_groups, const double* tables, std::int64_t quad_begin,
                 std::int64_t quad_end, double* sums) {
  add_panel_fixed<8>(rows, n_groups, tables, quad_begin, quad_end, sums);
}

// Any width: the sums of four animals in memory, the same order of additions.
void add_panel_any(const std::uint8_t* const* rows, std::int64_t n_groups, const double* tables,
                   std::int64_t quad_begin, std::int64_t quad_end, std::int64_t width, double* sums) {
  const std::int64_t table_size = 256 * width;
  for (std::int64_t q = quad_begin; q < quad_end; ++q) {
    double* acc = sums + q * 4 * width;
    for (std::int64_t g = 0; g < n_groups; ++g) {
      const std::uint8_t* const* r = rows + g * kLociPerGroup;
      const std::uint32_t word = kSpread[r[0][q]] | kSpread[r[1][q]] << 2 | kSpread[r[2][q]] << 4 |
                                 kSpread[r[3][q]] << 6;
      const double* table = tables + g * table_size;
      for (int k = 0; k < 4; ++k) {
        const double* entry = table + ((word >> (8 * k)) & 0xffu) * width;
        for (std::int64_t t = 0; t < width; ++t) acc[k * width + t] += entry[t];
      }
    }
  }
}

// Locus-major values into animal-major sums (width per animal), each sum growing locus by
// locus in order.
MBS_WITH_AVX2_CLONE
void add_value_block(const double* genotypes, std::int64_t n_animals, std::int64_t n_loci, const SnpEffects& effects,
                     std::int64_t first_locus, std::int64_t animal_begin, std::int64_t animal_end,
                     std::int64_t n_traits, std::int64_t width, double* sums) {
  // Animals in runs whose sums stay in the first-level cache while the block's loci pass.
  constexpr std::int64_t kRun = 256;
  double run[kRun];
  for (std::int64_t begin = animal_begin; begin < animal_end; begin += kRun) {
    const std::int64_t length = std::min(kRun, animal_end - begin);
    for (std::int64_t t = 0; t < n_traits; ++t) {
      for (std::int64_t a = 0; a < length; ++a) run[a] = sums[(begin + a) * width + t];
      for (std::int64_t l = 0; l < n_loci; ++l) {
        const double e = effects.effects.at(first_locus + l, t);
        const double* g = genotypes + l * n_animals + begin;
        for (std::int64_t a = 0; a < length; ++a) run[a] += g[a] * e;
      }
      for (std::int64_t a = 0; a < length; ++a) sums[(begin + a) * width + t] = run[a];
    }
  }
}

}  // namespace

PackedCodeValues packed_code_values(bool count_second, double mean) {
  return count_second ? PackedCodeValues{{0.0, mean, 1.0, 2.0}} : PackedCodeValues{{2.0, mean, 1.0, 0.0}};
}

LocusMajorSums::LocusMajorSums(std::int64_t n_animals, std::int64_t n_traits)
    : n_animals_(n_animals),
      n_traits_(n_traits),
      width_((n_traits + 3) / 4 * 4),
      sums_(static_cast<std::size_t>(n_quads() * 4 * width_), 0.0) {}

void LocusMajorSums::add_packed(const std::uint8_t* packed, std::int64_t bytes_per_locus, std::int64_t n_loci,
                                const PackedCodeValues* code_values, const SnpEffects& effects,
                                std::int64_t first_locus, std::int64_t quad_begin, std::int64_t quad_end) {
  const std::int64_t table_size = 256 * width_;
  std::vector<double> tables(static_cast<std::size_t>(kGroupsPerPanel * table_size));
  // A zero row stands for the loci missing from the last group of a block.
  const std::vector<std::uint8_t> zeros(static_cast<std::size_t>(quad_end), 0);
  for (std::int64_t panel = 0; panel < n_loci; panel += kLociPerGroup * kGroupsPerPanel) {
    const std::int64_t panel_loci = std::min(kLociPerGroup * kGroupsPerPanel, n_loci - panel);
    const std::int64_t n_groups = (panel_loci + kLociPerGroup - 1) / kLociPerGroup;
    const std::uint8_t* rows[kLociPerGroup * kGroupsPerPanel];
    for (std::int64_t g = 0; g < n_groups; ++g) {
      const std::int64_t start = panel + g * kLociPerGroup;
      const std::int64_t loci = std::min(kLociPerGroup, n_loci - start);
      build_group_table(code_values + start, effects, first_locus + start, loci, n_traits_, width_,
                        tables.data() + g * table_size);
      for (std::int64_t i = 0; i < kLociPerGroup; ++i)
        rows[g * kLociPerGroup + i] = i < loci ? packed + (start + i) * bytes_per_locus : zeros.data();
    }
    if (width_ == 4) {
      add_panel_4(rows, n_groups, tables.data(), quad_begin, quad_end, sums_.data());
    } else if (width_ == 8) {
      add_panel_8(rows, n_groups, tables.data(), quad_begin, quad_end, sums_.data());
    } else {
      add_panel_any(rows, n_groups, tables.data(), quad_begin, quad_end, width_, sums_.data());
    }
  }
}

void LocusMajorSums::add_values(const double* genotypes, std::int64_t n_loci, const SnpEffects& effects,
                                std::int64_t first_locus, std::int64_t animal_begin, std::int64_t animal_end) {
  add_value_block(genotypes, n_animals_, n_loci, effects, first_locus, animal_begin, animal_end, n_traits_, width_,
                  sums_.data());
}

std::vector<double> LocusMajorSums::breeding_values(const SnpEffects& effects) const {
  std::vector<double> values(static_cast<std::size_t>(n_animals_ * n_traits_));
  for (std::int64_t a = 0; a < n_animals_; ++a)
    for (std::int64_t t = 0; t < n_traits_; ++t)
      values[a * n_traits_ + t] = sums_[a * width_ + t] + effects.intercept[t];
  return values;
}

}  // namespace mbs
