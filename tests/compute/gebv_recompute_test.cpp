#include "compute/gebv_recompute.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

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

// The order every breeding value is summed in, written out plainly: blocks of 512 loci;
// in a block sixteen lanes over its whole groups of sixteen, combined lane j + 8, j + 4,
// j + 2, j + 1, then its last loci one by one; blocks in order, the intercept last.
double ordered_sum(const std::vector<double>& g, const double* e, double intercept) {
  const auto n = static_cast<std::int64_t>(g.size());
  double value = 0.0;
  for (std::int64_t start = 0; start < n; start += 512) {
    const std::int64_t end = std::min(n, start + 512);
    double lanes[16] = {};
    std::int64_t s = start;
    for (; s + 16 <= end; s += 16)
      for (int j = 0; j < 16; ++j) lanes[j] += g[s + j] * e[s + j];
    for (int width = 8; width > 0; width /= 2)
      for (int j = 0; j < width; ++j) lanes[j] += lanes[j + width];
    double total = lanes[0];
    for (; s < end; ++s) total += g[s] * e[s];
    value += total;
  }
  return value + intercept;
}

// Digit codes (with missing ones) and values, through every kernel, on loci counts around
// the lanes and the blocks, on trait counts around the kernels' trait groups and the many
// traits' tiles, and on animals around a tile: every value has the bits of the
// written-out order. Effects of very different sizes make any
// other order show in the last bits (checked: a plain running sum differs).
TEST(RecomputeGebv, EveryKernelSumsInTheOneOrder) {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  bool other_order_differs = false;
  for (const std::int64_t n_snps : {0, 1, 15, 16, 17, 511, 512, 513, 1040}) {
    for (const std::int64_t n_traits : {1, 2, 3, 4, 5, 7, 8, 12, 13, 25, 69}) {
      SCOPED_TRACE(std::to_string(n_snps) + " loci, " + std::to_string(n_traits) + " traits");
      const std::int64_t n_animals = 6;
      SnpEffects effects;
      effects.effects = Array2<double>(n_snps, n_traits);
      effects.intercept = Array1<double>(n_traits);
      for (std::int64_t k = 0; k < n_snps * n_traits; ++k)
        effects.effects.data()[k] = unit(random) * std::pow(10.0, static_cast<double>(random() % 12) - 6.0);
      for (std::int64_t t = 0; t < n_traits; ++t) effects.intercept[t] = unit(random) * 100.0;
      std::vector<double> mean(static_cast<std::size_t>(n_snps));
      for (double& m : mean) m = 1.0 + unit(random);
      std::vector<std::int8_t> codes(static_cast<std::size_t>(n_snps * n_animals));
      for (std::int8_t& code : codes) {
        code = static_cast<std::int8_t>(random() % 10 < 8 ? random() % 3 : 3 + random() % 7);  // a fifth missing
      }
      std::vector<double> as_values(codes.size());
      for (std::size_t k = 0; k < codes.size(); ++k)
        as_values[k] = codes[k] > 2 ? mean[k % static_cast<std::size_t>(std::max<std::int64_t>(n_snps, 1))] : codes[k];

      std::vector<double> expected(static_cast<std::size_t>(n_animals * n_traits));
      for (std::int64_t a = 0; a < n_animals; ++a) {
        const std::vector<double> g(as_values.begin() + a * n_snps, as_values.begin() + (a + 1) * n_snps);
        for (std::int64_t t = 0; t < n_traits; ++t) {
          expected[a * n_traits + t] = ordered_sum(g, effects.effects.column(t), effects.intercept[t]);
          double running = 0.0;
          for (std::int64_t s = 0; s < n_snps; ++s) running += g[s] * effects.effects.at(s, t);
          other_order_differs |= running + effects.intercept[t] != expected[a * n_traits + t];
        }
      }
      std::vector<AnimalGenotypes> digits(n_animals), values(n_animals);
      for (std::int64_t a = 0; a < n_animals; ++a) {
        digits[a].digits = codes.data() + a * n_snps;
        values[a].values = as_values.data() + a * n_snps;
      }
      for (const SumKernel kernel : {SumKernel::widest, SumKernel::avx2, SumKernel::portable}) {
        for (const auto* animals : {&digits, &values}) {
          std::vector<double> gebv(expected.size(), -99.0);
          breeding_values(*animals, mean.data(), n_snps, effects, gebv.data(), kernel);
          EXPECT_EQ(gebv, expected) << "kernel " << static_cast<int>(kernel)
                                    << (animals == &digits ? ", digits" : ", values");
        }
      }
    }
  }
  EXPECT_TRUE(other_order_differs);
}

}  // namespace
}  // namespace mbs
