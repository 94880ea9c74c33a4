#include "inputs/dgv_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/run_state.h"
#include "inputs/phase_run.h"
#include "textio/fixed_text.h"
#include "textio/output_unit.h"

namespace mbs {
namespace {

using testing::PhaseResult;
using testing::run_phase;
using testing::WorkingScratchDir;

constexpr const char* kLog = "WARNING_ERROR_marker_backsolv.log";
const std::string kPadding(53, ' ');  // "dgv.txt" padded to 60 characters

// A run state as the earlier phases leave it: the matrix animals, the DGV file's name at
// its 60 characters, the trait columns of the parameter file and the open log.
struct DgvRun {
  WorkingScratchDir dir;
  RunState state;
  PhaseResult result;
  std::string log;

  DgvRun(std::vector<std::int32_t> ids, std::int32_t first, std::int32_t last, const char* dgv) {
    state.animal_ids = Array1<std::int32_t>(static_cast<std::int64_t>(ids.size()));
    for (std::size_t i = 0; i < ids.size(); ++i) state.animal_ids[i] = ids[i];
    state.n_animals = static_cast<std::int32_t>(ids.size());
    state.first_trait_column = first;
    state.last_trait_column = last;
    state.n_traits = last - first + 1;
    state.dgv_file = fixed_text("dgv.txt", 60);
    if (dgv != nullptr) dir.write("dgv.txt", dgv);
    state.log = std::make_unique<OutputUnit>(51, kLog, OutputUnit::Mode::truncate_in_place);
    result = run_phase([this] {
      read_dgv_file(state, state.n_animals, state.first_trait_column, state.last_trait_column, state.n_traits);
    });
    state.log->close();
    log = dir.read(kLog);
  }

  std::vector<double> dgv_column(std::int64_t t) const {
    return {state.dgv.column(t), state.dgv.column(t) + state.dgv.rows()};
  }
};

TEST(DgvFile, PlacesTraitColumnsByMatrixPositionLogsUnknownAnimalsAndCentres) {
  // Traits in columns 3 and 4; lines in any order, numbers or text after column 4 ignored.
  DgvRun run({10, 20, 30}, 3, 4,
             "20 9.0 1.0 2.0 text after\n"
             "99991 0 5 6\n"
             "10,9,3,4\n"
             "30\t9\t5.0D0\t6e0\t7\n");
  ASSERT_FALSE(run.result.stopped);
  ASSERT_FALSE(run.result.error);
  EXPECT_EQ(run.result.out, "           4 animals were detected in file dgv.txt" + kPadding + "\n");
  EXPECT_EQ(run.log, " Animal       99991is present in the DGV file but not in the file Animal_ID_in_ZPZZP-1.txt\n");
  EXPECT_EQ(run.state.first_trait_column, 2);
  EXPECT_EQ(run.state.last_trait_column, 3);
  EXPECT_EQ(run.state.n_traits, 2);
  // Before centring: animal 10 has (3, 4), 20 has (1, 2), 30 has (5, 6); the means 3 and 4.
  EXPECT_EQ(run.dgv_column(0), (std::vector<double>{0.0, -2.0, 2.0}));
  EXPECT_EQ(run.dgv_column(1), (std::vector<double>{0.0, -2.0, 2.0}));
  EXPECT_EQ(run.state.trait_intercept[0], 3.0);
  EXPECT_EQ(run.state.trait_intercept[1], 4.0);
  EXPECT_EQ(run.state.dgv_mean[0], 3.0);
  EXPECT_EQ(run.state.dgv_mean[1], 4.0);
}

TEST(DgvFile, RepeatedIdFillsTheLowestPositionAndAnUnfilledAnimalIsLogged) {
  // ID 10 stands at matrix positions 1 and 3: both of its lines go to position 1, the
  // later one winning; three lines matched for three animals, but position 3 got none.
  DgvRun run({10, 20, 10}, 2, 2, "10 4\n20 1\n10 7\n");
  ASSERT_FALSE(run.result.stopped);
  EXPECT_EQ(run.result.out, "           3 animals were detected in file dgv.txt" + kPadding + "\n");
  EXPECT_EQ(run.log,
            " Animal          10 (position           3) of Animal_ID_in_ZPZZP-1.txt received no DGV line;"
            " its DGVs are taken as 0.0\n");
  // Rows before centring: 7, 1, 0; mean 8/3.
  const double mean = 8.0 / 3.0;
  EXPECT_EQ(run.state.dgv_mean[0], mean);
  EXPECT_EQ(run.dgv_column(0), (std::vector<double>{7.0 - mean, 1.0 - mean, 0.0 - mean}));
}

TEST(DgvFile, CentredColumnsSumToZero) {
  DgvRun run({1, 2, 3, 4, 5}, 2, 3, "1 0.1 10\n2 0.7 -3.3\n3 1e-3 8\n4 2.25 0\n5 -0.4 1\n");
  ASSERT_FALSE(run.result.stopped);
  for (std::int64_t t = 0; t < 2; ++t) {
    double sum = 0.0;
    for (double v : run.dgv_column(t)) sum += v;
    EXPECT_NEAR(sum, 0.0, 1e-14);
    EXPECT_EQ(run.state.dgv_mean[t], run.state.trait_intercept[t]);
  }
  EXPECT_DOUBLE_EQ(run.state.dgv_mean[0], (0.1 + 0.7 + 1e-3 + 2.25 - 0.4) / 5);
}

TEST(DgvFile, TooFewMatchedLinesStop) {
  const std::string stop_lines =
      " The number of animals in file dgv.txt" + kPadding + " was ";
  const std::string tail =
      "\n  being smaller than the number of animals in ZPZZP-1.bin.\n"
      " The results are therefore unreliable, and the program is stopped.\n";
  struct Case {
    const char* what;
    const char* dgv;
    std::string out;
  };
  const Case cases[] = {
      {"a heading line ends the reading", "ID trait\n10 1\n20 2\n",
       "           0 animals were detected in file dgv.txt" + kPadding + "\n" + stop_lines + "           0" + tail},
      {"text in column 2 ends the reading at that line", "10 1\n20 x\n",
       "           1 animals were detected in file dgv.txt" + kPadding + "\n" + stop_lines + "           1" + tail},
      {"a short line takes its value from the next line", "10\n20 2\n",
       "           1 animals were detected in file dgv.txt" + kPadding + "\n" + stop_lines + "           1" + tail},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DgvRun run({10, 20}, 2, 2, c.dgv);
    EXPECT_TRUE(run.result.stopped);
    EXPECT_EQ(run.result.out, c.out);
    EXPECT_EQ(run.log, "");
  }
}

TEST(DgvFile, NoTraitsWhenTheLastColumnIsBeforeTheFirst) {
  // Columns 3 to 2: no trait, but the ID and one value are still read per line.
  DgvRun run({10, 20}, 3, 2, "10 1.5\n20 2.5\n");
  ASSERT_FALSE(run.result.stopped);
  ASSERT_FALSE(run.result.error);
  EXPECT_EQ(run.result.out, "           2 animals were detected in file dgv.txt" + kPadding + "\n");
  EXPECT_EQ(run.state.dgv.rows(), 2);
  EXPECT_EQ(run.state.dgv.cols(), 0);
  EXPECT_EQ(run.state.trait_intercept.size(), 0);
  EXPECT_EQ(run.state.first_trait_column, 2);
  EXPECT_EQ(run.state.last_trait_column, 1);
}

TEST(DgvFile, FirstTraitColumnBelowTwoStopsBeforeReading) {
  DgvRun run({10}, 1, 2, nullptr);
  EXPECT_TRUE(run.result.stopped);
  EXPECT_EQ(run.result.out,
            " The first trait column on line 3 of marker_backsolve.inp is           1,\n"
            " but column 1 of the DGV file holds the animal ID: it must be at least 2.\n"
            " Program is stopped!\n");
}

TEST(DgvFile, MissingFileStopsWithTheProgramsMessage) {
  DgvRun run({10}, 2, 2, nullptr);
  EXPECT_TRUE(run.result.stopped);
  EXPECT_EQ(run.result.out, " Problem opening input file  dgv.txt!\n Program is stopped!\n");
}

}  // namespace
}  // namespace mbs
