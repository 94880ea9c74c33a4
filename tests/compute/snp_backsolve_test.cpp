#include "compute/snp_backsolve.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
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

// The product tile by tile: for 21 rows (two steps of the vector loop and five rows left)
// and one to six traits (passes of four and fewer), blocks of 2, 2 and 1 animals give each
// effect the sum of its blocks' sums, each a plain multiply and add in column order. Any
// split of the rows into tiles gives those same bits.
TEST(SnpEffectsSolver, EveryTilingGivesTheBlocksSumsInColumnOrder) {
  constexpr std::int64_t kRowsAll = 21, kAnimals = 5;
  Array2<double> zpzzp(kRowsAll, kAnimals);
  for (std::int64_t i = 0; i < zpzzp.size(); ++i) zpzzp.data()[i] = 1.0 / (3.0 + static_cast<double>(i * 7 % 23));
  const std::vector<std::int64_t> blocks = {0, 2, 4, 5};  // first animal of each block, then the end
  const std::vector<std::vector<std::int64_t>> row_splits = {{0, kRowsAll}, {0, 8, 13, kRowsAll}, {0, 3, kRowsAll}};
  for (std::int64_t traits = 1; traits <= 6; ++traits) {
    MatrixAnimals animals;
    animals.dgv = Array2<double>(kAnimals, traits);
    for (std::int64_t i = 0; i < animals.dgv.size(); ++i) animals.dgv.data()[i] = 0.1 * static_cast<double>(i) - 1.7;
    Array2<double> expected(kRowsAll, traits);
    for (std::int64_t t = 0; t < traits; ++t)
      for (std::int64_t i = 0; i < kRowsAll; ++i)
        for (std::size_t b = 0; b + 1 < blocks.size(); ++b) {
          double sum = 0.0;
          for (std::int64_t k = blocks[b]; k < blocks[b + 1]; ++k) sum += zpzzp.at(i, k) * animals.dgv.at(k, t);
          expected.at(i, t) += sum;
        }
    for (const auto& split : row_splits) {
      SCOPED_TRACE(std::to_string(traits) + " traits, " + ::testing::PrintToString(split));
      SnpEffectsSolver solver(kRowsAll, kRowsAll, animals);
      for (std::size_t b = 0; b + 1 < blocks.size(); ++b)
        for (std::size_t r = 0; r + 1 < split.size(); ++r) {
          const std::int64_t first = blocks[b], n = blocks[b + 1] - blocks[b];
          const std::int64_t row = split[r], n_rows = split[r + 1] - split[r];
          Array2<double> tile(n_rows, n);
          for (std::int64_t k = 0; k < n; ++k)
            for (std::int64_t i = 0; i < n_rows; ++i) tile.at(i, k) = zpzzp.at(row + i, first + k);
          solver.add_tile(tile.data(), first, n, row, n_rows);
        }
      LocusTable loci;  // unit SDs, zero means: finish leaves the sums as they are
      loci.sd = Array1<double>(kRowsAll);
      loci.mean = Array1<double>(kRowsAll);
      for (std::int64_t i = 0; i < kRowsAll; ++i) loci.sd[i] = 1.0;
      animals.dgv_mean = Array1<double>(traits);
      expect_effects(solver.finish(loci, false).effects, expected);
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
