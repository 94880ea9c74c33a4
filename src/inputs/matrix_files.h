#pragma once
// "ZPZZP-1_first_10_lines.txt" (the three counts) and "ZPZZP-1.bin" (the matrix).
#include <cstdint>
#include <optional>

#include "core/read_ahead.h"
#include "core/progress_bar.h"
#include "core/run_state.h"
#include "textio/byte_source.h"
#include "textio/record_reader.h"

namespace mbs {

MatrixDimensions read_matrix_dimensions();

// Proves that "ZPZZP-1.bin" holds the whole matrix (it exists, its first record is long
// enough, its markers are whole), with the diagnostics a read of the data would give.
// Returns the number of data bytes of that record, which may exceed the matrix's.
std::uint64_t check_zpzzp(const MatrixDimensions& dimensions);

// n_matrix_snps x n_matrix_animals x 8: the bytes of the matrix's data.
std::uint64_t matrix_bytes(const MatrixDimensions& dimensions);

// The matrix in blocks of whole columns (animals), in column order, read ahead on a
// thread of its own into two reused buffers of at most half the working memory each. A
// file that ends early or changes during the stream is the diagnostic of a truncated file.
class MatrixColumnBlocks {
 public:
  struct Block {
    const double* columns = nullptr;  // n_matrix_snps x n_animals, column-major
    std::int64_t first_animal = 0;    // 0-based column of the block's first animal
    std::int64_t n_animals = 0;
  };

  MatrixColumnBlocks(const MatrixDimensions& dimensions, std::uint64_t working_memory);

  // The next block, valid until the following call; false after the last.
  bool next(Block& block);

 private:
  std::int64_t block_size(std::int64_t index) const;

  std::uint64_t column_bytes_;
  std::int64_t n_animals_;
  std::int64_t block_animals_ = 0;
  std::int64_t n_blocks_ = 0;
  std::int64_t next_index_ = 0;
  PlainFileSource file_;
  RecordReader record_;  // used by the reader thread only, once the pipeline runs
  ProgressBar bar_;
  std::optional<ReadAhead> pipeline_;  // last: its thread stops before the file closes
};

}  // namespace mbs
