#pragma once
// "ZPZZP-1_first_10_lines.txt" (the three counts) and "ZPZZP-1.bin" (the matrix).
#include <cstdint>
#include <vector>

#include "core/run_state.h"
#include "byte_sources/byte_source.h"
#include "textio/record_reader.h"

namespace mbs {

MatrixDimensions read_matrix_dimensions();

// Proves that "ZPZZP-1.bin" holds the whole matrix (it exists, its markers are whole
// 4-byte little-endian lengths, its first record is the matrix's size), with the
// diagnostics a read of the data would give for a file cut short. A record of another
// size stops the run, unless it holds whole columns more than the matrix: returns the
// number of data bytes of that record, which may then exceed the matrix's.
std::uint64_t check_zpzzp(const MatrixDimensions& dimensions);

// n_matrix_snps x n_matrix_animals x 8: the bytes of the matrix's data.
std::uint64_t matrix_bytes(const MatrixDimensions& dimensions);

// The matrix's data, read in any order and from several threads at once: any rows of any
// columns (loci of animals) straight into the caller's buffer. A file that ends early
// (changed since the check) is the diagnostic of a truncated file.
class MatrixColumns {
 public:
  // Opens "ZPZZP-1.bin" and finds where the matrix's data lie in its first record, with
  // check_zpzzp's diagnostics.
  explicit MatrixColumns(const MatrixDimensions& dimensions);

  // Rows [first_row, first_row + n_rows) of the columns [first_animal, first_animal +
  // n_animals) into dest, column-major with leading dimension n_rows.
  void read(std::int64_t first_animal, std::int64_t n_animals, std::int64_t first_row, std::int64_t n_rows,
            double* dest) const;
  // Asks the kernel to start reading these columns, so that a later read finds them in
  // memory even when the file is read out of order or the matrix outgrows the page cache.
  void read_ahead(std::int64_t first_animal, std::int64_t n_animals) const;

  std::uint64_t column_bytes() const { return column_bytes_; }

 private:
  std::vector<RecordSegment>::const_iterator segment_of(std::uint64_t data_offset) const;
  void read_data(std::uint64_t data_offset, char* dest, std::uint64_t bytes) const;

  std::uint64_t column_bytes_;
  std::int64_t n_animals_;
  PlainFileSource file_;
  std::vector<RecordSegment> segments_;  // the matrix's data, subrecord by subrecord
};

}  // namespace mbs
