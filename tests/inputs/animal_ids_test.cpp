#include "inputs/animal_ids.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/run_state.h"
#include "inputs/phase_run.h"

namespace mbs {
namespace {

using testing::run_phase;
using testing::WorkingScratchDir;

std::vector<std::int32_t> ids_of(const RunState& state) {
  return {state.animal_ids.data(), state.animal_ids.data() + state.animal_ids.size()};
}

struct IdCase {
  const char* content;
  std::int32_t n_animals;
  std::vector<std::int32_t> ids;
};

TEST(AnimalIds, HeadingSkippedThenOneIdPerLine) {
  const IdCase cases[] = {
      {"ID\n101\n-7\n2147483647\n", 3, {101, -7, 2147483647}},
      {"4711\n12\n", 1, {12}},                       // an ID on line 1 is lost
      {"ID\n\n   \n5\n\t\n6 9\n", 2, {5, 6}},        // blank lines are passed over
      {"ID\n1234 5678\n9\n", 2, {1234, 9}},          // the rest of a line is ignored
      {"ID\n1\n2\n3\nnot read\n", 2, {1, 2}},        // lines after the last animal are not read
      {"ID\n", 0, {}},
      {"ID\n", -3, {}},
  };
  for (const IdCase& c : cases) {
    SCOPED_TRACE(c.content);
    WorkingScratchDir dir;
    dir.write("Animal_ID_in_ZPZZP-1.txt", c.content);
    RunState state;
    state.n_animals = c.n_animals;
    read_animal_ids(state);
    EXPECT_TRUE(state.animal_ids.allocated());
    EXPECT_EQ(ids_of(state), c.ids);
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
    RunState state;
    state.n_animals = 2;
    auto result = run_phase([&] { read_animal_ids(state); });
    EXPECT_EQ(result.error, code);
    EXPECT_NE(result.error_text.find("unit 4, file " + (dir / "Animal_ID_in_ZPZZP-1.txt").string()),
              std::string::npos)
        << result.error_text;
  }
}

TEST(AnimalIds, MissingFileStopsWithTheProgramsMessage) {
  WorkingScratchDir dir;
  RunState state;
  state.n_animals = 2;
  auto result = run_phase([&] { read_animal_ids(state); });
  EXPECT_TRUE(result.stopped);
  EXPECT_EQ(result.out, " Problem opening input file  Animal_ID_in_ZPZZP-1.txt!\n Program is stopped!\n");
}

}  // namespace
}  // namespace mbs
