// The DGV file: the first bytes give the number of matrix animals (1 to 16) and the
// trait columns (first 0 to 7, last 0 to 7, so that no traits and a bad first column are
// met too); the matrix IDs are 1 to n; the rest is the file. A stop on its content
// (RunStop) and the I/O diagnostics (IoError) are expected ends.
#include <cstdint>

#include "core/io_error.h"
#include "core/run_state.h"
#include "core/run_stop.h"
#include "fuzz_support.h"
#include "inputs/dgv_file.h"
#include "textio/output_unit.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  mbs::fuzz::enter_scratch_directory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  mbs::fuzz::Bytes input(data, size);
  const std::int32_t animals = input.byte() % 16 + 1;
  const std::uint8_t columns = input.byte();
  mbs::RunParameters parameters;
  parameters.dgv_file = "dgv.txt";
  parameters.first_trait_column = columns % 8;
  parameters.last_trait_column = columns / 8 % 8;
  parameters.n_traits = parameters.last_trait_column - parameters.first_trait_column + 1;
  mbs::Array1<std::int32_t> ids(animals);
  for (std::int32_t i = 0; i < animals; ++i) ids[i] = i + 1;
  mbs::fuzz::write_file("dgv.txt", input.rest());
  try {
    mbs::OutputUnit log(51, "log.txt", mbs::OutputUnit::Mode::truncate_in_place);
    mbs::ConsoleLines said;
    const mbs::MatrixAnimals read = mbs::read_dgv_file(parameters, std::move(ids), log, said);
    // Every DGV and mean is read once, so that the sanitizers see any element that lies
    // outside the arrays.
    double sum = 0.0;
    for (std::int64_t t = 0; t < read.dgv.cols(); ++t) {
      sum += read.dgv_mean[t];
      for (std::int64_t i = 0; i < read.dgv.rows(); ++i) sum += read.dgv.at(i, t);
    }
    mbs::fuzz::keep(sum);
  } catch (const mbs::RunStop&) {
  } catch (const mbs::IoError&) {
  }
  return 0;
}
