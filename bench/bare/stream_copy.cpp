// Memory bandwidth, as STREAM's Copy kernel measures it: c[i] = a[i] over two arrays
// far larger than the caches, counted as 16 bytes moved per element (one read, one
// write), on 1 thread and on every core. Prints "copy_<threads>t <GB/s>", the median
// of REPS passes after the arrays have been touched once.
//
//   stream_copy MEGABYTES_PER_ARRAY REPS
#include <algorithm>
#include <thread>
#include <vector>

#include "bare_common.h"

namespace {

void copy_range(const double* a, double* c, std::size_t first, std::size_t last) {
  for (std::size_t i = first; i < last; ++i) c[i] = a[i];
}

double one_pass(const double* a, double* c, std::size_t n, unsigned threads) {
  const double start = bare::now();
  std::vector<std::thread> workers;
  for (unsigned t = 1; t < threads; ++t) {
    workers.emplace_back(copy_range, a, c, n * t / threads, n * (t + 1) / threads);
  }
  copy_range(a, c, 0, n / threads);
  for (std::thread& w : workers) w.join();
  return bare::now() - start;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: stream_copy MEGABYTES_PER_ARRAY REPS\n");
    return 2;
  }
  const auto n = static_cast<std::size_t>(bare::number_argument(argv[1], "MEGABYTES_PER_ARRAY")) * (std::size_t{1} << 20) / sizeof(double);
  const auto reps = static_cast<int>(bare::number_argument(argv[2], "REPS"));
  auto* a = static_cast<double*>(bare::huge_page_block(n * sizeof(double)));
  auto* c = static_cast<double*>(bare::huge_page_block(n * sizeof(double)));
  for (std::size_t i = 0; i < n; ++i) a[i] = static_cast<double>(i & 1023), c[i] = 0.0;
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  for (unsigned threads : {1u, cores}) {
    std::vector<double> seconds;
    for (int r = 0; r < reps; ++r) seconds.push_back(one_pass(a, c, n, threads));
    std::sort(seconds.begin(), seconds.end());
    std::printf("copy_%ut %.2f\n", threads, 16.0 * static_cast<double>(n) / seconds[seconds.size() / 2] / 1e9);
    if (cores == 1) break;
  }
  std::fprintf(stderr, "stream_copy: check %.1f\n", c[n / 2]);
}
