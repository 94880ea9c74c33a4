#include "compute/snp_backsolve.h"

#include <gtest/gtest.h>

#include "compute/blas.h"
#include "support/in_process.h"

namespace mbs {
namespace {

using testing::capture;
using testing::done_line;
using testing::rows_of;
using testing::vector_of;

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
TEST(SolveSnpEffects, MovesProductRowsToTheirLociAndPrintsItsLines) {
  RunState state;
  state.n_snps = 6;
  state.n_matrix_snps = 3;
  state.n_animals = 2;
  state.n_traits = 2;
  state.n_threads = 1;
  state.zpzzp = rows_of<double>(3, 2, {1, 0,
                                       0, 1,
                                       1, 1});
  state.dgv = rows_of<double>(2, 2, {2, -1,
                                     3, 4});
  state.trait_intercept = vector_of<double>({10, 20});
  state.genotype_mean = vector_of<double>({0, 0, 0, 0, 0, 0});
  state.genotype_sd = vector_of<double>({1, 1, 1, 1, 1, 1});
  state.stat_loci = vector_of<std::int32_t>({2, 5, 6, 0, 0, 0});

  const auto captured = capture([&] { solve_snp_effects(state); });

  EXPECT_EQ(captured.out,
            " Start computing SNP-effects\n"
            " Maximum number of threads to compute SNP-effects is:            1\n"
            "  *** \n" +
                done_line("Done computing SNP-effects"));
  expect_effects(state.snp_effects, rows_of<double>(6, 2, {0, 0,
                                                           2, -1,
                                                           0, 0,
                                                           0, 0,
                                                           3, 4,
                                                           5, 3}));
  EXPECT_EQ(state.trait_intercept[0], 10.0);
  EXPECT_EQ(state.trait_intercept[1], 20.0);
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
  RunState state;
  state.n_snps = state.n_matrix_snps = 3;
  state.n_animals = 2;
  state.n_traits = 1;
  state.n_threads = 1;
  state.vanraden2 = c.vanraden2;
  state.zpzzp = rows_of<double>(3, 2, {1, 0,
                                       1, 1,
                                       0, 1});
  state.dgv = rows_of<double>(2, 1, {4, -2});
  state.trait_intercept = vector_of<double>({10});
  state.genotype_sd = vector_of<double>({2, 0, 0.5});
  state.genotype_mean = vector_of<double>({1, 5, 0.25});
  state.stat_loci = vector_of<std::int32_t>({3, 1, 2});

  capture([&] { solve_snp_effects(state); });

  expect_effects(state.snp_effects, rows_of<double>(3, 1, {c.effect1, c.effect2, c.effect3}));
  EXPECT_EQ(state.trait_intercept[0], c.intercept);
}

INSTANTIATE_TEST_SUITE_P(BothMethods, SolveSnpEffectsMethod,
                         ::testing::Values(MethodCase{false, 4, 0, -2, 6.5},  // 10 - (4*1 - 2*0.25)
                                           MethodCase{true, 2, 0, -4, 9.0}),  // 10 - (2*1 - 4*0.25)
                         [](const auto& info) { return info.param.vanraden2 ? "VanRaden2" : "VanRaden1"; });

RunState one_locus_state(std::int32_t n_threads) {
  RunState state;
  state.n_snps = state.n_matrix_snps = 1;
  state.n_animals = 1;
  state.n_traits = 1;
  state.n_threads = n_threads;
  state.zpzzp = rows_of<double>(1, 1, {1});
  state.dgv = rows_of<double>(1, 1, {1});
  state.trait_intercept = vector_of<double>({0});
  state.genotype_sd = vector_of<double>({1});
  state.genotype_mean = vector_of<double>({0});
  state.stat_loci = vector_of<std::int32_t>({1});
  return state;
}

// The count as a list-directed integer (I12) prints it.
std::string thread_line(int n) {
  std::string digits = std::to_string(n);
  return " Maximum number of threads to compute SNP-effects is: " + std::string(12 - digits.size(), ' ') + digits + "\n";
}

TEST(SolveSnpEffects, CapsTheThreadCountAtTheBlasMaximumAndKeepsIt) {
  const int maximum = blas_max_threads();
  RunState state = one_locus_state(1000);
  const auto captured = capture([&] { solve_snp_effects(state); });
  EXPECT_NE(captured.out.find(thread_line(maximum)), std::string::npos) << captured.out;
  EXPECT_EQ(state.n_threads, maximum);
}

TEST(SolveSnpEffects, ThreadCountOfZeroIsShownAndLeavesTheBlasSetting) {
  const int before = blas_max_threads();
  RunState state = one_locus_state(0);
  const auto captured = capture([&] { solve_snp_effects(state); });
  EXPECT_NE(captured.out.find(thread_line(0)), std::string::npos) << captured.out;
  EXPECT_EQ(state.n_threads, 0);
  EXPECT_EQ(blas_max_threads(), before);
}

}  // namespace
}  // namespace mbs
