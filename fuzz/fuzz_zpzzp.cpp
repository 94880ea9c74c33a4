// The check and the stream of "ZPZZP-1.bin": the first two bytes give the matrix's rows
// and columns (-8 to 23 each, so that empty and negative extents are met too), the third
// the working memory (so that blocks of one animal and of many are met), the rest is the
// file.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/memory_plan.h"
#include "core/run_state.h"
#include "fuzz_support.h"
#include "inputs/matrix_files.h"
#include "core/io_error.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  mbs::fuzz::enter_scratch_directory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  mbs::fuzz::Bytes input(data, size);
  mbs::MatrixDimensions dimensions;
  dimensions.n_matrix_snps = input.byte() % 32 - 8;
  dimensions.n_matrix_animals = input.byte() % 32 - 8;
  const std::uint64_t working_memory = std::uint64_t{8} << (input.byte() % 16);
  mbs::fuzz::write_file("ZPZZP-1.bin", input.rest());
  try {
    mbs::check_zpzzp(dimensions);
    const mbs::MatrixColumns columns(dimensions);
    // Every element of every column is read, in blocks and row bands of the sizes a run's
    // working memory and threads would give, so that the sanitizers see any read that lies
    // outside the buffers or the file's data.
    const std::int64_t rows = std::max(dimensions.n_matrix_snps, 0);
    const std::int64_t animals = std::max(dimensions.n_matrix_animals, 0);
    const std::int64_t block = mbs::animals_per_buffer(working_memory, 2, columns.column_bytes(), animals);
    const std::int64_t band = std::max<std::int64_t>(1, (rows + 1) / 2);
    std::vector<double> tile(static_cast<std::size_t>(block * band));
    double sum = 0.0;
    for (std::int64_t first = 0; first < animals; first += block) {
      const std::int64_t n = std::min(block, animals - first);
      columns.read_ahead(first + block, block);
      for (std::int64_t row = 0; row < rows; row += band) {
        const std::int64_t n_rows = std::min(band, rows - row);
        columns.read(first, n, row, n_rows, tile.data());
        for (std::int64_t i = 0; i < n * n_rows; ++i) sum += tile[static_cast<std::size_t>(i)];
      }
    }
    mbs::fuzz::keep(sum);
  } catch (const mbs::IoError&) {
  }
  return 0;
}
