#include "compute/snp_backsolve.h"

#include <gtest/gtest.h>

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
  solver.add_columns(zpzzp.data(), 0, zpzzp.cols());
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
