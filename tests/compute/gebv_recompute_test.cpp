#include "compute/gebv_recompute.h"

#include <gtest/gtest.h>

#include "support/in_process.h"

namespace mbs {
namespace {

using testing::capture;
using testing::done_line;
using testing::rows_of;
using testing::vector_of;

// Trait 1: one locus of effect 0.5 and intercept 10 gives 10, 10.5 and 11 for the codes
// 0, 1 and 2 there (0 elsewhere). Trait 2 shows the intercept of its own column.
TEST(RecomputeGebv, AddsTheInterceptToTheSumOfCodesTimesEffects) {
  RunState state;
  state.n_snps = 2;
  state.n_animals = 3;
  state.n_traits = 2;
  state.n_threads = 1;
  state.genotypes = rows_of<double>(2, 3, {0, 1, 2,    // locus 1: animals 1, 2, 3
                                           0, 0, 0});  // locus 2
  state.snp_effects = rows_of<double>(2, 2, {0.5, -1,
                                             3.0, 2});
  state.trait_intercept = vector_of<double>({10.0, 1.0});

  const auto captured = capture([&] { recompute_gebv(state); });

  EXPECT_EQ(captured.out,
            " Start computing genomic breeding values\n"
            " Maximum number of threads to re-compute DGVs is:            1\n" +
                done_line("Done computing genomic breeding values"));
  ASSERT_EQ(state.gebv.rows(), 3);
  ASSERT_EQ(state.gebv.cols(), 2);
  const double expected[3][2] = {{10.0, 1.0}, {10.5, 0.0}, {11.0, -1.0}};
  for (int a = 0; a < 3; ++a)
    for (int t = 0; t < 2; ++t) EXPECT_EQ(state.gebv.at(a, t), expected[a][t]) << "animal " << a + 1 << ", trait " << t + 1;
}

// Without loci every animal gets the intercept.
TEST(RecomputeGebv, NoLociGivesTheIntercept) {
  RunState state;
  state.n_snps = 0;
  state.n_animals = 2;
  state.n_traits = 1;
  state.n_threads = 1;
  state.genotypes = Array2<double>(0, 2);
  state.snp_effects = Array2<double>(0, 1);
  state.trait_intercept = vector_of<double>({-3.25});
  capture([&] { recompute_gebv(state); });
  EXPECT_EQ(state.gebv.at(0, 0), -3.25);
  EXPECT_EQ(state.gebv.at(1, 0), -3.25);
}

}  // namespace
}  // namespace mbs
