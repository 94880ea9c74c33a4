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

// Counts of a dimension file: 16 matrix SNPs of n_animals animals.
MatrixDimensions dimensions_of(std::int32_t n_animals) {
  MatrixDimensions dimensions;
  dimensions.n_matrix_snps = 16;
  dimensions.n_matrix_animals = n_animals;
  dimensions.n_snps = 16;
  return dimensions;
}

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
      AnimalIdList list = read_animal_ids(dimensions_of(c.n_animals));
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

TEST(AnimalIds, NonIntegerIdOrEmptyFileIsAnIoErrorOnUnit4) {
  const std::pair<const char*, IoErrorCode> cases[] = {
      {"ID\n1\nabc\n", IoErrorCode::input_conversion},
      {"ID\n1\n'2\n", IoErrorCode::list_syntax},
      {"", IoErrorCode::end_of_file},
  };
  for (const auto& [content, code] : cases) {
    SCOPED_TRACE(content);
    WorkingScratchDir dir;
    dir.write("Animal_ID_in_ZPZZP-1.txt", content);
    auto run = run_phase([&] { read_animal_ids(dimensions_of(2)); });
    ASSERT_EQ(run.end, PhaseEnd::io_error) << run;
    EXPECT_EQ(run.error, code);
    EXPECT_EQ(run.message, io_error_text(code, 4, dir.full_path("Animal_ID_in_ZPZZP-1.txt"))) << run;
  }
}

// A list that ends before the matrix animals stops, naming the dimension file whose counts
// do not fit it, and why the two disagree where that can be told.
TEST(AnimalIds, AListShorterThanTheAnimalCountStops) {
  struct Case {
    const char* what;
    const char* content;
    MatrixDimensions dimensions;
    std::string out;
  };
  const MatrixDimensions swapped{3, 16, 16};  // 3 animals, 16 SNPs, written the wrong way round
  const Case cases[] = {
      {"the list cut short", "ID\n5\n6\n", dimensions_of(3),
       " Animal_ID_in_ZPZZP-1.txt ends after line 3 with 2 IDs,\n"
       " but ZPZZP-1_first_10_lines.txt gives 3 matrix animals: the counts do not fit the ID list.\n"
       " Program is stopped!\n"},
      {"the first two counts swapped", "ID\n5\n6\n7\n\n", swapped,
       " Animal_ID_in_ZPZZP-1.txt ends after line 5 with 3 IDs,\n"
       " but ZPZZP-1_first_10_lines.txt gives 16 matrix animals: the counts do not fit the ID list.\n"
       " Its first count, 3, fits the list: the first count is the matrix SNPs, the second its animals.\n"
       " Program is stopped!\n"},
      {"no heading line", "4513086\n5\n6\n", dimensions_of(3),
       " Line 1 of Animal_ID_in_ZPZZP-1.txt holds the ID 4513086 where its heading line belongs, and 2 IDs follow "
       "it;\n"
       " ZPZZP-1_first_10_lines.txt gives 3 matrix animals: the file has no heading line. Add one: line 1 is never "
       "read as an ID.\n"
       " Program is stopped!\n"},
      {"an ID on line 1 and two IDs too few", "4513086\n5\n", dimensions_of(3),
       " Animal_ID_in_ZPZZP-1.txt ends after line 2 with 1 IDs,\n"},
      {"only the heading", "ID\n", dimensions_of(1),
       " Animal_ID_in_ZPZZP-1.txt ends after line 1 with 0 IDs,\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WorkingScratchDir dir;
    dir.write("Animal_ID_in_ZPZZP-1.txt", c.content);
    auto run = run_phase([&] { read_animal_ids(c.dimensions); });
    EXPECT_EQ(run.end, PhaseEnd::stopped) << run;
    EXPECT_EQ(run.out.substr(0, c.out.size()), c.out);
  }
}

// GEBVs.txt writes an ID in 10 characters: the lowest one that fits passes, the next stops.
TEST(AnimalIds, AnIdBelowItsFieldStops) {
  WorkingScratchDir dir;
  dir.write("Animal_ID_in_ZPZZP-1.txt", "ID\n-999999999\n\n-1000000000\n");
  Array1<std::int32_t> ids;
  auto lowest = run_phase([&] { ids = read_animal_ids(dimensions_of(1)).ids; });
  ASSERT_EQ(lowest.end, PhaseEnd::completed) << lowest;
  EXPECT_EQ(values_of(ids), (std::vector<std::int32_t>{-999999999}));
  auto below = run_phase([&] { read_animal_ids(dimensions_of(2)); });
  EXPECT_EQ(below.end, PhaseEnd::stopped) << below;
  EXPECT_EQ(below.out,
            " Line           4 of Animal_ID_in_ZPZZP-1.txt holds the animal ID -1000000000,\n"
            " but an animal ID must be at least  -999999999 to fit its field in GEBVs.txt.\n"
            " Program is stopped!\n");
}

TEST(AnimalIds, MissingFileStopsWithTheProgramsMessage) {
  WorkingScratchDir dir;
  auto run = run_phase([&] { read_animal_ids(dimensions_of(2)); });
  EXPECT_EQ(run.end, PhaseEnd::stopped) << run;
  EXPECT_EQ(run.out, " Problem opening input file  Animal_ID_in_ZPZZP-1.txt!\n Program is stopped!\n");
  EXPECT_FALSE(dir.exists("Animal_ID_in_ZPZZP-1.txt"));
}

}  // namespace
}  // namespace mbs
