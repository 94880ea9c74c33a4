#include "compute/gebv_recompute.h"

#include <gtest/gtest.h>

#include "support/arrays_of.h"
#include "support/phase_run.h"

namespace mbs {
namespace {

using testing::PhaseEnd;
using testing::rows_of;
using testing::run_phase;
using testing::vector_of;

struct GebvCase {
  const char* title;
  Array2<double> genotypes;  // loci x animals
  SnpEffects effects;
  std::int64_t n_animals, n_traits;
  std::vector<double> gebv;  // animal-major: the traits of animal 1, then of animal 2
};

SnpEffects effects_of(Array2<double> effects, Array1<double> intercept) {
  SnpEffects model;
  model.effects = std::move(effects);
  model.intercept = std::move(intercept);
  return model;
}

// A breeding value is the intercept plus the sum of codes times effects; the step prints
// nothing of its own (the driver frames it).
TEST(RecomputeGebv, InterceptPlusCodesTimesEffects) {
  GebvCase cases[] = {
      // Trait 1: one locus of effect 0.5 and intercept 10 gives 10, 10.5 and 11 for the
      // codes 0, 1 and 2 there (0 elsewhere). Trait 2 shows the intercept of its own column.
      {"two loci, three animals, two traits",
       rows_of<double>(2, 3, {0, 1, 2,    // locus 1: animals 1, 2, 3
                              0, 0, 0}),  // locus 2
       effects_of(rows_of<double>(2, 2, {0.5, -1,
                                         3.0, 2}),
                  vector_of<double>({10.0, 1.0})),
       3, 2, {10.0, 1.0, 10.5, 0.0, 11.0, -1.0}},
      {"no loci: every animal gets the intercept", Array2<double>(0, 2),
       effects_of(Array2<double>(0, 1), vector_of<double>({-3.25})), 2, 1, {-3.25, -3.25}},
      {"no animals", Array2<double>(2, 0), effects_of(rows_of<double>(2, 1, {1, 2}), vector_of<double>({5.0})), 0,
       1, {}},
  };
  for (const GebvCase& c : cases) {
    SCOPED_TRACE(c.title);
    std::vector<double> gebv(static_cast<std::size_t>(c.n_animals * c.n_traits), -99.0);
    const auto run = run_phase(
        [&] { breeding_values(c.genotypes.data(), c.genotypes.rows(), c.n_animals, c.effects, gebv.data()); });
    ASSERT_EQ(run.end, PhaseEnd::completed) << run;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(gebv, c.gebv);
  }
}

}  // namespace
}  // namespace mbs
