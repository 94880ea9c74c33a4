#include "outputs/gebv_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/arrays_of.h"
#include "support/phase_run.h"
#include "support/written_file.h"

namespace mbs {
namespace {

using testing::PhaseEnd;
using testing::columns_of;
using testing::expect_written;
using testing::run_phase;
using testing::vector_of;
using testing::WorkingScratchDir;

// ids: one per animal; gebv: n_traits x n_animals, an animal's values in its column.
GenotypedAnimals animals_of(Array1<std::int32_t> ids, Array2<double> gebv) {
  return {.ids = std::move(ids), .gebv = std::move(gebv)};
}

// One line per animal in genotype-file order: I10 for the ID, then F16.8 per trait. The
// step prints no console line of its own (the driver frames it).
TEST(WriteGebvFile, LinesOfTheFile) {
  testing::FileCase<GenotypedAnimals> cases[] = {
      {"one trait: 26-character lines", animals_of(vector_of<std::int32_t>({1234, 2147483647}), columns_of<double>(1, 2, {-0.5, 0.0})),
       {"      1234     -0.50000000\n"
        "2147483647      0.00000000\n"}},
      {"three traits: an animal's values side by side, the widest filling their fields",
       animals_of(vector_of<std::int32_t>({79620740, 5}), columns_of<double>(3, 2, {-12.25, 1.0, 0.125,
                                                                                    3.0, -1e5, 1234567.0})),
       {"  79620740    -12.25000000      1.00000000      0.12500000\n"
        "         5      3.00000000-100000.000000001234567.00000000\n"}},
      // Asterisks or a NaN would be read back as no number, or a wrong one: the file fails,
      // naming the line and the value, and an earlier file stays.
      {"an ID too wide for I10",
       animals_of(vector_of<std::int32_t>({1234, -1000000000}), columns_of<double>(1, 2, {-0.5, 2.0})),
       {"", " Line           2 of GEBVs.txt would hold -1000000000, which does not fit its field I10.\n",
        "an earlier file\n"}},
      {"a value too wide for F16.8",
       animals_of(vector_of<std::int32_t>({79620740, 5}), columns_of<double>(3, 2, {-12.25, 1.0, 0.125,
                                                                                    3.0, -1e7, 1234567.0})),
       {"", " Line           2 of GEBVs.txt would hold -1e+07, which does not fit its field F16.8.\n"}},
      {"a NaN", animals_of(vector_of<std::int32_t>({7}), columns_of<double>(1, 1, {std::nan("")})),
       {"", " Line           1 of GEBVs.txt would hold NaN, which is not a finite number.\n"}},
      {"no animals: an empty file replacing an earlier one", animals_of(Array1<std::int32_t>(0), Array2<double>(1, 0)),
       {"", "", "         1      1.00000000\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    expect_written({8, "GEBVs.txt"}, c.expected, [&] { write_gebv_file(c.input); });
  }
}

// The line format counts traits in three digits: more stop the run with a message, and
// no file is left behind.
TEST(WriteGebvFile, MoreThan999TraitsStopTheRun) {
  WorkingScratchDir dir;
  const GenotypedAnimals animals = animals_of(Array1<std::int32_t>(0), Array2<double>(1000, 0));
  const auto run = run_phase([&] { write_gebv_file(animals); });
  EXPECT_EQ(run.end, PhaseEnd::stopped) << run;
  EXPECT_EQ(run.out, " GEBVs.txt holds at most 999 traits; this run has 1000.\n");
  EXPECT_FALSE(dir.exists("GEBVs.txt"));
}

}  // namespace
}  // namespace mbs
