#include "outputs/gebv_file.h"

#include <gtest/gtest.h>

#include "core/run_stop.h"
#include "support/in_process.h"

namespace mbs {
namespace {

using testing::capture;
using testing::InScratchDir;
using testing::rows_of;
using testing::vector_of;

// One trait: 26-character lines of I10 and F16.8, in genotype-file order. An ID of
// -1000000000 does not fit I10: ten asterisks and diagnostic 63, and the run goes on.
TEST(WriteGebvFile, OneLinePerAnimalWithAsterisksForAnIdTooWide) {
  InScratchDir scratch;
  RunState state;
  state.n_animals = 3;
  state.n_traits = 1;
  state.genotype_ids = vector_of<std::int32_t>({1234, -1000000000, 2147483647});
  state.gebv = rows_of<double>(3, 1, {-0.5, 2.0, 0.0});

  const auto captured = capture([&] { write_gebv_file(state); });

  EXPECT_EQ(captured.out, " Start writing computed genomic breeding values to file\n" +
                              testing::done_line("Done writing computed genomic breeding values to file"));
  EXPECT_EQ(scratch.dir().read("GEBVs.txt"),
            "      1234     -0.50000000\n"
            "**********      2.00000000\n"
            "2147483647      0.00000000\n");
  EXPECT_NE(captured.err.find("output conversion error, unit 8, file "), std::string::npos) << captured.err;
}

// Three traits: a row gathered from the column-major array, 10 + 3 x 16 characters.
TEST(WriteGebvFile, ThreeTraitsTakeTheRowAcrossTheColumns) {
  InScratchDir scratch;
  RunState state;
  state.n_animals = 2;
  state.n_traits = 3;
  state.genotype_ids = vector_of<std::int32_t>({79620740, 5});
  state.gebv = rows_of<double>(2, 3, {-12.25, 1.0, 0.125,
                                      3.0, -1e7, 1234567.0});
  capture([&] { write_gebv_file(state); });
  EXPECT_EQ(scratch.dir().read("GEBVs.txt"),
            "  79620740    -12.25000000      1.00000000      0.12500000\n"
            "         5      3.00000000****************1234567.00000000\n");
}

// No animals: an empty file, replacing an earlier one.
TEST(WriteGebvFile, NoAnimalsLeavesAnEmptyFile) {
  InScratchDir scratch;
  scratch.dir().write("GEBVs.txt", "         1      1.00000000\n");
  RunState state;
  state.n_animals = 0;
  state.n_traits = 1;
  state.genotype_ids = Array1<std::int32_t>(0);
  state.gebv = Array2<double>(0, 1);
  capture([&] { write_gebv_file(state); });
  EXPECT_EQ(scratch.dir().read("GEBVs.txt"), "");
}

// The line format counts traits in three digits: more stop the run with a message, and
// no file is left behind.
TEST(WriteGebvFile, MoreThan999TraitsStopTheRun) {
  InScratchDir scratch;
  RunState state;
  state.n_animals = 0;
  state.n_traits = 1000;
  testing::Captured captured;
  EXPECT_THROW(captured = capture([&] { write_gebv_file(state); }), RunStop);
  EXPECT_FALSE(scratch.dir().exists("GEBVs.txt"));
}

}  // namespace
}  // namespace mbs
