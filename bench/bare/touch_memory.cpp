// The cost of fresh memory: MEGABYTES of huge-page-advised anonymous memory, written
// once, as the program's large arrays are. On a virtual machine whose host takes back
// the memory the guest frees (a balloon with free-page reporting), a page that went
// back costs a host fault on its first touch, many times the cost of zeroing it; memory
// freed moments ago has not gone back yet. So this runs twice in the bench: right after
// a large process ended, and after a pause, and it also serves to make the memory of
// the next measured process "recently freed" alike for every measurement.
//
//   touch_memory MEGABYTES NAME
#include "bare_common.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: touch_memory MEGABYTES NAME\n");
    return 2;
  }
  const auto bytes = static_cast<std::size_t>(bare::number_argument(argv[1], "MEGABYTES")) << 20;
  const bare::Stopwatch stopwatch;
  auto* block = static_cast<char*>(bare::huge_page_block(bytes));
  std::memset(block, 1, bytes);
  stopwatch.report(argv[2]);
  unsigned sum = 0;
  for (std::size_t i = 0; i < bytes; i += std::size_t{1} << 20) sum += static_cast<unsigned char>(block[i]);
  std::fprintf(stderr, "touch_memory: %zu bytes, check %u\n", bytes, sum);
}
