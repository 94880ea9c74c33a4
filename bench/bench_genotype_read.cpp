// Throughput of the genotype reader (both passes, into the huge-page array) against the
// bound of its design: a bare loop that reads the same file once through a reused buffer
// and turns its codes into the same array of doubles. Line counting (what `wc -l` does)
// is the floor of any text reader. The files are generated in /tmp and removed at exit.
//
// Sizes: MBS_BENCH_ANIMALS (default 1000) x MBS_BENCH_SNPS (default 50000).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/arrays.h"
#include "core/run_state.h"
#include "inputs/genotype_file.h"
#include "textio/fixed_text.h"

namespace {

using mbs::Array1;
using mbs::Array2;

int size_from_env(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value ? std::atoi(value) : fallback;
}

const int kAnimals = size_from_env("MBS_BENCH_ANIMALS", 1000);
const int kSnps = size_from_env("MBS_BENCH_SNPS", 50000);
constexpr std::size_t kBufferBytes = std::size_t{4} << 20;

// The two layouts of the same genotypes (codes 0, 1, 2 and about 1 % missing as 9),
// IDs of 8 digits, in a fresh directory that goes away at exit.
struct GenotypeFiles {
  std::filesystem::path dir, fixed, separated;
  GenotypeFiles() {
    std::string pattern = "/tmp/mbs-bench-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create " + pattern);
    dir = pattern;
    fixed = dir / "fixed.txt";
    separated = dir / "separated.txt";
    std::ofstream f(fixed, std::ios::binary), s(separated, std::ios::binary);
    std::uint64_t random = 88172645463325252u;
    std::string fixed_line, separated_line;
    for (int a = 0; a < kAnimals; ++a) {
      fixed_line = std::to_string(10000000 + a) + " ";
      separated_line = std::to_string(10000000 + a);
      for (int snp = 0; snp < kSnps; ++snp) {
        random ^= random << 13;
        random ^= random >> 7;
        random ^= random << 17;
        char code = random % 100 == 0 ? '9' : static_cast<char>('0' + random % 3);
        fixed_line += code;
        separated_line += ' ';
        separated_line += code;
      }
      f << fixed_line << '\n';
      s << separated_line << '\n';
    }
    if (!f || !s) throw std::runtime_error("cannot write the genotype files");
  }
  ~GenotypeFiles() {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
};

const GenotypeFiles& files() {
  static const GenotypeFiles instance;
  return instance;
}

// Calls `on_line(begin, end)` for every line of the file, read through one reused buffer.
template <class OnLine>
void for_each_line(const std::filesystem::path& path, std::vector<char>& buffer, OnLine on_line) {
  int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) throw std::runtime_error("cannot open " + path.string());
  std::size_t kept = 0;
  for (;;) {
    ssize_t got = read(fd, buffer.data() + kept, buffer.size() - kept);
    if (got < 0) throw std::runtime_error("read failed");
    std::size_t end = kept + static_cast<std::size_t>(got);
    const char* p = buffer.data();
    const char* last = buffer.data() + end;
    while (const char* nl = static_cast<const char*>(std::memchr(p, '\n', last - p))) {
      on_line(p, nl);
      p = nl + 1;
    }
    kept = static_cast<std::size_t>(last - p);
    std::memmove(buffer.data(), p, kept);
    if (got == 0) break;
  }
  close(fd);
}

void set_bytes(benchmark::State& state, const std::filesystem::path& path) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(std::filesystem::file_size(path)));
}

// The reader's console lines would mix with the report: send them to /dev/null.
class QuietStdout {
 public:
  QuietStdout() : saved_(dup(1)) {
    std::fflush(stdout);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(null);
  }
  ~QuietStdout() {
    std::fflush(stdout);
    dup2(saved_, 1);
    close(saved_);
  }

 private:
  int saved_;
};

void read_with_reader(benchmark::State& state, const std::filesystem::path& path, int workers) {
  files();  // generated before the clock starts
  for (auto _ : state) {
    mbs::LocusTable loci;
    loci.mean = Array1<double>(kSnps);
    std::int64_t animals = 0;
    double sum = 0.0;
    {
      QuietStdout quiet;
      mbs::GenotypeFileReader reader(path.string(), loci, kSnps);
      reader.start(mbs::RunOptions::kDefaultWorkingMemory, workers);
      while (const mbs::GenotypeChunk* chunk = reader.next()) {
        animals += chunk->n_animals;
        sum += static_cast<double>(chunk->missing_replaced);
      }
    }
    if (animals != kAnimals) state.SkipWithError("the reader found another animal count");
    benchmark::DoNotOptimize(sum);
  }
  set_bytes(state, path);
}

// The reader's one pass in chunks, on one thread and on two parsing threads.
void BM_ReaderFixed(benchmark::State& state) { read_with_reader(state, files().fixed, 1); }
void BM_ReaderSeparated(benchmark::State& state) { read_with_reader(state, files().separated, 1); }
void BM_ReaderFixedTwoThreads(benchmark::State& state) { read_with_reader(state, files().fixed, 2); }
void BM_ReaderSeparatedTwoThreads(benchmark::State& state) { read_with_reader(state, files().separated, 2); }

// Bare fixed layout: one pass, the ID skipped, each code column turned into a double.
void BM_BareLoopFixed(benchmark::State& state) {
  std::vector<char> buffer(kBufferBytes);
  files();  // generated before the clock starts
  for (auto _ : state) {
    Array2<double> genotypes(kSnps, kAnimals);
    std::int64_t a = 0;
    for_each_line(files().fixed, buffer, [&](const char* p, const char*) {
      const char* codes = static_cast<const char*>(std::memchr(p, ' ', kSnps)) + 1;
      double* column = genotypes.column(a++);
      for (int s = 0; s < kSnps; ++s) column[s] = codes[s] - '0';
    });
    benchmark::DoNotOptimize(genotypes.data());
  }
  set_bytes(state, files().fixed);
}

// Bare separated layout: a one-digit fast path, std::from_chars for any other value.
void BM_BareLoopSeparated(benchmark::State& state) {
  std::vector<char> buffer(kBufferBytes);
  files();  // generated before the clock starts
  for (auto _ : state) {
    Array2<double> genotypes(kSnps, kAnimals);
    std::int64_t a = 0;
    for_each_line(files().separated, buffer, [&](const char* p, const char* end) {
      p = static_cast<const char*>(std::memchr(p, ' ', end - p));
      double* column = genotypes.column(a++);
      for (int s = 0; s < kSnps; ++s) {
        while (*p == ' ') ++p;
        if (p + 1 <= end && static_cast<unsigned>(p[0] - '0') < 10 && (p + 1 == end || p[1] == ' ')) {
          column[s] = p[0] - '0';
          ++p;
        } else {
          p = std::from_chars(p, end, column[s]).ptr;
        }
      }
    });
    benchmark::DoNotOptimize(genotypes.data());
  }
  set_bytes(state, files().separated);
}

// What `wc -l` does: read through the buffer and count line ends.
void count_lines(benchmark::State& state, const std::filesystem::path& path) {
  std::vector<char> buffer(kBufferBytes);
  files();  // generated before the clock starts
  for (auto _ : state) {
    std::int64_t lines = 0;
    for_each_line(path, buffer, [&](const char*, const char*) { ++lines; });
    if (lines != kAnimals) state.SkipWithError("wrong line count");
  }
  set_bytes(state, path);
}

void BM_CountLinesFixed(benchmark::State& state) { count_lines(state, files().fixed); }
void BM_CountLinesSeparated(benchmark::State& state) { count_lines(state, files().separated); }

BENCHMARK(BM_ReaderFixed)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareLoopFixed)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CountLinesFixed)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReaderSeparated)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReaderFixedTwoThreads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReaderSeparatedTwoThreads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareLoopSeparated)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CountLinesSeparated)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
