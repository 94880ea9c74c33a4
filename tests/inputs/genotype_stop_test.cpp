// The stop on a faulty genotype line: the file and line named, the animal when known, the
// fault indented under them.
#include "inputs/genotype_stop.h"

#include <gtest/gtest.h>

#include <string>

#include "support/phase_run.h"

namespace mbs {
namespace {

using testing::PhaseEnd;
using testing::run_phase;

TEST(GenotypeStop, AnimalLabels) {
  EXPECT_EQ(animal_label(0), " (animal 1)");
  EXPECT_EQ(animal_label(41), " (animal 42)");
}

TEST(GenotypeStop, NamesTheFileTheLineAndTheAnimal) {
  const auto run = run_phase([] { stop_at_genotype_line("young.txt", 12, animal_label(4), "the line is short."); });
  ASSERT_EQ(run.end, PhaseEnd::stopped) << run;
  EXPECT_EQ(run.out, " Genotype file young.txt, line 12 (animal 5):\n  the line is short.\n Program is stopped!\n");
  const auto first_line = run_phase([] { stop_at_genotype_line("young.txt", 1, "", "no ID."); });
  EXPECT_EQ(first_line.out, " Genotype file young.txt, line 1:\n  no ID.\n Program is stopped!\n");
}

}  // namespace
}  // namespace mbs
