/*
 * Runs write_snp_effects_file on small models and compares the resulting SNP-effects.txt, the
 * console text and the fate of an earlier file. The table of cases covers the layout, values that
 * cannot be printed, and a model without loci; a separate test covers the limit on traits. Effects
 * have one row per locus and one column per trait, with one intercept per trait.
 */
#include "outputs/snp_effects_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/arrays_of.h"
#include "support/phase_run.h"
#include "support/written_file.h"

namespace mbs {
namespace {

using testing::expect_written;
using testing::PhaseEnd;
using testing::rows_of;
using testing::run_phase;
using testing::vector_of;
using testing::WorkingScratchDir;

// Takes both arrays by value and moves them in, so the cases can pass temporaries.
SnpEffects effects_of(Array2<double> effects, Array1<double> intercept) {
  SnpEffects model;
  model.effects = std::move(effects);
  model.intercept = std::move(intercept);
  return model;
}

// Locus 17 of two traits with 0.00123456 and -0.0456, the rest 0.
SnpEffects seventeen_loci() {
  SnpEffects model = effects_of(Array2<double>(17, 2), vector_of<double>({1.5, -2.0}));
  // Row 16 is locus 17, as rows count from 0 and the file from 1.
  model.effects.at(16, 0) = 0.00123456;
  model.effects.at(16, 1) = -0.0456;
  return model;
}

// Expected lines for loci from..to of a model with two traits whose effects are 0, both ends
// included. The number is padded to 10 columns, so it must not have more than 10 digits, or the
// unsigned subtraction would wrap.
std::string zero_lines(int from, int to) {
  std::string text;
  for (int k = from; k <= to; ++k) {
    std::string number = std::to_string(k);
    text += std::string(10 - number.size(), ' ') + number + "      0.00000000      0.00000000\n";
  }
  return text;
}

// I10 for the locus (0 for the intercept line), then F16.8 per trait. The step prints no
// console line of its own (the driver frames it) and makes no trait directory.
TEST(WriteSnpEffectsFile, LinesOfTheFile) {
  testing::FileCase<SnpEffects> cases[] = {
      {"one trait: 26-character lines, the intercept line carrying locus 0",
       effects_of(rows_of<double>(2, 1, {0.0, 0.00123456}), vector_of<double>({-19.25})),
       {"         0    -19.25000000\n"
        "         1      0.00000000\n"
        "         2      0.00123456\n"}},
      {"two traits: 42-character lines", seventeen_loci(),
       {"         0      1.50000000     -2.00000000\n" + zero_lines(1, 16) +
        "        17      0.00123456     -0.04560000\n"}},
      {"a value too large for F16.8 fails the file, and an earlier file stays",
       effects_of(rows_of<double>(1, 2, {1e7, 9999999.5}), vector_of<double>({0.0, 0.0})),
       {"", " Line           2 of SNP-effects.txt would hold 1e+07, which does not fit its field F16.8.\n",
        "an earlier file\n"}},
      {"an infinite intercept fails the file",
       effects_of(rows_of<double>(1, 2, {0.5, 9999999.5}), vector_of<double>({0.0, -HUGE_VAL})),
       {"", " Line           1 of SNP-effects.txt would hold -Infinity, which is not a finite number.\n"}},
      {"no loci: the intercept line alone", effects_of(Array2<double>(0, 1), vector_of<double>({0.5})),
       {"         0      0.50000000\n"}},
      {"an earlier file is replaced completely", effects_of(Array2<double>(0, 1), vector_of<double>({1.0})),
       {"         0      1.00000000\n", "", std::string(500, 'x') + "\n"}},
  };
  for (const auto& c : cases) {
    // Adds the case's title to a failure, since all cases share the same assertions.
    SCOPED_TRACE(c.title);
    expect_written({5, "SNP-effects.txt"}, c.expected, [&] { write_snp_effects_file(c.input); },
                   [](const WorkingScratchDir& dir) { EXPECT_FALSE(dir.exists("1")); });
  }
}

// The line format counts traits in three digits: more stop the run naming the file, and an
// earlier file is kept.
TEST(WriteSnpEffectsFile, MoreThan999TraitsStopTheRun) {
  WorkingScratchDir dir;
  dir.write("SNP-effects.txt", "earlier\n");
  // Zero loci keep the model small: the number of traits alone must stop the run, at 1000 against
  // a limit of 999.
  const SnpEffects effects = effects_of(Array2<double>(0, 1000), Array1<double>(1000));
  const auto run = run_phase([&] { write_snp_effects_file(effects); });
  EXPECT_EQ(run.end, PhaseEnd::stopped) << run;
  EXPECT_EQ(run.out, " SNP-effects.txt holds at most 999 traits; this run has 1000.\n");
  EXPECT_EQ(dir.read("SNP-effects.txt"), "earlier\n");
}

}  // namespace
}  // namespace mbs
