#include "inputs/matrix_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/run_state.h"
#include "support/arrays_of.h"
#include "support/phase_run.h"

namespace mbs {
namespace {

using testing::matrix_record;
using testing::PhaseEnd;
using testing::run_phase;
using testing::values_of;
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
    MatrixDimensions dimensions;
    auto run = run_phase([&] { dimensions = read_matrix_dimensions(); });
    ASSERT_EQ(run.end, PhaseEnd::completed) << run;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(dimensions.n_matrix_snps, c.n_matrix_snps);
    EXPECT_EQ(dimensions.n_matrix_animals, c.n_animals);
    EXPECT_EQ(dimensions.n_snps, c.n_snps);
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
    auto run = run_phase([] { read_matrix_dimensions(); });
    ASSERT_EQ(run.end, PhaseEnd::io_error) << run;
    EXPECT_EQ(run.message, io_error_text(code, 3, dir.full_path("ZPZZP-1_first_10_lines.txt")));
  }
}

// A negative count describes no matrix: the file is damaged, and the run stops naming it.
TEST(MatrixDimensions, ANegativeCountStops) {
  const std::pair<const char*, const char*> cases[] = {
      {"-1 8 20\n", " ZPZZP-1_first_10_lines.txt gives          -1 matrix SNPs,\n"},
      {"16 -8 20\n", " ZPZZP-1_first_10_lines.txt gives          -8 matrix animals,\n"},
      {"16 8 -2147483648\n", " ZPZZP-1_first_10_lines.txt gives -2147483648 SNPs,\n"},
  };
  for (const auto& [content, first_line] : cases) {
    SCOPED_TRACE(content);
    WorkingScratchDir dir;
    dir.write("ZPZZP-1_first_10_lines.txt", content);
    auto run = run_phase([] { read_matrix_dimensions(); });
    EXPECT_EQ(run.end, PhaseEnd::stopped) << run;
    EXPECT_EQ(run.out, std::string(first_line) + " but a count cannot be negative.\n Program is stopped!\n");
  }
}

TEST(MatrixDimensions, MissingFileIsFileNotFoundAndIsNotCreated) {
  WorkingScratchDir dir;
  auto run = run_phase([] { read_matrix_dimensions(); });
  EXPECT_EQ(run.error, IoErrorCode::file_not_found) << run;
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

MatrixDimensions matrix_dimensions() {
  MatrixDimensions dimensions;
  dimensions.n_matrix_snps = kRows;
  dimensions.n_matrix_animals = kCols;
  dimensions.n_snps = kRows;
  return dimensions;
}

// The matrix as a run takes it: the structure check, then every block of the stream,
// gathered here into one array. A working memory of one byte gives one-animal blocks.
Array2<double> read_zpzzp(const MatrixDimensions& dimensions,
                          std::uint64_t working_memory = RunOptions::kDefaultWorkingMemory) {
  check_zpzzp(dimensions);
  Array2<double> zpzzp(dimensions.n_matrix_snps, dimensions.n_matrix_animals);
  MatrixColumnBlocks blocks(dimensions, working_memory);
  for (MatrixColumnBlocks::Block block; blocks.next(block);) {
    std::copy(block.columns, block.columns + zpzzp.rows() * block.n_animals, zpzzp.column(block.first_animal));
  }
  return zpzzp;
}

TEST(MatrixFile, OneSubrecordOrAnySplitGivesTheSameMatrix) {
  const std::vector<double> values = matrix_values(kRows * kCols);
  const std::vector<std::vector<std::int64_t>> splits = {
      {}, {48}, {5, 37, 1, 30}, {8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8}, {95},
  };
  for (const auto& split : splits)
  for (const std::uint64_t memory : {std::uint64_t{1}, std::uint64_t{3 * kRows * 8 * 2}, RunOptions::kDefaultWorkingMemory}) {
    SCOPED_TRACE(::testing::PrintToString(split) + " memory " + std::to_string(memory));
    WorkingScratchDir dir;
    dir.write("ZPZZP-1.bin", matrix_record(values, split));
    Array2<double> zpzzp;
    auto run = run_phase([&] { zpzzp = read_zpzzp(matrix_dimensions(), memory); });
    ASSERT_EQ(run.end, PhaseEnd::completed) << run;
    EXPECT_EQ(run.out, "");
    ASSERT_EQ(zpzzp.rows(), kRows);
    ASSERT_EQ(zpzzp.cols(), kCols);
    EXPECT_EQ(zpzzp.at(0, 0), 11.125);
    EXPECT_EQ(zpzzp.at(2, 3), 43.125);
    EXPECT_EQ(values_of(zpzzp), values);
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
    Array2<double> zpzzp;
    auto run = run_phase([&] { zpzzp = read_zpzzp(matrix_dimensions()); });
    ASSERT_EQ(run.end, PhaseEnd::completed) << run;
    EXPECT_EQ(values_of(zpzzp), values);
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
    auto run = run_phase([] { read_zpzzp(matrix_dimensions()); });
    ASSERT_EQ(run.end, PhaseEnd::io_error) << run;
    EXPECT_EQ(run.message, io_error_text(c.code, 4, dir.full_path("ZPZZP-1.bin")));
  }
}

TEST(MatrixFile, MissingFileIsFileNotFound) {
  WorkingScratchDir dir;
  auto run = run_phase([] { read_zpzzp(matrix_dimensions()); });
  ASSERT_EQ(run.end, PhaseEnd::io_error) << run;
  EXPECT_EQ(run.message, io_error_text(IoErrorCode::file_not_found, 4, dir.full_path("ZPZZP-1.bin")));
  EXPECT_FALSE(dir.exists("ZPZZP-1.bin"));
}

TEST(MatrixFile, EmptyMatrixStillNeedsTheRecord) {
  WorkingScratchDir dir;
  MatrixDimensions dimensions;
  dimensions.n_matrix_snps = 0;
  dimensions.n_matrix_animals = -2;
  dir.write("ZPZZP-1.bin", matrix_record({}));
  Array2<double> zpzzp;
  auto run = run_phase([&] { zpzzp = read_zpzzp(dimensions); });
  ASSERT_EQ(run.end, PhaseEnd::completed) << run;
  EXPECT_TRUE(zpzzp.allocated());
  EXPECT_EQ(zpzzp.size(), 0);

  dir.write("ZPZZP-1.bin", "");
  auto empty = run_phase([&] { read_zpzzp(dimensions); });
  EXPECT_EQ(empty.error, IoErrorCode::end_of_file) << empty;
}

}  // namespace
}  // namespace mbs
