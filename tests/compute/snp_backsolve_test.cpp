#include "compute/snp_backsolve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/arrays_of.h"
#include "support/phase_run.h"

namespace mbs {
namespace {

using testing::PhaseEnd;
using testing::rows_of;
using testing::run_phase;
using testing::values_of;
using testing::vector_of;

// The whole matrix as one block, as the run's blocks add up.
SnpEffects solve_snp_effects(const Array2<double>& zpzzp, const MatrixAnimals& matrix_animals, const LocusTable& loci,
                             std::int64_t n_snps, bool vanraden2) {
  SnpEffectsSolver solver(n_snps, zpzzp.rows(), matrix_animals);
  solver.add_tile(zpzzp.data(), 0, zpzzp.cols(), 0, zpzzp.rows());
  return solver.finish(loci, vanraden2);
}

// Effects as rows x traits, for comparison with a table written row by row.
void expect_effects(const Array2<double>& effects, const Array2<double>& expected) {
  ASSERT_EQ(effects.rows(), expected.rows());
  ASSERT_EQ(effects.cols(), expected.cols());
  for (std::int64_t i = 0; i < expected.rows(); ++i)
    for (std::int64_t j = 0; j < expected.cols(); ++j)
      EXPECT_EQ(effects.at(i, j), expected.at(i, j)) << "locus " << i + 1 << ", trait " << j + 1;
}

// Three matrix rows for six loci: the product rows go to the loci 2, 5 and 6 that the
// statistics file lists, and every other locus keeps 0.0.
TEST(SolveSnpEffects, MovesProductRowsToTheirLociAndPrintsNothing) {
  const Array2<double> zpzzp = rows_of<double>(3, 2, {1, 0,
                                                      0, 1,
                                                      1, 1});
  MatrixAnimals animals;
  animals.ids = vector_of<std::int32_t>({7, 8});
  animals.dgv = rows_of<double>(2, 2, {2, -1,
                                       3, 4});
  animals.dgv_mean = vector_of<double>({10, 20});
  LocusTable loci;
  loci.mean = vector_of<double>({0, 0, 0, 0, 0, 0});
  loci.sd = vector_of<double>({1, 1, 1, 1, 1, 1});
  loci.stat_loci = vector_of<std::int32_t>({2, 5, 6, 0, 0, 0});

  SnpEffects solved;
  const auto run = run_phase([&] { solved = solve_snp_effects(zpzzp, animals, loci, 6, false); });

  ASSERT_EQ(run.end, PhaseEnd::completed) << run;
  EXPECT_EQ(run.out, "");  // the driver prints the step's lines
  expect_effects(solved.effects, rows_of<double>(6, 2, {0, 0,
                                                        2, -1,
                                                        0, 0,
                                                        0, 0,
                                                        3, 4,
                                                        5, 3}));
  EXPECT_EQ(values_of(solved.intercept), (std::vector<double>{10.0, 20.0}));
}

// The product against a plain loop, bit for bit: each effect is the sum over the animals
// in column order, carried on from 0.0 with one fused multiply-add per animal, whatever
// the number of traits and however the matrix is cut into tiles. Rows of the table cover
// one to 150 traits (register tiles of five and the sizes left over), rows short of and
// beyond the 8 of a register tile, one animal, odd numbers of animals and more than the
// 256 of a strip. Values drawn over 40 binary orders of magnitude make the sums' order show
// in their bits.
struct ProductCase {
  std::int64_t traits, rows, animals;
};

std::string title(const ProductCase& c) {
  return std::to_string(c.traits) + " traits, " + std::to_string(c.rows) + " rows, " + std::to_string(c.animals) +
         " animals";
}

void fill_wide(double* values, std::int64_t n, std::mt19937_64& random) {
  std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
  std::uniform_int_distribution<int> exponent(-20, 20);
  for (std::int64_t i = 0; i < n; ++i) values[i] = std::ldexp(mantissa(random), exponent(random));
}

// The tiles of the split: rows cut at row_cuts and animals at animal_cuts (each from 0 to
// the end), added block by block of animals, as the run adds them.
Array2<double> product_in_tiles(const Array2<double>& zpzzp, MatrixAnimals& animals,
                                const std::vector<std::int64_t>& row_cuts, const std::vector<std::int64_t>& animal_cuts) {
  const std::int64_t n_rows = zpzzp.rows();
  SnpEffectsSolver solver(n_rows, n_rows, animals);
  for (std::size_t b = 0; b + 1 < animal_cuts.size(); ++b)
    for (std::size_t r = 0; r + 1 < row_cuts.size(); ++r) {
      const std::int64_t first = animal_cuts[b], n = animal_cuts[b + 1] - first;
      const std::int64_t row = row_cuts[r], rows = row_cuts[r + 1] - row;
      if (n == 0 || rows == 0) continue;
      Array2<double> tile(rows, n);
      for (std::int64_t k = 0; k < n; ++k)
        for (std::int64_t i = 0; i < rows; ++i) tile.at(i, k) = zpzzp.at(row + i, first + k);
      solver.add_tile(tile.data(), first, n, row, rows);
    }
  LocusTable loci;  // unit SDs, zero means: finish leaves the sums as they are
  loci.sd = Array1<double>(n_rows);
  loci.mean = Array1<double>(n_rows);
  for (std::int64_t i = 0; i < n_rows; ++i) loci.sd[i] = 1.0;
  animals.dgv_mean = Array1<double>(animals.dgv.cols());
  return solver.finish(loci, false).effects;
}

TEST(SnpEffectsSolver, EveryTraitCountAndTilingGivesThePlainLoopsBits) {
  const ProductCase cases[] = {
      {1, 1, 1},    {2, 7, 3},     {3, 8, 1},    {4, 9, 5},     {5, 16, 257},  {7, 17, 2},    {8, 23, 9},
      {9, 24, 31},  {12, 31, 256}, {13, 33, 7},  {16, 40, 513}, {17, 15, 1},   {31, 47, 63},  {69, 71, 300},
      {150, 25, 129},
  };
  for (const ProductCase& c : cases) {
    SCOPED_TRACE(title(c));
    std::mt19937_64 random(static_cast<std::uint64_t>(c.traits * 1000 + c.rows));
    Array2<double> zpzzp(c.rows, c.animals);
    fill_wide(zpzzp.data(), zpzzp.size(), random);
    MatrixAnimals animals;
    animals.dgv = Array2<double>(c.animals, c.traits);
    fill_wide(animals.dgv.data(), animals.dgv.size(), random);

    Array2<double> expected(c.rows, c.traits);
    for (std::int64_t t = 0; t < c.traits; ++t)
      for (std::int64_t i = 0; i < c.rows; ++i) {
        double sum = 0.0;
        for (std::int64_t k = 0; k < c.animals; ++k) {
          sum = std::fma(zpzzp.at(i, k), animals.dgv.at(k, t), sum);
        }
        expected.at(i, t) = sum;
      }

    // Whole; in bands of rows that end between register tiles, with a block of one animal;
    // in tiles of 5 rows and blocks of 3 animals.
    const std::vector<std::pair<std::vector<std::int64_t>, std::vector<std::int64_t>>> splits = {
        {{0, c.rows}, {0, c.animals}},
        {{0, c.rows / 3, c.rows}, {0, 1, c.animals / 2 + 1, c.animals}},
        {{}, {}},
    };
    for (std::size_t s = 0; s < splits.size(); ++s) {
      std::vector<std::int64_t> row_cuts = splits[s].first, animal_cuts = splits[s].second;
      if (row_cuts.empty()) {
        for (std::int64_t i = 0; i < c.rows; i += 5) row_cuts.push_back(i);
        for (std::int64_t k = 0; k < c.animals; k += 3) animal_cuts.push_back(k);
        row_cuts.push_back(c.rows);
        animal_cuts.push_back(c.animals);
      }
      SCOPED_TRACE("split " + std::to_string(s + 1));
      expect_effects(product_in_tiles(zpzzp, animals, row_cuts, animal_cuts), expected);
    }
  }
}

// Products 4, 2, -2 for three loci with SDs 2, 0, 0.5 and means 1, 5, 0.25; the mean DGV
// is 10. The statistics order (3, 1, 2) is ignored when the matrix covers every locus.
struct MethodCase {
  bool vanraden2;
  double effect1, effect2, effect3, intercept;
};

class SolveSnpEffectsMethod : public ::testing::TestWithParam<MethodCase> {};

TEST_P(SolveSnpEffectsMethod, ScalesZeroesAndTakesTheMeansIntoTheIntercept) {
  const MethodCase& c = GetParam();
  const Array2<double> zpzzp = rows_of<double>(3, 2, {1, 0,
                                                      1, 1,
                                                      0, 1});
  MatrixAnimals animals;
  animals.dgv = rows_of<double>(2, 1, {4, -2});
  animals.dgv_mean = vector_of<double>({10});
  LocusTable loci;
  loci.sd = vector_of<double>({2, 0, 0.5});
  loci.mean = vector_of<double>({1, 5, 0.25});
  loci.stat_loci = vector_of<std::int32_t>({3, 1, 2});

  SnpEffects solved;
  const auto run = run_phase([&] { solved = solve_snp_effects(zpzzp, animals, loci, 3, c.vanraden2); });

  ASSERT_EQ(run.end, PhaseEnd::completed) << run;
  expect_effects(solved.effects, rows_of<double>(3, 1, {c.effect1, c.effect2, c.effect3}));
  EXPECT_EQ(values_of(solved.intercept), (std::vector<double>{c.intercept}));
}

INSTANTIATE_TEST_SUITE_P(BothMethods, SolveSnpEffectsMethod,
                         ::testing::Values(MethodCase{false, 4, 0, -2, 6.5},  // 10 - (4*1 - 2*0.25)
                                           MethodCase{true, 2, 0, -4, 9.0}),  // 10 - (2*1 - 4*0.25)
                         [](const auto& info) { return info.param.vanraden2 ? "VanRaden2" : "VanRaden1"; });

// Stored and solved effects share the scaling; it is in place and leaves the DGV means.
TEST(ScaleToRawCodes, DividesBySdUnderTheSecondMethodOnlyAndZeroesConstantLoci) {
  struct Case {
    const char* title;
    bool vanraden2;
    std::vector<double> effects;
    double intercept;
  } cases[] = {
      {"first method", false, {4, 0, -2}, 10 - (4 * 1.0 - 2 * 0.25)},
      {"second method", true, {2, 0, -4}, 10 - (2 * 1.0 - 4 * 0.25)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    Array2<double> effects = rows_of<double>(3, 1, {4, 2, -2});
    LocusTable loci;
    loci.sd = vector_of<double>({2, 0, 0.5});
    loci.mean = vector_of<double>({1, 5, 0.25});
    const Array1<double> dgv_mean = vector_of<double>({10});
    const Array1<double> intercept = scale_to_raw_codes(effects, dgv_mean, loci, c.vanraden2);
    EXPECT_EQ(values_of(effects), c.effects);
    EXPECT_EQ(values_of(intercept), (std::vector<double>{c.intercept}));
    EXPECT_EQ(dgv_mean[0], 10.0);
  }
}

}  // namespace
}  // namespace mbs
