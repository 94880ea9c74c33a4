// The .bed kernel turns four loci of four animals (four bytes) into four 8-bit combinations,
// one per animal, with four table loads: spread[b] moves the two-bit code of animal k in
// byte b to bits 8k and 8k + 1, so spread[b0] | spread[b1] << 2 | spread[b2] << 4 |
// spread[b3] << 6 holds in its byte k the codes of animal k at the four loci. Each
// combination then picks one precomputed sum of four contributions per trait.
#include "compute/locus_major_values.h"

#include <algorithm>
#include <array>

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

// table[combination x n_traits + t]: the sum over the group's four loci of the value of
// that locus's code in the combination times its effect on trait t, summed in locus order.
void build_group_table(const PackedCodeValues* code_values, const SnpEffects& effects, std::int64_t first_locus,
                       std::int64_t n_loci, std::int64_t n_traits, double* table) {
  // Contribution of code c of the group's locus i to trait t at part[(i x 4 + c) x n_traits + t].
  double part[kLociPerGroup * 4 * 16];
  std::vector<double> large;
  double* parts = part;
  if (n_traits > 16) {
    large.resize(static_cast<std::size_t>(kLociPerGroup * 4 * n_traits));
    parts = large.data();
  }
  for (std::int64_t i = 0; i < kLociPerGroup; ++i)
    for (int c = 0; c < 4; ++c)
      for (std::int64_t t = 0; t < n_traits; ++t)
        parts[(i * 4 + c) * n_traits + t] =
            i < n_loci ? code_values[i].value[c] * effects.effects.at(first_locus + i, t) : 0.0;
  for (int combination = 0; combination < 256; ++combination) {
    const double* p0 = parts + (0 * 4 + (combination & 3)) * n_traits;
    const double* p1 = parts + (1 * 4 + ((combination >> 2) & 3)) * n_traits;
    const double* p2 = parts + (2 * 4 + ((combination >> 4) & 3)) * n_traits;
    const double* p3 = parts + (3 * 4 + ((combination >> 6) & 3)) * n_traits;
    double* out = table + combination * n_traits;
    for (std::int64_t t = 0; t < n_traits; ++t) out[t] = ((p0[t] + p1[t]) + p2[t]) + p3[t];
  }
}

}  // namespace

PackedCodeValues packed_code_values(bool count_second, double mean) {
  return count_second ? PackedCodeValues{{0.0, mean, 1.0, 2.0}} : PackedCodeValues{{2.0, mean, 1.0, 0.0}};
}

LocusMajorSums::LocusMajorSums(std::int64_t n_animals, std::int64_t n_traits)
    : n_animals_(n_animals), n_traits_(n_traits), sums_(static_cast<std::size_t>(n_quads() * 4 * n_traits), 0.0) {}

void LocusMajorSums::add_packed(const std::uint8_t* packed, std::int64_t bytes_per_locus, std::int64_t n_loci,
                                const PackedCodeValues* code_values, const SnpEffects& effects,
                                std::int64_t first_locus, std::int64_t quad_begin, std::int64_t quad_end) {
  const std::int64_t n_traits = n_traits_;
  const std::int64_t table_size = 256 * n_traits;
  std::vector<double> tables(static_cast<std::size_t>(kGroupsPerPanel * table_size));
  std::vector<double> acc(static_cast<std::size_t>(4 * n_traits));
  // A zero row stands for the loci missing from the last group of a block.
  const std::vector<std::uint8_t> zeros(static_cast<std::size_t>(quad_end), 0);
  for (std::int64_t panel = 0; panel < n_loci; panel += kLociPerGroup * kGroupsPerPanel) {
    const std::int64_t panel_loci = std::min(kLociPerGroup * kGroupsPerPanel, n_loci - panel);
    const std::int64_t n_groups = (panel_loci + kLociPerGroup - 1) / kLociPerGroup;
    const std::uint8_t* rows[kLociPerGroup * kGroupsPerPanel];
    for (std::int64_t g = 0; g < n_groups; ++g) {
      const std::int64_t start = panel + g * kLociPerGroup;
      const std::int64_t loci = std::min(kLociPerGroup, n_loci - start);
      build_group_table(code_values + start, effects, first_locus + start, loci, n_traits,
                        tables.data() + g * table_size);
      for (std::int64_t i = 0; i < kLociPerGroup; ++i)
        rows[g * kLociPerGroup + i] = i < loci ? packed + (start + i) * bytes_per_locus : zeros.data();
    }
    for (std::int64_t q = quad_begin; q < quad_end; ++q) {
      double* sums = sums_.data() + q * 4 * n_traits;
      std::copy(sums, sums + 4 * n_traits, acc.begin());
      for (std::int64_t g = 0; g < n_groups; ++g) {
        const std::uint8_t* const* r = rows + g * kLociPerGroup;
        const std::uint32_t word = kSpread[r[0][q]] | kSpread[r[1][q]] << 2 | kSpread[r[2][q]] << 4 |
                                   kSpread[r[3][q]] << 6;
        const double* table = tables.data() + g * table_size;
        for (int k = 0; k < 4; ++k) {
          const double* entry = table + ((word >> (8 * k)) & 0xffu) * n_traits;
          double* a = acc.data() + k * n_traits;
          for (std::int64_t t = 0; t < n_traits; ++t) a[t] += entry[t];
        }
      }
      std::copy(acc.begin(), acc.end(), sums);
    }
  }
}

void LocusMajorSums::add_values(const double* genotypes, std::int64_t n_loci, const SnpEffects& effects,
                                std::int64_t first_locus, std::int64_t animal_begin, std::int64_t animal_end) {
  const std::int64_t n_traits = n_traits_;
  // Animals in runs whose sums stay in the first-level cache while the block's loci pass.
  constexpr std::int64_t kRun = 256;
  double run[kRun];
  for (std::int64_t begin = animal_begin; begin < animal_end; begin += kRun) {
    const std::int64_t length = std::min(kRun, animal_end - begin);
    for (std::int64_t t = 0; t < n_traits; ++t) {
      for (std::int64_t a = 0; a < length; ++a) run[a] = sums_[(begin + a) * n_traits + t];
      for (std::int64_t l = 0; l < n_loci; ++l) {
        const double e = effects.effects.at(first_locus + l, t);
        const double* g = genotypes + l * n_animals_ + begin;
        for (std::int64_t a = 0; a < length; ++a) run[a] += g[a] * e;
      }
      for (std::int64_t a = 0; a < length; ++a) sums_[(begin + a) * n_traits + t] = run[a];
    }
  }
}

std::vector<double> LocusMajorSums::breeding_values(const SnpEffects& effects) const {
  std::vector<double> values(static_cast<std::size_t>(n_animals_ * n_traits_));
  for (std::int64_t a = 0; a < n_animals_; ++a)
    for (std::int64_t t = 0; t < n_traits_; ++t)
      values[a * n_traits_ + t] = sums_[a * n_traits_ + t] + effects.intercept[t];
  return values;
}

}  // namespace mbs
