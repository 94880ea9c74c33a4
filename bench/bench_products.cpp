// The two product phases and the "GEBVs.txt" writer against their bare lower bounds, in
// one run: the SNP-effects solver over the whole matrix and the breeding values (whole phases:
// product, relocation or intercepts) against one cblas_dgemm of the same shape on one thread,
// and write_gebv_file against a bare std::to_chars loop that writes the same bytes. The
// solver and its DGEMM run at 1, 3, 12, 69 and 150 traits (the argument after the slash).
//
//   build/bench/bench_products --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <cblas.h>
#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "compute/gebv_recompute.h"
#include "compute/snp_backsolve.h"
#include "core/run_state.h"
#include "outputs/gebv_file.h"

namespace {

using mbs::Array1;
using mbs::Array2;

// Product shapes: 10,000 loci x 1,000 animals (80 MB of doubles); 3 traits where the
// benchmark takes no argument.
constexpr std::int32_t kSnps = 10000;
constexpr std::int32_t kAnimals = 1000;
constexpr std::int32_t kTraits = 3;
// Writer: 1,000,000 animals x 3 traits (58 MB of text).
constexpr std::int32_t kWriterAnimals = 1000000;

void fill(double* values, std::int64_t n, double low, double high, unsigned seed) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> draw(low, high);
  for (std::int64_t i = 0; i < n; ++i) values[i] = draw(random);
}

// Standard output goes to /dev/null while a phase prints its progress lines.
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

struct BacksolveInputs {
  mbs::MatrixAnimals animals;
  mbs::LocusTable loci;
};

const Array2<double>& backsolve_matrix() {
  static const Array2<double> zpzzp = [] {
    Array2<double> m(kSnps, kAnimals);
    fill(m.data(), m.size(), -1e-3, 1e-3, 1);
    return m;
  }();
  return zpzzp;
}

// The matrix is shared; the DGVs and loci are made once for each number of traits.
const BacksolveInputs& backsolve_inputs(std::int32_t n_traits) {
  static std::map<std::int32_t, BacksolveInputs> made;
  if (auto found = made.find(n_traits); found != made.end()) return found->second;
  BacksolveInputs& s = made[n_traits];
  // Drawn column by column from one seed: the first traits' DGVs are the same at any number.
  s.animals.dgv = Array2<double>(kAnimals, n_traits);
  fill(s.animals.dgv.data(), s.animals.dgv.size(), -10, 10, 2);
  s.animals.dgv_mean = Array1<double>(n_traits);
  for (std::int32_t t = 0; t < n_traits; ++t) s.animals.dgv_mean[t] = 1.0;
  s.loci.mean = Array1<double>(kSnps);
  fill(s.loci.mean.data(), kSnps, 0, 2, 3);
  s.loci.sd = Array1<double>(kSnps);
  fill(s.loci.sd.data(), kSnps, 0.1, 0.7, 4);
  s.loci.stat_loci = Array1<std::int32_t>(kSnps);
  for (std::int32_t k = 0; k < kSnps; ++k) s.loci.stat_loci[k] = k + 1;
  return s;
}

struct RecomputeInputs {
  Array2<double> genotypes;
  mbs::SnpEffects effects;
};

const RecomputeInputs& recompute_inputs() {
  static const RecomputeInputs inputs = [] {
    RecomputeInputs s;
    s.genotypes = Array2<double>(kSnps, kAnimals);
    std::mt19937 random(5);
    for (std::int64_t i = 0; i < s.genotypes.size(); ++i) s.genotypes.data()[i] = static_cast<double>(random() % 3);
    s.effects.effects = Array2<double>(kSnps, kTraits);
    fill(s.effects.effects.data(), s.effects.effects.size(), -0.1, 0.1, 6);
    s.effects.intercept = Array1<double>(kTraits);
    return s;
  }();
  return inputs;
}

// Multiply-adds a second, as the counter "madd/s".
void count_multiply_adds(benchmark::State& bench, std::int32_t n_traits) {
  bench.counters["madd/s"] = benchmark::Counter(static_cast<double>(bench.iterations()) * kSnps * kAnimals * n_traits,
                                                benchmark::Counter::kIsRate);
}

void BM_solve_snp_effects(benchmark::State& bench) {
  const auto n_traits = static_cast<std::int32_t>(bench.range(0));
  const Array2<double>& zpzzp = backsolve_matrix();
  const BacksolveInputs& s = backsolve_inputs(n_traits);
  QuietStdout quiet;
  for (auto _ : bench) {
    mbs::SnpEffectsSolver solver(kSnps, zpzzp.rows(), s.animals);
    solver.add_tile(zpzzp.data(), 0, zpzzp.cols(), 0, zpzzp.rows());
    mbs::SnpEffects effects = solver.finish(s.loci, true);
    benchmark::DoNotOptimize(effects.effects.data());
  }
  count_multiply_adds(bench, n_traits);
}

void BM_bare_dgemm_backsolve_shape(benchmark::State& bench) {
  const auto n_traits = static_cast<std::int32_t>(bench.range(0));
  const Array2<double>& zpzzp = backsolve_matrix();
  const BacksolveInputs& s = backsolve_inputs(n_traits);
  std::vector<double> out(static_cast<std::size_t>(kSnps) * n_traits);
  openblas_set_num_threads(1);  // as the solver's loop: one thread
  for (auto _ : bench) {
    cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, kSnps, n_traits, kAnimals, 1.0, zpzzp.data(), kSnps,
                s.animals.dgv.data(), kAnimals, 0.0, out.data(), kSnps);
    benchmark::DoNotOptimize(out.data());
  }
  count_multiply_adds(bench, n_traits);
}

void BM_recompute_gebv(benchmark::State& bench) {
  const RecomputeInputs& s = recompute_inputs();
  std::vector<double> gebv(static_cast<std::size_t>(kAnimals) * kTraits);
  for (auto _ : bench) {
    mbs::breeding_values(s.genotypes.data(), s.genotypes.rows(), s.genotypes.cols(), s.effects, gebv.data());
    benchmark::DoNotOptimize(gebv.data());
  }
}

void BM_bare_dgemm_recompute_shape(benchmark::State& bench) {
  const RecomputeInputs& s = recompute_inputs();
  std::vector<double> out(static_cast<std::size_t>(kAnimals) * kTraits);
  openblas_set_num_threads(1);
  for (auto _ : bench) {
    cblas_dgemm(CblasColMajor, CblasTrans, CblasNoTrans, kAnimals, kTraits, kSnps, 1.0, s.genotypes.data(), kSnps,
                s.effects.effects.data(), kSnps, 0.0, out.data(), kAnimals);
    benchmark::DoNotOptimize(out.data());
  }
}

// The writers work in a scratch directory under /tmp, removed at exit.
struct ScratchDir {
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "mbs-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a scratch directory");
    path = pattern;
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::filesystem::path path;
};

const std::filesystem::path& writer_dir() {
  static const ScratchDir dir;
  return dir.path;
}

const mbs::GenotypedAnimals& writer_animals() {
  static const mbs::GenotypedAnimals animals = [] {
    mbs::GenotypedAnimals s;
    s.ids = Array1<std::int32_t>(kWriterAnimals);
    std::mt19937 random(7);
    for (std::int32_t i = 0; i < kWriterAnimals; ++i) s.ids[i] = static_cast<std::int32_t>(random() % 100000000);
    s.gebv = Array2<double>(kTraits, kWriterAnimals);
    fill(s.gebv.data(), s.gebv.size(), -500, 500, 8);
    return s;
  }();
  return animals;
}

// Right-justifies [first, last) in a field of w columns at p; returns the field's end.
char* right_justify(char* p, const char* first, const char* last, int w) {
  const auto length = last - first;
  std::memset(p, ' ', static_cast<std::size_t>(w - length));
  std::memcpy(p + (w - length), first, static_cast<std::size_t>(length));
  return p + w;
}

// The same bytes as "GEBVs.txt", by std::to_chars into a 1 MB buffer written with write().
void write_bare_gebv(const mbs::GenotypedAnimals& s, const char* path) {
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) throw std::runtime_error("cannot open the bare loop's file");
  std::vector<char> buffer(1 << 20);
  char* p = buffer.data();
  char* const flush_at = buffer.data() + buffer.size() - 256;
  char digits[64];
  auto flush = [&] {
    if (write(fd, buffer.data(), static_cast<std::size_t>(p - buffer.data())) != p - buffer.data())
      throw std::runtime_error("short write");
    p = buffer.data();
  };
  for (std::int64_t i = 0; i < s.gebv.cols(); ++i) {
    auto id = std::to_chars(digits, digits + sizeof digits, s.ids[i]);
    p = right_justify(p, digits, id.ptr, 10);
    for (std::int64_t t = 0; t < s.gebv.rows(); ++t) {
      auto value = std::to_chars(digits, digits + sizeof digits, s.gebv.at(t, i), std::chars_format::fixed, 8);
      p = right_justify(p, digits, value.ptr, 16);
    }
    *p++ = '\n';
    if (p > flush_at) flush();
  }
  flush();
  if (close(fd) != 0) throw std::runtime_error("close failed");
}

std::string read_file(const std::filesystem::path& path) {
  std::string text(std::filesystem::file_size(path), '\0');
  std::ifstream in(path, std::ios::binary);
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  return text;
}

void BM_write_gebv_file(benchmark::State& bench) {
  const mbs::GenotypedAnimals& s = writer_animals();
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(writer_dir());
  {
    QuietStdout quiet;
    for (auto _ : bench) mbs::write_gebv_file(s);
  }
  // Both loops must produce the same bytes, or the comparison means nothing.
  write_bare_gebv(s, "bare.txt");
  if (read_file("GEBVs.txt") != read_file("bare.txt")) bench.SkipWithError("the bare loop's bytes differ from GEBVs.txt");
  std::filesystem::current_path(previous);
  bench.SetBytesProcessed(bench.iterations() * s.gebv.cols() * (10 + 16 * s.gebv.rows() + 1));
}

void BM_bare_to_chars_gebv(benchmark::State& bench) {
  const mbs::GenotypedAnimals& s = writer_animals();
  const std::string path = (writer_dir() / "bare.txt").string();
  for (auto _ : bench) write_bare_gebv(s, path.c_str());
  bench.SetBytesProcessed(bench.iterations() * s.gebv.cols() * (10 + 16 * s.gebv.rows() + 1));
}

BENCHMARK(BM_solve_snp_effects)->Arg(1)->Arg(3)->Arg(12)->Arg(69)->Arg(150)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_bare_dgemm_backsolve_shape)
    ->Arg(1)
    ->Arg(3)
    ->Arg(12)
    ->Arg(69)
    ->Arg(150)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_recompute_gebv)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_bare_dgemm_recompute_shape)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_write_gebv_file)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_bare_to_chars_gebv)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
