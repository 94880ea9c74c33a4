// Text reading against bare loops over the same data, in one run:
//  - list-directed reading of a line of 50,000 one-digit codes (the genotype file's
//    separated layout) and of a line of 50,000 general reals, against a bare
//    std::from_chars loop that assumes one blank between values and checks nothing;
//  - formatted reading of 50,000 I1 fields (the fixed layout) against a bare
//    `byte - '0'` loop that checks nothing.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "textio/format.h"
#include "textio/list_read.h"

namespace {

constexpr std::size_t values_per_line = 50000;

// Every code is followed by a blank, the last one too, so the line is 100,000 bytes for 50,000
// values. The bare loop relies on that final blank. The fixed seed gives both code benchmarks the
// same line.
std::string code_line() {
  std::mt19937 random(7);
  std::string line;
  for (std::size_t i = 0; i < values_per_line; ++i) {
    line += static_cast<char>('0' + random() % 3);
    line += ' ';
  }
  return line;
}

// Values have eight decimals and one trailing blank: 0.01234567 takes 11 bytes with its blank, a
// negative one 12, well inside the 32-byte buffer.
std::string real_line() {
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> effect(-0.05, 0.05);
  std::string line;
  char number[32];
  for (std::size_t i = 0; i < values_per_line; ++i) {
    std::snprintf(number, sizeof number, "%.8f ", effect(random));
    line += number;
  }
  return line;
}

void bare_from_chars(benchmark::State& state, const std::string& line) {
  std::vector<double> values(values_per_line);
  for (auto _ : state) {
    const char* p = line.data();
    const char* end = p + line.size();
    for (double& value : values) {
      // std::from_chars does not skip leading blanks, so the + 1 must step over exactly one
      // separator. After the last value it steps over the trailing blank and leaves p equal to
      // end; without that blank p would pass the end.
      p = std::from_chars(p, end, value).ptr + 1;
    }
    benchmark::DoNotOptimize(values.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line.size()));
}

void list_directed(benchmark::State& state, const std::string& line) {
  std::vector<double> values(values_per_line);
  for (auto _ : state) {
    const mbs::LineReadResult result = mbs::list_read_line(line, {std::span<double>(values)});
    // SkipWithError does not leave the body: the rest of this iteration still runs, then the loop
    // ends.
    if (result.status != mbs::ReadStatus::ok) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(values.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line.size()));
}

// The line is built as an argument, before the timed loop starts, and lives until the call
// returns.
void BM_codes_bare_from_chars(benchmark::State& state) { bare_from_chars(state, code_line()); }
void BM_codes_list_directed(benchmark::State& state) { list_directed(state, code_line()); }
void BM_reals_bare_from_chars(benchmark::State& state) { bare_from_chars(state, real_line()); }
void BM_reals_list_directed(benchmark::State& state) { list_directed(state, real_line()); }

// Eight columns of ID, right-justified, and one blank put the first code at offset 9; the codes
// follow with nothing between or after them.
std::string fixed_line() {
  std::mt19937 random(13);
  std::string line = "  123456 ";
  for (std::size_t i = 0; i < values_per_line; ++i) line += static_cast<char>('0' + random() % 3);
  return line;
}

void BM_fixed_bare_digit_loop(benchmark::State& state) {
  const std::string line = fixed_line();
  std::vector<std::int8_t> codes(values_per_line);
  for (auto _ : state) {
    const char* digits = line.data() + 9;
    for (std::size_t k = 0; k < values_per_line; ++k) codes[k] = static_cast<std::int8_t>(digits[k] - '0');
    benchmark::DoNotOptimize(codes.data());
    benchmark::ClobberMemory();
  }
  // Counts the 50,000 code bytes and leaves out the 9 before them, as the formatted case does, so
  // the two rates compare directly.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * values_per_line));
}

void BM_fixed_formatted_read(benchmark::State& state) {
  const std::string line = fixed_line();
  // The fields must add up to the line: 8 columns for the ID, 1 skipped, then 1 x 30000 + 20000 =
  // 50000 one-digit codes. A change to values_per_line needs a matching change here.
  const mbs::Format format = mbs::Format::parse("(i08,01x,0001(30000i1),20000i1)");
  std::vector<std::int8_t> codes(values_per_line);
  std::int32_t id = 0;
  for (auto _ : state) {
    if (mbs::formatted_read_line(line, format, {id, std::span<std::int8_t>(codes)}) != mbs::ReadStatus::ok) {
      state.SkipWithError("read failed");
    }
    benchmark::DoNotOptimize(codes.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * values_per_line));
}

BENCHMARK(BM_codes_bare_from_chars);
BENCHMARK(BM_codes_list_directed);
BENCHMARK(BM_reals_bare_from_chars);
BENCHMARK(BM_reals_list_directed);
BENCHMARK(BM_fixed_bare_digit_loop);
BENCHMARK(BM_fixed_formatted_read);

}  // namespace
