/*
 * Tests reading a matrix kept in two files: a text file with its counts and a binary file with its
 * values, column after column, in a record of length-marked subrecords. Each test writes its input
 * to a scratch directory, calls the reader through run_phase, and compares how the phase ended
 * with the console output, the error or the values. The counts are checked first, then the record
 * against the counts, and only then are columns read in tiles. A fault in what the files say ends
 * as a stop with an explanation, while a file that is missing or ends too early is an I/O error
 * naming the unit and the path.
 */
#include "inputs/matrix_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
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
  // In the order the file gives them, so "16 8 20" is 16 matrix SNPs, 8 matrix animals and 20
  // SNPs.
  std::int32_t n_matrix_snps, n_animals, n_snps;
};

TEST(MatrixDimensions, ReadsTheFirstThreeValuesListDirected) {
  // All of these also satisfy the rules tested further down: no count is negative, and 16 matrix
  // SNPs are not more than 20 SNPs.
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
    // Without a completed phase nothing was assigned to dimensions, so comparing its members would
    // only add misleading failures.
    ASSERT_EQ(run.end, PhaseEnd::completed) << run;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(dimensions.n_matrix_snps, c.n_matrix_snps);
    EXPECT_EQ(dimensions.n_matrix_animals, c.n_animals);
    EXPECT_EQ(dimensions.n_snps, c.n_snps);
  }
}

TEST(MatrixDimensions, EmptyShortOrNonNumericFileIsAnIoErrorOnUnit3) {
  // Too few values run into the end of the file, even when the last line is complete; a word in
  // place of a number is a conversion error instead.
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
  // One case for each count. The number is right-aligned in 12 columns: -2147483648 takes 11 and
  // leaves one blank, -1 leaves ten. The last case also has more matrix SNPs than SNPs, 16 against
  // a negative total, so the sign has to be tested before the two counts are compared, or the
  // other message would appear.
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

// More matrix rows than loci: a count is wrong, and the dimension file is named for it
// before any file that the count describes is read.
TEST(MatrixDimensions, MoreMatrixSnpsThanSnpsStops) {
  WorkingScratchDir dir;
  dir.write("ZPZZP-1_first_10_lines.txt", "300 8 299\n");
  auto run = run_phase([] { read_matrix_dimensions(); });
  EXPECT_EQ(run.end, PhaseEnd::stopped) << run;
  EXPECT_EQ(run.out,
            " ZPZZP-1_first_10_lines.txt gives the matrix         300 SNPs,\n"
            " more than the         299 SNPs of the whole genotype set.\n"
            " Program is stopped!\n");
  // Equal counts are the limit that still passes: the matrix may cover every SNP of the set.
  dir.write("ZPZZP-1_first_10_lines.txt", "299 8 299\n");
  EXPECT_EQ(run_phase([] { read_matrix_dimensions(); }).end, PhaseEnd::completed);
}

TEST(MatrixDimensions, MissingFileIsFileNotFoundAndIsNotCreated) {
  WorkingScratchDir dir;
  auto run = run_phase([] { read_matrix_dimensions(); });
  EXPECT_EQ(run.error, IoErrorCode::file_not_found) << run;
  // Opening for reading must not leave an empty file behind, or the next run would report an end
  // of file instead of a missing file.
  EXPECT_FALSE(dir.exists("ZPZZP-1_first_10_lines.txt"));
}

// ---- "ZPZZP-1.bin" ----

// A 3 x 4 matrix whose element (k, a) is 10 a + k + 0.125, so every element is distinct.
constexpr std::int32_t kRows = 3, kCols = 4;
// Fills column by column: i / kRows is the column and i % kRows the row, each raised by 1. Element
// 0 gives 10 + 1 + 0.125 = 11.125, element 11 gives 40 + 3 + 0.125 = 43.125. A larger count goes
// on with further columns and keeps the first ones unchanged, which the tests with longer records
// rely on. The fraction 0.125 is exact in binary, so the values can be compared with ==.
std::vector<double> matrix_values(std::size_t count) {
  std::vector<double> values;
  for (std::size_t i = 0; i < count; ++i) values.push_back(10.0 * (i / kRows + 1) + (i % kRows + 1) + 0.125);
  return values;
}

MatrixDimensions matrix_dimensions() {
  MatrixDimensions dimensions;
  dimensions.n_matrix_snps = kRows;
  dimensions.n_matrix_animals = kCols;
  // The smallest total that is consistent with the matrix rows.
  dimensions.n_snps = kRows;
  return dimensions;
}

// The matrix as a run takes it: the structure check, then reads of `animals` columns at a
// time, each column in bands of `rows` rows, gathered here into one array.
Array2<double> read_zpzzp(const MatrixDimensions& dimensions, std::int64_t animals = kCols, std::int64_t rows = kRows) {
  // Comes before the allocation and the first read, so that a record that does not fit the counts
  // stops the run before any column is taken from it.
  check_zpzzp(dimensions);
  Array2<double> zpzzp(dimensions.n_matrix_snps, dimensions.n_matrix_animals);
  const MatrixColumns columns(dimensions);
  std::vector<double> tile(static_cast<std::size_t>(animals * rows));
  for (std::int64_t first = 0; first < zpzzp.cols(); first += animals) {
    // The last tile may be narrower: 4 columns taken 3 at a time give tiles of 3 and 1.
    const std::int64_t n = std::min(animals, zpzzp.cols() - first);
    // Announces the tile after the current one. Its range may reach or lie past the last column:
    // with 3 animals at a time, the calls name columns 3 to 5 and then 6 to 8 of a matrix with 4,
    // so read_ahead has to accept that.
    columns.read_ahead(first + animals, animals);
    for (std::int64_t row = 0; row < zpzzp.rows(); row += rows) {
      // The last band may be shorter: 3 rows in bands of 2 give bands of 2 and 1.
      const std::int64_t band = std::min(rows, zpzzp.rows() - row);
      columns.read(first, n, row, band, tile.data());
      // The tile is packed by the actual band height, not by `rows`: column k starts at k * band.
      // Stepping by `rows` would misplace the columns of a short last band.
      for (std::int64_t k = 0; k < n; ++k)
        std::copy_n(tile.data() + k * band, band, zpzzp.column(first + k) + row);
    }
  }
  return zpzzp;
}

TEST(MatrixFile, OneSubrecordOrAnySplitGivesTheSameMatrix) {
  const std::vector<double> values = matrix_values(kRows * kCols);
  // Sizes in bytes of the leading subrecords; what remains of the 96 bytes goes into a last one.
  // {5, 37, 1, 30} leaves 23 and cuts through values: the first double has 5 bytes in one
  // subrecord and 3 in the next. Eleven eights give twelve subrecords of one value each, and {95}
  // leaves a single byte for the last.
  const std::vector<std::vector<std::int64_t>> splits = {
      {}, {48}, {5, 37, 1, 30}, {8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8}, {95},
  };
  // Tile widths and band heights include 1, the full size and one that does not divide evenly, so
  // that short last tiles and bands are met with each split.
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
    // Two opposite corners checked by index, so a swap of rows and columns shows up independently
    // of the order in which values_of lists the elements.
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
  // Optional so that the object can be built inside one phase and used in later ones, after the
  // file has changed.
  std::optional<MatrixColumns> columns;
  auto opened = run_phase([&] { columns.emplace(matrix_dimensions()); });
  ASSERT_EQ(opened.end, PhaseEnd::completed) << opened;
  // The second subrecord's data starts at byte 32, so 60 bytes keep 20 + 28 = 48 data bytes:
  // exactly the first two columns of 24 bytes each.
  dir.write("ZPZZP-1.bin", whole.substr(0, 60));
  std::vector<double> tile(kRows * kCols);
  // This column crosses the subrecord boundary: 20 of its bytes are in the first subrecord and 4
  // in the second, ending at byte 36.
  auto early = run_phase([&] { columns->read(0, 1, 0, kRows, tile.data()); });
  EXPECT_EQ(early.end, PhaseEnd::completed) << early;  // the first column is still there
  EXPECT_EQ(tile[0], 11.125);
  // The third column would begin right where the file now ends, so this read finds nothing.
  auto late = run_phase([&] { columns->read(2, 2, 1, 2, tile.data()); });
  ASSERT_EQ(late.end, PhaseEnd::io_error) << late;
  EXPECT_EQ(late.message, io_error_text(IoErrorCode::end_of_file, 4, dir.full_path("ZPZZP-1.bin")));
}

TEST(MatrixFile, ExtraColumnsFurtherRecordsAndAMissingLastTrailingMarkerAreNotRead) {
  const std::vector<double> values = matrix_values(kRows * kCols);
  // Because values are stored by column, extra whole columns come after the wanted ones and do not
  // shift them. Extra rows would, and are refused in a test below.
  const std::vector<double> longer = matrix_values(kRows * (kCols + 2));  // two whole columns more
  std::string exact = matrix_record(values, {40});
  // Drops the 4-byte trailing marker of the second subrecord and no data. All 96 bytes of the
  // matrix are still there.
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
  // The cuts follow from those marker positions. Byte 60 is 28 bytes into the second subrecord's
  // data and byte 10 is 6 bytes into the first's 20; 24 falls just before a trailing marker, 28
  // just after it, and 30 in the middle of the next leading one. What is left of the markers is
  // valid, so the fault is the file's length and not its layout, and an I/O error is expected
  // rather than a stop.
  const Case cases[] = {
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

// A record of another size than the counts give, unless longer by whole columns, cannot be
// the matrix they describe: every column would be read shifted. The stop names both sizes
// and the counts that fit the record.
TEST(MatrixFile, ARecordTheCountsCannotDescribeStops) {
  const std::string size_line = " ZPZZP-1.bin's first record holds ";
  struct Case {
    const char* what;
    std::string bytes;
    // Only the beginning of the expected output, as far as the case spells it out.
    std::string out;
    // Cases that give no dimensions of their own use the 3 x 4 matrix.
    MatrixDimensions dimensions = matrix_dimensions();
  };
  MatrixDimensions six_by_four = matrix_dimensions();
  // Now 6 x 4 = 24 values, or 192 bytes, are expected. A record of 12 values fits either count
  // when the other is corrected: 12 / 4 = 3 SNPs or 12 / 6 = 2 animals.
  six_by_four.n_matrix_snps = 6;
  std::string half_a_value = matrix_record(matrix_values(kRows * kCols));
  // Four bytes are put between the data and the trailing marker, which moves from byte 100 to byte
  // 104.
  half_a_value.insert(4 + 96, "abcd");
  const std::int32_t hundred = 100;
  // Both markers are set to the new length of 100. If they disagreed, the stop would be about the
  // markers and not about the size.
  half_a_value.replace(0, 4, reinterpret_cast<const char*>(&hundred), 4);
  half_a_value.replace(104, 4, reinterpret_cast<const char*>(&hundred), 4);
  // The suggested counts come from dividing the number of values by each count in turn. 16 values
  // give 4 SNPs for 4 animals, but 16 is no multiple of 3 SNPs, so only one suggestion appears; 11
  // and 14 divide by neither. A record of 15 values would be one whole column longer and would be
  // accepted.
  const Case cases[] = {
      {"one element too short", matrix_record(matrix_values(kRows * kCols - 1)),
       size_line + "88 bytes, but ZPZZP-1_first_10_lines.txt gives 3 matrix SNPs of 4 animals, 96 bytes.\n"
                   " The counts cannot describe this matrix: no count of SNPs for 4 animals and no count of animals "
                   "for 3 SNPs fits its 11 values.\n"
                   " Program is stopped!\n"},
      {"too short, split", matrix_record(matrix_values(kRows * kCols - 1), {9, 9}), size_line + "88 bytes,"},
      {"a column short", matrix_record(matrix_values(kRows * (kCols - 1))),
       size_line + "72 bytes, but ZPZZP-1_first_10_lines.txt gives 3 matrix SNPs of 4 animals, 96 bytes.\n"
                   " The counts cannot describe this matrix: 3 SNPs of 3 animals would fit its 9 values.\n"},
      {"a row more per column (a locus count one short)", matrix_record(matrix_values((kRows + 1) * kCols)),
       size_line + "128 bytes, but ZPZZP-1_first_10_lines.txt gives 3 matrix SNPs of 4 animals, 96 bytes.\n"
                   " The counts cannot describe this matrix: 4 SNPs of 4 animals would fit its 16 values.\n"},
      {"two values more", matrix_record(matrix_values(kRows * kCols + 2)),
       size_line + "112 bytes, but ZPZZP-1_first_10_lines.txt gives 3 matrix SNPs of 4 animals, 96 bytes.\n"
                   " The counts cannot describe this matrix: no count of SNPs for 4 animals and no count of animals "
                   "for 3 SNPs fits its 14 values.\n"},
      {"half the values of a 6 x 4 matrix", matrix_record(matrix_values(12)),
       size_line + "96 bytes, but ZPZZP-1_first_10_lines.txt gives 6 matrix SNPs of 4 animals, 192 bytes.\n"
                   " The counts cannot describe this matrix: 3 SNPs of 4 animals, or 6 SNPs of 2 animals would fit its "
                   "12 values.\n",
       six_by_four},
      {"half a value more", half_a_value,
       size_line + "100 bytes, but ZPZZP-1_first_10_lines.txt gives 3 matrix SNPs of 4 animals, 96 bytes.\n"
                   " The counts cannot describe this matrix: the record is not a whole number of 8-byte values.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WorkingScratchDir dir;
    dir.write("ZPZZP-1.bin", c.bytes);
    auto run = run_phase([&] { check_zpzzp(c.dimensions); });
    EXPECT_EQ(run.end, PhaseEnd::stopped) << run;
    // Cuts the output to the length of the expected beginning; a shorter output fails as well.
    EXPECT_EQ(run.out.substr(0, c.out.size()), c.out);
  }
}

// The bytes of a record of `data` with 8-byte little-endian markers, or with 4-byte
// big-endian ones, as other writers set them.
std::string eight_byte_record(const std::string& data) {
  std::string bytes(8, '\0');
  const std::int64_t length = static_cast<std::int64_t>(data.size());
  // The length is copied in the byte order of the machine, so this gives a little-endian marker on
  // a little-endian host.
  std::memcpy(bytes.data(), &length, 8);
  // For 96 bytes of data the low half of the marker is 96 and the high half 0. Read as a 4-byte
  // marker it therefore shows a plausible length, but the trailing marker expected at byte 100
  // then falls inside the last value.
  return bytes + data + bytes;
}
std::string big_endian_record(const std::string& data) {
  const std::uint32_t length = static_cast<std::uint32_t>(data.size());
  // Highest byte first; the casts keep the low 8 bits of each shifted value. A length of 96
  // becomes the bytes 0, 0, 0, 96, which read as little-endian give 1610612736.
  const std::string marker = {static_cast<char>(length >> 24), static_cast<char>(length >> 16),
                              static_cast<char>(length >> 8), static_cast<char>(length)};
  return marker + data + marker;
}

// Markers that are not 4-byte little-endian lengths stop, saying which layout the file has
// where it can be told, whether or not the record read as 4-byte markers seems to fit.
TEST(MatrixFile, MarkersOfAnotherLayoutStop) {
  const std::vector<double> values = matrix_values(kRows * kCols);
  // The bare 96 data bytes, without the markers that matrix_record puts around them, ready for
  // markers of another kind.
  const std::string data = matrix_record(values).substr(4, 96);
  // With the first subrecord's 40 bytes after a 4-byte marker, its trailing marker starts at byte
  // 44.
  std::string mismatched = matrix_record(values, {40});
  mismatched[44] = 41;  // the first subrecord's trailing marker
  const std::string eight_bytes =
      " The record markers of ZPZZP-1.bin are 8 bytes long, but this program reads 4-byte little-endian record "
      "lengths.\n"
      " Write the file with 4-byte record markers.\n"
      " Program is stopped!\n";
  // The advice covers the values as well, although the test files have only their markers swapped:
  // the layout is told from the markers alone.
  const std::string big_endian =
      " The record markers of ZPZZP-1.bin are big-endian, but this program reads 4-byte little-endian record "
      "lengths.\n"
      " Write the file in little-endian byte order, its values included.\n"
      " Program is stopped!\n";
  struct Case {
    const char* what;
    std::string bytes;
    MatrixDimensions dimensions;
    std::string out;
  };
  MatrixDimensions a_column_less = matrix_dimensions();
  // 3 x 3 values need 72 bytes, and 96 is longer by exactly one column, a difference that is
  // accepted in a valid file. The size alone therefore cannot reveal the 8-byte markers in this
  // case.
  a_column_less.n_matrix_animals = kCols - 1;
  // The record over 16 MiB has a length of 16777224, whose highest byte is 1 and not 0, so
  // big-endian markers must be recognised without relying on a leading zero byte.
  const Case cases[] = {
      {"8-byte markers", eight_byte_record(data), matrix_dimensions(), eight_bytes},
      {"8-byte markers, a record longer than the matrix", eight_byte_record(data), a_column_less, eight_bytes},
      {"big-endian markers", big_endian_record(data), matrix_dimensions(), big_endian},
      {"big-endian markers of a record over 16 MiB", big_endian_record(std::string((16 << 20) + 8, '\0')),
       matrix_dimensions(), big_endian},
      {"a trailing marker of another length", mismatched, matrix_dimensions(),
       " ZPZZP-1.bin's record marker at byte 0 gives 40 bytes, its trailing marker at byte 44 gives 41:\n"
       " these are not the 4-byte little-endian record lengths this program reads.\n"
       " Program is stopped!\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WorkingScratchDir dir;
    dir.write("ZPZZP-1.bin", c.bytes);
    auto run = run_phase([&] { check_zpzzp(c.dimensions); });
    EXPECT_EQ(run.end, PhaseEnd::stopped) << run;
    // Here the output is compared whole, so a second message after the first would fail the test.
    EXPECT_EQ(run.out, c.out);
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
  // read_matrix_dimensions would stop at a negative count, so the dimensions are set directly. The
  // negative extent must behave like an empty one.
  dimensions.n_matrix_animals = -2;
  // A record without data still has its markers, and these are enough for the check to pass.
  dir.write("ZPZZP-1.bin", matrix_record({}));
  Array2<double> zpzzp;
  auto run = run_phase([&] { zpzzp = read_zpzzp(dimensions); });
  ASSERT_EQ(run.end, PhaseEnd::completed) << run;
  // An empty result is still an allocated array of size 0, which differs from one that was never
  // set.
  EXPECT_TRUE(zpzzp.allocated());
  EXPECT_EQ(zpzzp.size(), 0);

  // With no bytes at all even the leading marker is missing. That is an end of file although the
  // matrix has no values to read.
  dir.write("ZPZZP-1.bin", "");
  auto empty = run_phase([&] { read_zpzzp(dimensions); });
  EXPECT_EQ(empty.error, IoErrorCode::end_of_file) << empty;
}

}  // namespace
}  // namespace mbs
