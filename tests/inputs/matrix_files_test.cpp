#include "inputs/matrix_files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/run_state.h"
#include "inputs/phase_run.h"

namespace mbs {
namespace {

using testing::matrix_record;
using testing::run_phase;
using testing::WorkingScratchDir;

// ---- "ZPZZP-1_first_10_lines.txt" ----

struct DimensionCase {
  const char* content;
  std::int32_t n_matrix_snps, n_animals, n_snps;
};

TEST(MatrixDimensions, ReadsTheFirstThreeValuesListDirected) {
  const DimensionCase cases[] = {
      {"16 8 20\n", 16, 8, 20},
      {"16 8\n20 99\n", 16, 8, 20},               // two values on line 1: the third from line 2
      {"16, 8, 20, 7 ZPZZP rows\nmore\n", 16, 8, 20},  // the rest of the line is not read
      {"  16\t8  20\r\n", 16, 8, 20},
  };
  for (const DimensionCase& c : cases) {
    SCOPED_TRACE(c.content);
    WorkingScratchDir dir;
    dir.write("ZPZZP-1_first_10_lines.txt", c.content);
    RunState state;
    read_matrix_dimensions(state);
    EXPECT_EQ(state.n_matrix_snps, c.n_matrix_snps);
    EXPECT_EQ(state.n_animals, c.n_animals);
    EXPECT_EQ(state.n_snps, c.n_snps);
  }
}

TEST(MatrixDimensions, EmptyShortOrNonNumericFileIsAnIoErrorOnUnit3) {
  const std::pair<const char*, IoErrorCode> cases[] = {
      {"", IoErrorCode::end_of_file},
      {"16 8\n", IoErrorCode::end_of_file},
      {"rows animals snps\n", IoErrorCode::input_conversion},
  };
  for (const auto& [content, code] : cases) {
    SCOPED_TRACE(content);
    WorkingScratchDir dir;
    dir.write("ZPZZP-1_first_10_lines.txt", content);
    RunState state;
    auto result = run_phase([&] { read_matrix_dimensions(state); });
    EXPECT_EQ(result.error, code);
    EXPECT_NE(result.error_text.find("unit 3, file " + (dir / "ZPZZP-1_first_10_lines.txt").string()),
              std::string::npos)
        << result.error_text;
  }
}

TEST(MatrixDimensions, MissingFileIsFileNotFoundAndIsNotCreated) {
  WorkingScratchDir dir;
  RunState state;
  auto result = run_phase([&] { read_matrix_dimensions(state); });
  EXPECT_EQ(result.error, IoErrorCode::file_not_found);
  EXPECT_FALSE(dir.exists("ZPZZP-1_first_10_lines.txt"));
}

// ---- "ZPZZP-1.bin" ----

// A 3 x 4 matrix whose element (k, a) is 10 a + k + 0.125, so every element is distinct.
constexpr std::int32_t kRows = 3, kCols = 4;
std::vector<double> matrix_values(std::size_t count) {
  std::vector<double> values;
  for (std::size_t i = 0; i < count; ++i) values.push_back(10.0 * (i / kRows + 1) + (i % kRows + 1) + 0.125);
  return values;
}

RunState matrix_state() {
  RunState state;
  state.n_matrix_snps = kRows;
  state.n_animals = kCols;
  return state;
}

TEST(MatrixFile, OneSubrecordOrAnySplitGivesTheSameMatrix) {
  const std::vector<double> values = matrix_values(kRows * kCols);
  const std::vector<std::vector<std::int64_t>> splits = {
      {}, {48}, {5, 37, 1, 30}, {8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8}, {95},
  };
  for (const auto& split : splits) {
    SCOPED_TRACE(::testing::PrintToString(split));
    WorkingScratchDir dir;
    dir.write("ZPZZP-1.bin", matrix_record(values, split));
    RunState state = matrix_state();
    read_zpzzp(state);
    ASSERT_EQ(state.zpzzp.rows(), kRows);
    ASSERT_EQ(state.zpzzp.cols(), kCols);
    EXPECT_EQ(state.zpzzp.at(0, 0), 11.125);
    EXPECT_EQ(state.zpzzp.at(2, 3), 43.125);
    EXPECT_EQ(std::vector<double>(state.zpzzp.data(), state.zpzzp.data() + state.zpzzp.size()), values);
  }
}

TEST(MatrixFile, ExtraDataFurtherRecordsAndAMissingLastTrailingMarkerAreNotRead) {
  const std::vector<double> values = matrix_values(kRows * kCols);
  const std::vector<double> longer = matrix_values(kRows * kCols + 2);
  std::string exact = matrix_record(values, {40});
  exact.resize(exact.size() - 4);  // the file ends where the matrix does
  const std::string cases[] = {
      matrix_record(longer),
      matrix_record(longer, {100, 3}),
      exact,
      matrix_record(values) + "a second record that is never looked at",
  };
  for (const std::string& bytes : cases) {
    WorkingScratchDir dir;
    dir.write("ZPZZP-1.bin", bytes);
    RunState state = matrix_state();
    read_zpzzp(state);
    EXPECT_EQ(std::vector<double>(state.zpzzp.data(), state.zpzzp.data() + state.zpzzp.size()), values);
  }
}

TEST(MatrixFile, ShortTruncatedEmptyAndMissingFilesAreIoErrorsOnUnit4) {
  const std::vector<double> values = matrix_values(kRows * kCols);
  const std::string whole = matrix_record(values, {20});  // markers at bytes 0, 24, 28 and 108
  struct Case {
    const char* what;
    std::string bytes;
    IoErrorCode code;
  };
  const Case cases[] = {
      {"one element too short", matrix_record(matrix_values(kRows * kCols - 1)), IoErrorCode::too_much_data},
      {"too short, split", matrix_record(matrix_values(kRows * kCols - 1), {9, 9}), IoErrorCode::too_much_data},
      {"ends inside a subrecord", whole.substr(0, 60), IoErrorCode::end_of_file},
      {"ends inside the first subrecord", whole.substr(0, 10), IoErrorCode::end_of_file},
      {"no trailing marker after a continued subrecord", whole.substr(0, 24), IoErrorCode::end_of_file},
      {"no leading marker promised by a negative one", whole.substr(0, 28), IoErrorCode::end_of_file},
      {"half a leading marker", whole.substr(0, 30), IoErrorCode::end_of_file},
      {"empty", "", IoErrorCode::end_of_file},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WorkingScratchDir dir;
    dir.write("ZPZZP-1.bin", c.bytes);
    RunState state = matrix_state();
    auto result = run_phase([&] { read_zpzzp(state); });
    EXPECT_EQ(result.error, c.code);
    EXPECT_NE(result.error_text.find("unit 4, file " + (dir / "ZPZZP-1.bin").string()), std::string::npos)
        << result.error_text;
  }
}

TEST(MatrixFile, MissingFileIsFileNotFound) {
  WorkingScratchDir dir;
  RunState state = matrix_state();
  auto result = run_phase([&] { read_zpzzp(state); });
  EXPECT_EQ(result.error, IoErrorCode::file_not_found);
  EXPECT_NE(result.error_text.find("file not found, unit 4, file " + (dir / "ZPZZP-1.bin").string()),
            std::string::npos)
      << result.error_text;
}

TEST(MatrixFile, EmptyMatrixStillNeedsTheRecord) {
  WorkingScratchDir dir;
  RunState state;
  state.n_matrix_snps = 0;
  state.n_animals = -2;
  dir.write("ZPZZP-1.bin", matrix_record({}));
  read_zpzzp(state);
  EXPECT_TRUE(state.zpzzp.allocated());
  EXPECT_EQ(state.zpzzp.size(), 0);

  dir.write("ZPZZP-1.bin", "");
  auto result = run_phase([&] { read_zpzzp(state); });
  EXPECT_EQ(result.error, IoErrorCode::end_of_file);
}

}  // namespace
}  // namespace mbs
