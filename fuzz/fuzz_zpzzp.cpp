// The record reader of "ZPZZP-1.bin": the first two bytes give the matrix's rows and
// columns (-8 to 23 each, so that empty and negative extents are met too), the rest is
// the file.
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
  mbs::fuzz::write_file("ZPZZP-1.bin", input.rest());
  try {
    const mbs::Array2<double> zpzzp = mbs::read_zpzzp(dimensions);
    // Every element of the matrix must have been written: reading them all lets the
    // sanitizers see any that lies outside the array.
    double sum = 0.0;
    for (std::int64_t i = 0; i < zpzzp.size(); ++i) sum += zpzzp.data()[i];
    mbs::fuzz::keep(sum);
  } catch (const mbs::IoError&) {
  }
  return 0;
}
