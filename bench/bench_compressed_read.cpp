// Decompressing a large text input, in one run (bench/compressed_bench.sh makes the files
// and times the command-line tools beside it):
//  - the library choice for gzip: ISA-L's igzip (GzipSource) against zlib's inflate,
//    both into a reused 4 MiB buffer on one thread;
//  - GzipSource and ZstdSource alone, and every format as a reader sees it: the unit's
//    lines through open_text_source, decompressed on the read-ahead thread;
//  - the plain file through the unit, for the cost of the lines alone.
// The files are $MBS_COMPRESSED_BENCH_DIR/young_fixed.txt{,.gz,.bgz,.zst}; a missing
// file skips its benchmarks.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "byte_sources/gzip_source.h"
#include "textio/input_unit.h"
#include "byte_sources/zstd_source.h"

namespace {

constexpr std::size_t buffer_bytes = std::size_t{4} << 20;

std::string bench_file(const char* suffix) {
  const char* dir = std::getenv("MBS_COMPRESSED_BENCH_DIR");
  return std::string(dir ? dir : "bench-data/compressed") + "/young_fixed.txt" + suffix;
}

bool skip_if_missing(benchmark::State& state, const std::string& path) {
  if (std::filesystem::exists(path)) return false;
  state.SkipWithError((path + " missing").c_str());
  return true;
}

void report(benchmark::State& state, std::uint64_t bytes) {
  state.counters["text_MB"] = static_cast<double>(bytes) / 1e6;
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
}

template <class Source>
void source_alone(benchmark::State& state, const char* suffix) {
  const std::string path = bench_file(suffix);
  if (skip_if_missing(state, path)) return;
  auto buffer = std::make_unique_for_overwrite<char[]>(buffer_bytes);
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    Source source(std::make_unique<mbs::PlainFileSource>(2, path));
    bytes = 0;
    while (std::size_t n = source.read(buffer.get(), buffer_bytes)) bytes += n;
    benchmark::DoNotOptimize(buffer[0]);
  }
  report(state, bytes);
}

void BM_GzipSource_isal(benchmark::State& state) { source_alone<mbs::GzipSource>(state, ".gz"); }
void BM_ZstdSource(benchmark::State& state) { source_alone<mbs::ZstdSource>(state, ".zst"); }

void BM_zlib_inflate(benchmark::State& state) {
  const std::string path = bench_file(".gz");
  if (skip_if_missing(state, path)) return;
  auto buffer = std::make_unique_for_overwrite<char[]>(buffer_bytes);
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    gzFile file = gzopen(path.c_str(), "rb");
    gzbuffer(file, 1 << 20);
    bytes = 0;
    for (int n; (n = gzread(file, buffer.get(), buffer_bytes)) > 0;) bytes += static_cast<std::uint64_t>(n);
    gzclose(file);
    benchmark::DoNotOptimize(buffer[0]);
  }
  report(state, bytes);
}

// Every line through the unit, as a reader above the text layer gets them.
void lines_through_unit(benchmark::State& state, const char* suffix) {
  const std::string path = bench_file(suffix);
  if (skip_if_missing(state, path)) return;
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    mbs::InputUnit unit(2, path);
    std::string_view line;
    bytes = 0;
    while (unit.next_line(line)) bytes += line.size() + 1;
  }
  report(state, bytes);
}

void BM_Lines_plain(benchmark::State& state) { lines_through_unit(state, ""); }
void BM_Lines_gzip(benchmark::State& state) { lines_through_unit(state, ".gz"); }
void BM_Lines_bgzf(benchmark::State& state) { lines_through_unit(state, ".bgz"); }
void BM_Lines_zstd(benchmark::State& state) { lines_through_unit(state, ".zst"); }

}  // namespace

BENCHMARK(BM_GzipSource_isal)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_zlib_inflate)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ZstdSource)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Lines_plain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Lines_gzip)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Lines_bgzf)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Lines_zstd)->Unit(benchmark::kMillisecond)->UseRealTime();
