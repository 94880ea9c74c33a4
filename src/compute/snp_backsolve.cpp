// Back-solving: the allele-substitution effect of every locus on every trait, and one
// intercept per trait. The heavy work is the product of the matrix with the DGVs, tile by
// tile of the matrix as it is read, accumulated straight into the effects array, so that
// the matrix (the largest object of the run) passes once and the DGVs are not copied.
//
// The product is a loop of ours rather than the BLAS: with a handful of traits it is a
// stream of the matrix through a few multiply-adds per element, which the BLAS would
// first copy into its own panels, a second pass over the data; with many, the loop's
// register tiles keep the multiply-add units nearly as busy as the BLAS's do. Each effect
// is one sum in column order over all the animals, carried in the effects array from tile
// to tile, one fused multiply-add (rounded once) per animal, the same in the vector lanes
// and in the scalar tail, on every processor: the effects depend neither on the machine
// nor on how the run cuts the matrix into tiles, nor on the number of traits or threads.
// Fused, each step is one instruction where a multiply and an add were two, which at many
// traits is about a sixth of the product's time.
#include "compute/snp_backsolve.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/vector_code.h"

namespace mbs {
namespace {

// Moves product row k to the row of its locus, stat_loci(k), from the last row up so that
// no row is overwritten before it has moved (the loci ascend). Rows that receive no
// product row end as 0.0.
void relocate_rows(Array2<double>& effects, const Array1<std::int32_t>& stat_loci, std::int64_t n_matrix_snps) {
  const std::int64_t n_traits = effects.cols();
  std::vector<double> row_buffer(static_cast<std::size_t>(n_traits));
  for (std::int64_t k = n_matrix_snps - 1; k >= 0; --k) {
    const std::int64_t locus = stat_loci[k] - 1;
    for (std::int64_t j = 0; j < n_traits; ++j) {
      row_buffer[j] = effects.at(k, j);
      effects.at(k, j) = 0.0;
    }
    for (std::int64_t j = 0; j < n_traits; ++j) effects.at(locus, j) = row_buffer[j];
  }
}

// The product in register tiles of 8 rows x up to 5 traits: 10 sums, the 2 vectors of a
// column's rows and a broadcast DGV fill 13 of the 16 vector registers, and each step over
// an animal is 10 multiply-adds against 7 loads, so that the multiply-add units, not the
// loads, set the pace.
constexpr std::int64_t kTileRows = 8;
constexpr std::int64_t kMostTraitsPerTile = 5;
// A piece of a strip of 8 rows: this many animals (8 KB) meet every trait while they stay
// in the first-level cache beside one register tile's DGVs (5 KB), and the strip's sums
// (8 rows x the traits) stay there from piece to piece; the DGVs of the piece for every
// trait stay in the second-level cache up to several hundred traits.
constexpr std::int64_t kPieceAnimals = 128;
// Animals a tile should span at many traits: each tile takes its rows' sums (rows x
// traits) once beyond the caches and back, and serves this many animals with them. More
// would mean fewer trips, but the memory plan fixes a tile's size, so its rows shrink, and
// each column's rows are one positional read: at the default memory and 2 threads this
// gives reads of about 31 KB, where a read's own cost still counts for little.
constexpr std::int64_t kWideTileAnimals = 128;

// out[t][i .. i + 8) += column[k * ld ..] * dgv[t][k] for k in [0, n_animals), kTraits
// traits, each sum carried on from out in column order. kAhead: the next strip's lines of
// these columns are asked for, which pays where several trait groups pass over a strip
// (the first pass would wait for each line, a stride apart) and costs a load slot where
// one group streams the tile, whose lines the processor then fetches ahead by itself.
template <int kTraits, bool kAhead>
[[gnu::always_inline]] inline void add_register_tile(const double* column, std::int64_t ld, std::int64_t n_animals,
                                                     const double* const* dgv, double* const* out, Double4& check) {
  Double4 sum[kTraits][2];
#pragma GCC unroll 8
  for (int t = 0; t < kTraits; ++t) {
    sum[t][0] = *reinterpret_cast<const Double4Unaligned*>(out[t]);
    sum[t][1] = *reinterpret_cast<const Double4Unaligned*>(out[t] + 4);
  }
  const double* d[kTraits];
#pragma GCC unroll 8
  for (int t = 0; t < kTraits; ++t) d[t] = dgv[t];
  for (std::int64_t k = 0; k < n_animals; ++k, column += ld) {
    if (kAhead) __builtin_prefetch(column + kTileRows);
    const Double4 low = *reinterpret_cast<const Double4Unaligned*>(column);
    const Double4 high = *reinterpret_cast<const Double4Unaligned*>(column + 4);
#pragma GCC unroll 8
    for (int t = 0; t < kTraits; ++t) {
      const Double4 b = {d[t][k], d[t][k], d[t][k], d[t][k]};
      add_fused_product(sum[t][0], low, b);
      add_fused_product(sum[t][1], high, b);
    }
  }
#pragma GCC unroll 8
  for (int t = 0; t < kTraits; ++t) {
    *reinterpret_cast<Double4Unaligned*>(out[t]) = sum[t][0];
    *reinterpret_cast<Double4Unaligned*>(out[t] + 4) = sum[t][1];
    check += (sum[t][0] - sum[t][0]) + (sum[t][1] - sum[t][1]);
  }
}

// The traits' register tiles over rows [i, i + 8) of the animals [k0, k0 + n): dgv[t] and
// out[t] point at the tile's first animal and row.
// Traits in register tiles of at most 5, sizes as even as they can be (69: 13 of 5, 1 of
// 4), so that no tile is left nearly empty: the first n_larger groups have one trait more
// than the others.
struct TraitGroups {
  std::int64_t n_groups, n_larger, smaller_size;
};

TraitGroups trait_groups(std::int64_t n_traits) {
  const std::int64_t n_groups = (n_traits + kMostTraitsPerTile - 1) / kMostTraitsPerTile;
  return {n_groups, n_traits % n_groups, n_traits / n_groups};
}

template <bool kAhead>
[[gnu::always_inline]] inline void add_register_tiles(const double* tile, std::int64_t ld, std::int64_t i,
                                                      std::int64_t k0, std::int64_t n, const double* const* dgv,
                                                      double* const* out, const TraitGroups& groups,
                                                      Double4& check) {
  const double* group_dgv[kMostTraitsPerTile];
  double* group_out[kMostTraitsPerTile];
  const double* column = tile + k0 * ld + i;
  for (std::int64_t g = 0, t = 0; g < groups.n_groups; ++g) {
    const std::int64_t size = groups.smaller_size + (g < groups.n_larger ? 1 : 0);
    for (std::int64_t j = 0; j < size; ++j) {
      group_dgv[j] = dgv[t + j] + k0;
      group_out[j] = out[t + j] + i;
    }
    switch (size) {
      case 1: add_register_tile<1, kAhead>(column, ld, n, group_dgv, group_out, check); break;
      case 2: add_register_tile<2, kAhead>(column, ld, n, group_dgv, group_out, check); break;
      case 3: add_register_tile<3, kAhead>(column, ld, n, group_dgv, group_out, check); break;
      case 4: add_register_tile<4, kAhead>(column, ld, n, group_dgv, group_out, check); break;
      default: add_register_tile<5, kAhead>(column, ld, n, group_dgv, group_out, check); break;
    }
    t += size;
  }
}

// out[t][i] += tile[k * n_rows + i] * dgv[t][k] for k in [0, n_animals), every i and t,
// each sum carried on from out in column order; dgv[t] and out[t] point at the tile's first
// animal and row. Strip by strip of 8 rows, piece by piece of the strip's animals, every
// trait's register tile passes over the piece before the next; the rows left over (fewer
// than 8) one by one, in the same order of operations as the vector lanes.
[[gnu::always_inline]] inline bool add_tile_product_body(const double* tile, std::int64_t n_rows,
                                                         std::int64_t n_animals, const double* const* dgv,
                                                         double* const* out, std::int64_t n_traits) {
  if (n_traits <= 0) return true;
  // Each stored sum minus itself: 0 for a finite sum, NaN for one that is not, which every
  // later addition keeps; so one look at the end tells whether all were finite.
  Double4 check = {};
  double check_rest = 0.0;
  const TraitGroups groups = trait_groups(n_traits);
  std::int64_t i = 0;
  for (; i + kTileRows <= n_rows; i += kTileRows) {
    // The next strip's sums, asked for a strip ahead: the first add of each register
    // tile waits for its sums, which at many traits lie beyond the caches. One register
    // tile reads its few columns of sums in order, which the processor fetches ahead by
    // itself.
    if (groups.n_groups > 1 && i + 2 * kTileRows <= n_rows) {
      for (std::int64_t t = 0; t < n_traits; ++t) {
        __builtin_prefetch(out[t] + i + kTileRows);
        __builtin_prefetch(out[t] + i + 2 * kTileRows - 1);
      }
    }
    // One register tile (up to 5 traits) keeps its sums in registers over all the animals:
    // pieces would only store and load them again.
    const std::int64_t piece = groups.n_groups > 1 ? kPieceAnimals : std::max<std::int64_t>(n_animals, 1);
    for (std::int64_t k = 0; k < n_animals; k += piece) {
      const std::int64_t n = std::min(piece, n_animals - k);
      if (groups.n_groups > 1) {
        add_register_tiles<true>(tile, n_rows, i, k, n, dgv, out, groups, check);
      } else {
        add_register_tiles<false>(tile, n_rows, i, k, n, dgv, out, groups, check);
      }
    }
  }
  for (; i < n_rows; ++i) {
    for (std::int64_t t = 0; t < n_traits; ++t) {
      double sum = out[t][i];
      for (std::int64_t k = 0; k < n_animals; ++k) sum = __builtin_fma(tile[k * n_rows + i], dgv[t][k], sum);
      out[t][i] = sum;
      check_rest += sum - sum;
    }
  }
  const double all = (check[0] + check[1]) + (check[2] + check[3]) + check_rest;
  return all == all;
}

MBS_AVX2_FMA_AND_BASELINE(bool, add_tile_product,
                      (const double* tile, std::int64_t n_rows, std::int64_t n_animals, const double* const* dgv,
                       double* const* out, std::int64_t n_traits),
                      (tile, n_rows, n_animals, dgv, out, n_traits))

}  // namespace

SnpEffectsSolver::SnpEffectsSolver(std::int64_t n_snps, std::int64_t n_matrix_snps, const MatrixAnimals& matrix_animals)
    : matrix_animals_(matrix_animals), n_matrix_snps_(n_matrix_snps),
      effects_(n_snps, matrix_animals.dgv.cols()) {}

bool SnpEffectsSolver::add_tile(const double* tile, std::int64_t first_animal, std::int64_t n_animals,
                                std::int64_t first_row, std::int64_t n_rows) {
  const Array2<double>& dgv = matrix_animals_.dgv;
  const std::int64_t n_traits = dgv.cols();
  std::vector<const double*> dgv_of(static_cast<std::size_t>(n_traits));
  std::vector<double*> out(static_cast<std::size_t>(n_traits));
  for (std::int64_t t = 0; t < n_traits; ++t) {
    dgv_of[t] = dgv.column(t) + first_animal;
    out[t] = effects_.column(t) + first_row;
  }
  return add_tile_product(tile, n_rows, n_animals, dgv_of.data(), out.data(), n_traits);
}

std::int64_t tile_animals(std::int64_t n_traits) { return n_traits > kMostTraitsPerTile ? kWideTileAnimals : 1; }

SnpEffects SnpEffectsSolver::finish(const LocusTable& loci, bool vanraden2) {
  SnpEffects solved;
  solved.effects = std::move(effects_);
  if (n_matrix_snps_ < solved.effects.rows()) relocate_rows(solved.effects, loci.stat_loci, n_matrix_snps_);
  solved.intercept = scale_to_raw_codes(solved.effects, matrix_animals_.dgv_mean, loci, vanraden2);
  return solved;
}

Array1<double> scale_to_raw_codes(Array2<double>& effects, const Array1<double>& dgv_mean, const LocusTable& loci,
                                  bool vanraden2) {
  const std::int64_t n_snps = effects.rows();
  const std::int64_t n_traits = effects.cols();
  Array1<double> intercept(n_traits);
  // Effects per unit of the raw genotype code; the locus means go into the intercept.
  for (std::int64_t j = 0; j < n_traits; ++j) {
    double* effect = effects.column(j);
    double sum = dgv_mean[j];
    for (std::int64_t i = 0; i < n_snps; ++i) {
      const double sd = loci.sd[i];
      if (sd == 0.0) {
        effect[i] = 0.0;
        continue;
      }
      if (vanraden2) effect[i] /= sd;
      sum -= effect[i] * loci.mean[i];
    }
    intercept[j] = sum;
  }
  return intercept;
}

}  // namespace mbs
