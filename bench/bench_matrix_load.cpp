// Loading "ZPZZP-1.bin": read_zpzzp against the bound of its design, a bare read() loop
// of the same file into a fresh huge-page-advised buffer of the same size. Both read a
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

void BM_read_zpzzp(benchmark::State& bench) {
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(MatrixFixture::get().dir());
  for (auto _ : bench) {
    mbs::MatrixDimensions dimensions;
    dimensions.n_matrix_snps = dimensions.n_snps = kSnps;
    dimensions.n_matrix_animals = kAnimals;
    const mbs::Array2<double> zpzzp = mbs::read_zpzzp(dimensions);
    benchmark::DoNotOptimize(zpzzp.data());
  }
  std::filesystem::current_path(previous);
  bench.SetBytesProcessed(static_cast<std::int64_t>(bench.iterations() * kMatrixBytes));
}

// The bound: the whole file into a fresh 2 MB-aligned, huge-page-advised mapping with
// read() calls as large as the kernel takes, no record logic at all.
void BM_bare_read_loop(benchmark::State& bench) {
  const std::string file = MatrixFixture::get().file().string();
  const std::size_t bytes = static_cast<std::size_t>(std::filesystem::file_size(file));
  const std::size_t mapped = (bytes + kHugePage - 1) / kHugePage * kHugePage + kHugePage;
  for (auto _ : bench) {
    void* raw = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (raw == MAP_FAILED) throw std::runtime_error("mmap failed");
    auto* buffer = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(raw) + kHugePage - 1) / kHugePage * kHugePage);
    madvise(buffer, mapped - kHugePage, MADV_HUGEPAGE);
    int fd = ::open(file.c_str(), O_RDONLY);
    for (std::size_t done = 0; done < bytes;) {
      ssize_t n = ::read(fd, buffer + done, std::min<std::size_t>(bytes - done, 0x7ffff000));
      if (n <= 0) throw std::runtime_error("read failed");
      done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    benchmark::DoNotOptimize(buffer);
    munmap(raw, mapped);
  }
  bench.SetBytesProcessed(static_cast<std::int64_t>(bench.iterations() * kMatrixBytes));
}

// One load per repetition, many repetitions: on a shared machine the median of single
// loads, interleaved at random with the other case, is the steadiest figure.
BENCHMARK(BM_read_zpzzp)->Iterations(1)->Repetitions(15)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_bare_read_loop)->Iterations(1)->Repetitions(15)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
