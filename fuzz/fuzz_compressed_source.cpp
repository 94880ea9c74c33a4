// The text sources of a compressed file: the input is the file, read line by line through
// the unit as any reader does, then once more after a rewind. Error 40 (corrupt or
// truncated data) and the other I/O diagnostics are expected ends; the two passes must
// serve the same lines.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/io_error.h"
#include "fuzz_support.h"
#include "textio/input_unit.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  mbs::fuzz::enter_scratch_directory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  mbs::fuzz::write_file("genotypes.txt", mbs::fuzz::Bytes(data, size).rest());
  try {
    mbs::InputUnit unit(2, "genotypes.txt");
    std::string_view line;
    std::uint64_t first_pass = 0;
    while (unit.next_line(line)) first_pass = first_pass * 31 + std::hash<std::string_view>{}(line);
    unit.rewind();
    std::uint64_t second_pass = 0;
    while (unit.next_line(line)) second_pass = second_pass * 31 + std::hash<std::string_view>{}(line);
    if (first_pass != second_pass) std::abort();  // a rewind that does not give the same data
  } catch (const mbs::IoError&) {
  }
  return 0;
}
