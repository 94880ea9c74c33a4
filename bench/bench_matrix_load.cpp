// Streaming "ZPZZP-1.bin": the structure check and the pass in blocks of animals (no
// product) against bare read() loops through one reused buffer. Both read a
// 1 GiB matrix (16384 SNPs x 8192 animals, stored as two subrecords) from the page
// cache; the file is written once under /tmp and removed when the program ends.
//
//   build/bench/bench_matrix_load --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/memory_plan.h"
#include "core/run_state.h"
#include "inputs/matrix_files.h"

namespace {

constexpr std::int32_t kSnps = 16384;
constexpr std::int32_t kAnimals = 8192;
constexpr std::uint64_t kMatrixBytes = std::uint64_t{kSnps} * kAnimals * sizeof(double);
constexpr std::size_t kHugePage = std::size_t{2} << 20;

// The matrix file in its own directory, made on first use and removed at exit.
class MatrixFixture {
 public:
  static MatrixFixture& get() {
    static MatrixFixture fixture;
    return fixture;
  }
  const std::filesystem::path& dir() const { return dir_; }
  std::filesystem::path file() const { return dir_ / "ZPZZP-1.bin"; }

  ~MatrixFixture() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

 private:
  MatrixFixture() {
    std::string pattern = "/tmp/mbs-bench-matrix-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create " + pattern);
    dir_ = pattern;
    int fd = ::open(file().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create the matrix file");
    // Two subrecords of half the matrix each, as a record too long for one is stored.
    const std::int32_t half = static_cast<std::int32_t>(kMatrixBytes / 2);
    std::vector<double> chunk(std::size_t{8} << 20 >> 3);
    for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<double>(i) * 0.5;
    for (std::int32_t leading : {-half, half}) {
      write_all(fd, &leading, sizeof leading);
      for (std::uint64_t done = 0; done < kMatrixBytes / 2; done += chunk.size() * sizeof(double)) {
        write_all(fd, chunk.data(), chunk.size() * sizeof(double));
      }
      write_all(fd, &leading, sizeof leading);
    }
    // Written back and read once, so that no case pays for writeback or a cold cache.
    ::fsync(fd);
    ::lseek(fd, 0, SEEK_SET);
    while (::read(fd, chunk.data(), chunk.size() * sizeof(double)) > 0) {
    }
    ::close(fd);
  }

  static void write_all(int fd, const void* data, std::size_t bytes) {
    const char* p = static_cast<const char*>(data);
    while (bytes > 0) {
      ssize_t n = ::write(fd, p, bytes);
      if (n <= 0) throw std::runtime_error("cannot write the matrix file");
      p += n;
      bytes -= static_cast<std::size_t>(n);
    }
  }

  std::filesystem::path dir_;
};

void BM_stream_zpzzp(benchmark::State& bench) {
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(MatrixFixture::get().dir());
  for (auto _ : bench) {
    mbs::MatrixDimensions dimensions;
    dimensions.n_matrix_snps = dimensions.n_snps = kSnps;
    dimensions.n_matrix_animals = kAnimals;
    mbs::check_zpzzp(dimensions);
    // Blocks of whole columns as the run's default working memory gives them, read by one
    // thread.
    const mbs::MatrixColumns columns(dimensions);
    const std::int64_t block = mbs::animals_per_buffer(mbs::RunOptions::kDefaultWorkingMemory, 2,
                                                       columns.column_bytes(), kAnimals);
    std::vector<double> tile(static_cast<std::size_t>(block * kSnps));
    double sum = 0.0;
    for (std::int64_t first = 0; first < kAnimals; first += block) {
      const std::int64_t n = std::min<std::int64_t>(block, kAnimals - first);
      columns.read(first, n, 0, kSnps, tile.data());
      sum += tile[0];
    }
    benchmark::DoNotOptimize(sum);
  }
  std::filesystem::current_path(previous);
  bench.SetBytesProcessed(static_cast<std::int64_t>(bench.iterations() * kMatrixBytes));
}

// The bound: the whole file through one reused buffer of the streamed pass's block size
// with read() calls of that size, no record logic and no second thread.
void bare_read_loop(benchmark::State& bench, std::size_t buffer_bytes) {
  const std::string file = MatrixFixture::get().file().string();
  std::vector<char> buffer(buffer_bytes);
  for (auto _ : bench) {
    int fd = ::open(file.c_str(), O_RDONLY);
    while (true) {
      const ssize_t n = ::read(fd, buffer.data(), buffer.size());
      if (n < 0) throw std::runtime_error("read failed");
      if (n == 0) break;
    }
    ::close(fd);
    benchmark::DoNotOptimize(buffer.data());
  }
  bench.SetBytesProcessed(static_cast<std::int64_t>(bench.iterations() * kMatrixBytes));
}

// Two buffer sizes, as a check that the bound is the fastest simple loop and not one
// buffer size's accident: the streamed pass's 8 MiB blocks and cat's 128 KiB.
void BM_bare_read_8M(benchmark::State& bench) { bare_read_loop(bench, std::size_t{8} << 20); }
void BM_bare_read_128K(benchmark::State& bench) { bare_read_loop(bench, std::size_t{128} << 10); }

// One load per repetition, many repetitions: on a shared machine the median of single
// loads, interleaved at random with the other case, is the steadiest figure.
BENCHMARK(BM_stream_zpzzp)->Iterations(1)->Repetitions(15)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_bare_read_8M)->Iterations(1)->Repetitions(15)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_bare_read_128K)->Iterations(1)->Repetitions(15)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
