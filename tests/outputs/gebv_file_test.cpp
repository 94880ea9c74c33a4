#include "outputs/gebv_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/arrays_of.h"
#include "support/phase_run.h"

namespace mbs {
namespace {

using testing::PhaseEnd;
using testing::columns_of;
using testing::run_phase;
using testing::vector_of;
using testing::WorkingScratchDir;

GenotypedAnimals animals_of(Array1<std::int32_t> ids, Array2<double> gebv) {
  GenotypedAnimals animals;
  animals.ids = std::move(ids);
  animals.gebv = std::move(gebv);
  return animals;
}

struct FileCase {
  const char* title;
  GenotypedAnimals animals;
  std::string file;                  // "GEBVs.txt" as written
  bool conversion_warning = false;   // a field too narrow: diagnostic 63 on standard error
  std::optional<std::string> earlier = std::nullopt;  // a file of an earlier run, replaced
};

// One line per animal in genotype-file order: I10 for the ID, then F16.8 per trait. The
// step prints no console line of its own (the driver frames it).
TEST(WriteGebvFile, LinesOfTheFile) {
  FileCase cases[] = {
      // An ID of -1000000000 does not fit I10: ten asterisks and diagnostic 63.
      {"one trait: 26-character lines, asterisks for an ID too wide",
       animals_of(vector_of<std::int32_t>({1234, -1000000000, 2147483647}), columns_of<double>(1, 3, {-0.5, 2.0, 0.0})),
       "      1234     -0.50000000\n"
       "**********      2.00000000\n"
       "2147483647      0.00000000\n",
       true},
      {"three traits: an animal's values side by side",
       animals_of(vector_of<std::int32_t>({79620740, 5}), columns_of<double>(3, 2, {-12.25, 1.0, 0.125,
                                                                                    3.0, -1e7, 1234567.0})),
       "  79620740    -12.25000000      1.00000000      0.12500000\n"
       "         5      3.00000000****************1234567.00000000\n",
       true},
      {"no animals: an empty file replacing an earlier one", animals_of(Array1<std::int32_t>(0), Array2<double>(1, 0)),
       "", false, "         1      1.00000000\n"},
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.title);
    WorkingScratchDir dir;
    if (c.earlier) dir.write("GEBVs.txt", *c.earlier);
    const auto run = run_phase([&] { write_gebv_file(c.animals); });
    ASSERT_EQ(run.end, PhaseEnd::completed) << run;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(dir.read("GEBVs.txt"), c.file);
    EXPECT_EQ(run.err, c.conversion_warning
                           ? "marker_backsolve: " +
                                 io_error_text(IoErrorCode::output_conversion, 8, dir.full_path("GEBVs.txt")) + "\n"
                           : "");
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
