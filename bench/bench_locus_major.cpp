// The .bed kernel against its bare lower bound, one thread, one block of the medium set's
// shape (10,000 animals, 416 loci of 2,500 bytes):
// - BM_add_packed/T: LocusMajorSums::add_packed at T traits, tables built and the block's
//   codes added;
// - BM_bare_table_adds: at 3 traits, the same number of four-double adds picked by the same code bytes
//   from one table that never leaves the first-level cache, with no table to build: what
//   the adds cost when nothing but the adds is paid.
//
//   build/bench/bench_locus_major --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "compute/locus_major_values.h"
#include "core/run_state.h"

namespace {

constexpr std::int64_t kAnimals = 10000;
constexpr std::int64_t kBytesPerLocus = (kAnimals + 3) / 4;
constexpr std::int64_t kLoci = 416;
constexpr std::int64_t kTraits = 3;

struct Block {
  explicit Block(std::int64_t n_traits = kTraits)
      : codes(static_cast<std::size_t>(kLoci * kBytesPerLocus)), code_values(kLoci) {
    std::mt19937_64 random(7);
    for (auto& byte : codes) byte = static_cast<std::uint8_t>(random());
    effects.effects = mbs::Array2<double>(kLoci, n_traits);
    effects.intercept = mbs::Array1<double>(n_traits);
    std::uniform_real_distribution<double> draw(-0.01, 0.01);
    for (std::int64_t t = 0; t < n_traits; ++t)
      for (std::int64_t l = 0; l < kLoci; ++l) effects.effects.at(l, t) = draw(random);
    for (std::int64_t l = 0; l < kLoci; ++l) code_values[l] = mbs::packed_code_values(l % 3 == 0, 1.0 + 0.001 * l);
  }
  std::vector<std::uint8_t> codes;
  std::vector<mbs::PackedCodeValues> code_values;
  mbs::SnpEffects effects;
};

void BM_add_packed(benchmark::State& state) {
  const std::int64_t n_traits = state.range(0);
  const Block block(n_traits);
  mbs::LocusMajorSums sums(kAnimals, n_traits);
  std::vector<double> tables(static_cast<std::size_t>(mbs::LocusMajorSums::table_doubles(n_traits)));
  for (auto _ : state) {
    sums.add_packed(block.codes.data(), kBytesPerLocus, kLoci, block.code_values.data(), block.effects, 0, 0,
                    sums.n_quads(), tables.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kLoci * kBytesPerLocus);
}

typedef double Double4 __attribute__((vector_size(32)));
typedef double Double4Unaligned __attribute__((vector_size(32), aligned(8)));

// Compiled for AVX2 as the kernel is.
__attribute__((target_clones("avx2", "default"))) void bare_table_adds(const std::uint8_t* codes,
                                                                       const double* table, double* sums) {
    for (std::int64_t q = 0; q < kBytesPerLocus; ++q) {
      Double4 acc[4];
      for (int k = 0; k < 4; ++k) acc[k] = *reinterpret_cast<const Double4Unaligned*>(sums + (q * 4 + k) * 4);
      // One byte per four loci and animal, as the combinations the kernel makes.
      for (std::int64_t g = 0; g < kLoci / 4; ++g) {
        std::uint32_t word;
        std::memcpy(&word, codes + g * kBytesPerLocus + (q & ~3), 4);
        for (int k = 0; k < 4; ++k) {
          acc[k] += *reinterpret_cast<const Double4Unaligned*>(table + ((word >> (8 * k)) & 0xffu) * 4);
        }
      }
      for (int k = 0; k < 4; ++k) *reinterpret_cast<Double4Unaligned*>(sums + (q * 4 + k) * 4) = acc[k];
    }
}

void BM_bare_table_adds(benchmark::State& state) {
  const Block block;
  const std::vector<double> table(256 * 4, 0.5);
  std::vector<double> sums(static_cast<std::size_t>(kBytesPerLocus * 4 * 4));
  for (auto _ : state) {
    bare_table_adds(block.codes.data(), table.data(), sums.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kLoci * kBytesPerLocus);
}

}  // namespace

BENCHMARK(BM_add_packed)->Arg(1)->Arg(3)->Arg(12)->Arg(30)->Arg(69)->Arg(150)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_bare_table_adds)->Unit(benchmark::kMillisecond);
