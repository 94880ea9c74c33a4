#include "inputs/animal_ids.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/arrays_of.h"
#include "support/phase_run.h"

namespace mbs {
namespace {

using testing::PhaseEnd;
using testing::run_phase;
using testing::values_of;
using testing::WorkingScratchDir;

struct IdCase {
  const char* content;
  std::int32_t n_animals;
  std::vector<std::int32_t> ids;
  std::int64_t listed;  // IDs up to the first line without one, those past n_animals included
};

TEST(AnimalIds, HeadingSkippedThenOneIdPerLine) {
  const IdCase cases[] = {
      {"ID\n101\n-7\n2147483647\n", 3, {101, -7, 2147483647}, 3},
      {"4711\n12\n", 1, {12}, 1},                       // an ID on line 1 is lost
      {"ID\n\n   \n5\n\t\n6 9\n", 2, {5, 6}, 2},        // blank lines are passed over
      {"ID\n1234 5678\n9\n", 2, {1234, 9}, 2},          // the rest of a line is ignored
      {"ID\n1\n2\n3\nnot read\n", 2, {1, 2}, 3},        // IDs after the last animal are only counted
      {"ID\n1\n2\n\n3 x\n4\nend\n5\n", 2, {1, 2}, 4},  // up to the first line without an ID
      {"ID\n", 0, {}, 0},
      {"ID\n7\n", 0, {}, 1},
      {"ID\n", -3, {}, 0},
  };
  for (const IdCase& c : cases) {
    SCOPED_TRACE(c.content);
    WorkingScratchDir dir;
    dir.write("Animal_ID_in_ZPZZP-1.txt", c.content);
    Array1<std::int32_t> ids;
    std::int64_t listed = -1;
    auto run = run_phase([&] {
      AnimalIdList list = read_animal_ids(c.n_animals);
      ids = std::move(list.ids);
      listed = list.ids_listed;
    });
    ASSERT_EQ(run.end, PhaseEnd::completed) << run;
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(ids.allocated());
    EXPECT_EQ(values_of(ids), c.ids);
    EXPECT_EQ(listed, c.listed);
  }
}

TEST(AnimalIds, NonIntegerOrTooFewIdsAreIoErrorsOnUnit4) {
  const std::pair<const char*, IoErrorCode> cases[] = {
      {"ID\n1\nabc\n", IoErrorCode::input_conversion},
      {"ID\n1\n", IoErrorCode::end_of_file},
      {"", IoErrorCode::end_of_file},
  };
  for (const auto& [content, code] : cases) {
    SCOPED_TRACE(content);
    WorkingScratchDir dir;
    dir.write("Animal_ID_in_ZPZZP-1.txt", content);
    auto run = run_phase([&] { read_animal_ids(2); });
    ASSERT_EQ(run.end, PhaseEnd::io_error) << run;
    EXPECT_EQ(run.error, code);
    EXPECT_EQ(run.message, io_error_text(code, 4, dir.full_path("Animal_ID_in_ZPZZP-1.txt"))) << run;
  }
}

TEST(AnimalIds, MissingFileStopsWithTheProgramsMessage) {
  WorkingScratchDir dir;
  auto run = run_phase([&] { read_animal_ids(2); });
  EXPECT_EQ(run.end, PhaseEnd::stopped) << run;
  EXPECT_EQ(run.out, " Problem opening input file  Animal_ID_in_ZPZZP-1.txt!\n Program is stopped!\n");
  EXPECT_FALSE(dir.exists("Animal_ID_in_ZPZZP-1.txt"));
}

}  // namespace
}  // namespace mbs
