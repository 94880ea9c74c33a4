// The text sources of a compressed file: the input is the file, read line by line through
// the unit as any reader does, then once more after a rewind, both with the decompression
// ahead of the reader and on its thread. Error 40 (corrupt or truncated data) and the
// other I/O diagnostics are expected ends; the passes must serve the same lines.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/io_error.h"
#include "fuzz_support.h"
#include "byte_sources/byte_source.h"
#include "textio/input_unit.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  mbs::fuzz::enter_scratch_directory();
  return 0;
}

// Every line as the unit serves it (0 for a file that fails), then once more after a rewind.
std::uint64_t lines_hash(mbs::Decompression decompression) {
  try {
    mbs::InputUnit unit(mbs::open_text_source(2, "genotypes.txt", decompression));
    std::string_view line;
    std::uint64_t first_pass = 0;
    while (unit.next_line(line)) first_pass = first_pass * 31 + std::hash<std::string_view>{}(line);
    unit.rewind();
    std::uint64_t second_pass = 0;
    while (unit.next_line(line)) second_pass = second_pass * 31 + std::hash<std::string_view>{}(line);
    if (first_pass != second_pass) std::abort();  // a rewind that does not give the same data
    return first_pass + 1;
  } catch (const mbs::IoError&) {
    return 0;
  }
}

// Decompressed ahead on a thread or on the reader's (BGZF blocks on two threads): the same
// lines, or the same failure.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  mbs::fuzz::write_file("genotypes.txt", mbs::fuzz::Bytes(data, size).rest());
  if (lines_hash(mbs::Decompression::ahead) != lines_hash(mbs::Decompression::in_reader)) std::abort();
  return 0;
}
