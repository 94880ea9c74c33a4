#include "inputs/matrix_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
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

// The matrix as a run takes it: the structure check, then reads of `animals` columns at a
// time, each column in bands of `rows` rows, gathered here into one array.
Array2<double> read_zpzzp(const MatrixDimensions& dimensions, std::int64_t animals = kCols, std::int64_t rows = kRows) {
  check_zpzzp(dimensions);
  Array2<double> zpzzp(dimensions.n_matrix_snps, dimensions.n_matrix_animals);
  const MatrixColumns columns(dimensions);
  std::vector<double> tile(static_cast<std::size_t>(animals * rows));
  for (std::int64_t first = 0; first < zpzzp.cols(); first += animals) {
    const std::int64_t n = std::min(animals, zpzzp.cols() - first);
    columns.read_ahead(first + animals, animals);
    for (std::int64_t row = 0; row < zpzzp.rows(); row += rows) {
      const std::int64_t band = std::min(rows, zpzzp.rows() - row);
      columns.read(first, n, row, band, tile.data());
      for (std::int64_t k = 0; k < n; ++k)
        std::copy_n(tile.data() + k * band, band, zpzzp.column(first + k) + row);
    }
  }
  return zpzzp;
}

TEST(MatrixFile, OneSubrecordOrAnySplitGivesTheSameMatrix) {
  const std::vector<double> values = matrix_values(kRows * kCols);
  const std::vector<std::vector<std::int64_t>> splits = {
      {}, {48}, {5, 37, 1, 30}, {8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8}, {95},
  };
  for (const auto& split : splits)
  for (const std::int64_t animals : {1, 3, kCols})
  for (const std::int64_t rows : {1, 2, kRows}) {
    SCOPED_TRACE(::testing::PrintToString(split) + " animals " + std::to_string(animals) + " rows " +
                 std::to_string(rows));
    WorkingScratchDir dir;
    dir.write("ZPZZP-1.bin", matrix_record(values, split));
    Array2<double> zpzzp;
    auto run = run_phase([&] { zpzzp = read_zpzzp(matrix_dimensions(), animals, rows); });
    ASSERT_EQ(run.end, PhaseEnd::completed) << run;
    EXPECT_EQ(run.out, "");
    ASSERT_EQ(zpzzp.rows(), kRows);
    ASSERT_EQ(zpzzp.cols(), kCols);
    EXPECT_EQ(zpzzp.at(0, 0), 11.125);
    EXPECT_EQ(zpzzp.at(2, 3), 43.125);
    EXPECT_EQ(values_of(zpzzp), values);
  }
}

// A file cut after the check (another job rewriting it during the run) stops the read with
// the diagnostic of a truncated file, whichever columns are read.
TEST(MatrixFile, FileCutAfterTheCheckIsEndOfFile) {
  const std::vector<double> values = matrix_values(kRows * kCols);
  const std::string whole = matrix_record(values, {20});
  WorkingScratchDir dir;
  dir.write("ZPZZP-1.bin", whole);
  std::optional<MatrixColumns> columns;
  auto opened = run_phase([&] { columns.emplace(matrix_dimensions()); });
  ASSERT_EQ(opened.end, PhaseEnd::completed) << opened;
  dir.write("ZPZZP-1.bin", whole.substr(0, 60));
  std::vector<double> tile(kRows * kCols);
  auto early = run_phase([&] { columns->read(0, 1, 0, kRows, tile.data()); });
  EXPECT_EQ(early.end, PhaseEnd::completed) << early;  // the first column is still there
  EXPECT_EQ(tile[0], 11.125);
  auto late = run_phase([&] { columns->read(2, 2, 1, 2, tile.data()); });
  ASSERT_EQ(late.end, PhaseEnd::io_error) << late;
  EXPECT_EQ(late.message, io_error_text(IoErrorCode::end_of_file, 4, dir.full_path("ZPZZP-1.bin")));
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
