// The parameter file: the input is "marker_backsolve.inp"; a stop on its content
// (RunStop) and the I/O diagnostics (IoError) are expected ends.
#include <cstdint>

#include "inputs/parameter_file.h"
#include "core/run_state.h"
#include "core/run_stop.h"
#include "fuzz_support.h"
#include "core/io_error.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  mbs::fuzz::enter_scratch_directory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  mbs::fuzz::write_file("marker_backsolve.inp", std::string_view(reinterpret_cast<const char*>(data), size));
  try {
    mbs::ConsoleLines said;
    mbs::fuzz::keep(mbs::read_parameter_file(said).n_traits);
  } catch (const mbs::RunStop&) {
  } catch (const mbs::IoError&) {
  }
  return 0;
}
