// The check and the stream of "ZPZZP-1.bin": the first two bytes give the matrix's rows
// and columns (-8 to 23 each, so that empty and negative extents are met too), the third
// the working memory (so that blocks of one animal and of many are met), the rest is the
// file.
#include <algorithm>
#include <cstdint>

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
    mbs::MatrixColumnBlocks blocks(dimensions, working_memory);
    // Every element of every block is read, so that the sanitizers see any that lies
    // outside the buffers.
    double sum = 0.0;
    for (mbs::MatrixColumnBlocks::Block block; blocks.next(block);) {
      for (std::int64_t i = 0; i < block.n_animals * std::max(dimensions.n_matrix_snps, 0); ++i) sum += block.columns[i];
    }
    mbs::fuzz::keep(sum);
  } catch (const mbs::IoError&) {
  }
  return 0;
}
