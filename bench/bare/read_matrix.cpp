// Bound of the matrix load: the whole of "ZPZZP-1.bin" read with read() into a fresh
// huge-page-advised buffer of the file's size, with no record logic at all. The time
// includes making the buffer, as the program's load includes making `zpzzp`.
//
//   read_matrix FILE
#include "bare_common.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: read_matrix FILE\n");
    return 2;
  }
  const bare::Stopwatch stopwatch;
  const int fd = bare::open_read(argv[1]);
  const std::size_t bytes = bare::file_size(fd, argv[1]);
  auto* buffer = static_cast<char*>(bare::huge_page_block(bytes));
  if (bare::read_fully(fd, buffer, bytes) != bytes) bare::fail("short read of " + std::string(argv[1]));
  ::close(fd);
  stopwatch.report("read_matrix");
  // A checksum of one byte per page keeps the reads from being optimised away.
  unsigned sum = 0;
  for (std::size_t i = 0; i < bytes; i += 4096) sum += static_cast<unsigned char>(buffer[i]);
  std::fprintf(stderr, "read_matrix: %zu bytes, checksum %u\n", bytes, sum);
}
