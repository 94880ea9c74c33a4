// Formatted writing against a bare std::to_chars loop that produces the same bytes.
//
// The lines are those of "GEBVs.txt" and "SNP-effects.txt" for three traits, format
// (i10,003f16.8): an ID and three values per line. Each case writes kLines lines; the
// bare loop is the least any writer of these bytes must do (to_chars, then blanks to
// right-justify), so the ratio between them is the cost of the format plan.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/pending_outputs.h"
#include "textio/format.h"
#include "textio/number_format.h"
#include "textio/output_unit.h"

namespace {

constexpr int kLines = 100'000;
constexpr int kTraits = 3;

struct Data {
  std::vector<std::int32_t> ids;
  std::vector<double> values;  // kLines x kTraits, row by row
};

const Data& data() {
  static const Data d = [] {
    Data d;
    std::mt19937_64 random(42);
    std::uniform_int_distribution<std::int32_t> id(1, 99'999'999);
    std::normal_distribution<double> value(0.0, 20.0);
    for (int i = 0; i < kLines; ++i) {
      d.ids.push_back(id(random));
      for (int t = 0; t < kTraits; ++t) d.values.push_back(value(random));
    }
    return d;
  }();
  return d;
}

// The bare loop: I10 and F16.8 by hand around std::to_chars.
char* bare_line(char* p, std::int32_t id, const double* values) {
  char digits[32];
  char* end = std::to_chars(digits, digits + sizeof digits, id).ptr;
  std::size_t n = static_cast<std::size_t>(end - digits);
  std::memset(p, ' ', 10 - n);
  std::memcpy(p + 10 - n, digits, n);
  p += 10;
  for (int t = 0; t < kTraits; ++t) {
    end = std::to_chars(digits, digits + sizeof digits, values[t], std::chars_format::fixed, 8).ptr;
    n = static_cast<std::size_t>(end - digits);
    std::memset(p, ' ', 16 - n);
    std::memcpy(p + 16 - n, digits, n);
    p += 16;
  }
  *p++ = '\n';
  return p;
}

std::string bare_text() {
  const Data& d = data();
  std::string out(static_cast<std::size_t>(kLines) * (11 + 16 * kTraits), '\0');
  char* p = out.data();
  for (int i = 0; i < kLines; ++i) p = bare_line(p, d.ids[i], &d.values[static_cast<std::size_t>(i) * kTraits]);
  out.resize(static_cast<std::size_t>(p - out.data()));
  return out;
}

std::string formatted_text(const mbs::Format& format) {
  const Data& d = data();
  std::string out;
  out.reserve(static_cast<std::size_t>(kLines) * (11 + 16 * kTraits));
  mbs::WriteItem items[1 + kTraits] = {0, 0.0, 0.0, 0.0};
  for (int i = 0; i < kLines; ++i) {
    items[0] = d.ids[i];
    for (int t = 0; t < kTraits; ++t) items[1 + t] = d.values[static_cast<std::size_t>(i) * kTraits + t];
    mbs::append_formatted(out, format, items);
    out += '\n';
  }
  return out;
}

// Both loops must write the same bytes, or the comparison means nothing.
void check_same_bytes() {
  static const bool same = formatted_text(mbs::Format::parse("(i10,003f16.8)")) == bare_text();
  if (!same) {
    std::fputs("bench_text_write: the bare loop and the formatted writer differ\n", stderr);
    std::abort();
  }
}

void BM_BareToChars_GebvLines(benchmark::State& state) {
  check_same_bytes();
  const Data& d = data();
  std::string out(static_cast<std::size_t>(kLines) * (11 + 16 * kTraits), '\0');
  for (auto _ : state) {
    char* p = out.data();
    for (int i = 0; i < kLines; ++i) p = bare_line(p, d.ids[i], &d.values[static_cast<std::size_t>(i) * kTraits]);
    benchmark::DoNotOptimize(p);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kLines);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(out.size()));
}
BENCHMARK(BM_BareToChars_GebvLines)->Unit(benchmark::kMillisecond);

void BM_Formatted_GebvLines_String(benchmark::State& state) {
  check_same_bytes();
  const Data& d = data();
  mbs::Format format = mbs::Format::parse("(i10,003f16.8)");
  std::string out;
  out.reserve(static_cast<std::size_t>(kLines) * (11 + 16 * kTraits) + 64);
  mbs::WriteItem items[1 + kTraits] = {0, 0.0, 0.0, 0.0};
  for (auto _ : state) {
    out.clear();
    for (int i = 0; i < kLines; ++i) {
      items[0] = d.ids[i];
      for (int t = 0; t < kTraits; ++t) items[1 + t] = d.values[static_cast<std::size_t>(i) * kTraits + t];
      mbs::append_formatted(out, format, items);
      out += '\n';
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kLines);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(out.size()));
}
BENCHMARK(BM_Formatted_GebvLines_String)->Unit(benchmark::kMillisecond);

// The writer's real path: formatted_write into a unit's buffer, flushed to a file in
// the temporary directory, against the bare loop writing the same blocks with write().
std::string scratch_file(const char* name) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir ? dir : "/tmp") + "/" + name;
}

void BM_BareToChars_GebvFile(benchmark::State& state) {
  const Data& d = data();
  std::string path = scratch_file("bench_text_write_bare.txt");
  std::vector<char> block(1 << 20);
  for (auto _ : state) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    char* p = block.data();
    for (int i = 0; i < kLines; ++i) {
      if (block.data() + block.size() - p < 128) {
        if (::write(fd, block.data(), static_cast<std::size_t>(p - block.data())) < 0) state.SkipWithError("write");
        p = block.data();
      }
      p = bare_line(p, d.ids[i], &d.values[static_cast<std::size_t>(i) * kTraits]);
    }
    if (::write(fd, block.data(), static_cast<std::size_t>(p - block.data())) < 0) state.SkipWithError("write");
    ::close(fd);
  }
  ::unlink(path.c_str());
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_BareToChars_GebvFile)->Unit(benchmark::kMillisecond);

void BM_Formatted_GebvFile(benchmark::State& state) {
  const Data& d = data();
  std::string path = scratch_file("bench_text_write_unit.txt");
  mbs::Format format = mbs::Format::parse("(i10,003f16.8)");
  mbs::WriteItem items[1 + kTraits] = {0, 0.0, 0.0, 0.0};
  for (auto _ : state) {
    mbs::OutputUnit unit(8, path);
    for (int i = 0; i < kLines; ++i) {
      items[0] = d.ids[i];
      for (int t = 0; t < kTraits; ++t) items[1 + t] = d.values[static_cast<std::size_t>(i) * kTraits + t];
      mbs::formatted_write(unit, format, items);
    }
    unit.close();
    mbs::publish_outputs();  // the rename into place, as at the end of a run
  }
  ::unlink(path.c_str());
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_Formatted_GebvFile)->Unit(benchmark::kMillisecond);

// G20.6 (the effects of "ase10000.sol"): the formatted field against the bare
// std::to_chars call that yields its six significant digits (a lower bound; the field
// layout around them is the rest of the work).
// Effects as they come: most in F form, some small enough for the E form.
const std::vector<double>& effects() {
  static const std::vector<double> v = [] {
    std::vector<double> v = data().values;
    for (std::size_t i = 0; i < v.size(); i += 4) v[i] *= 1e-4;
    return v;
  }();
  return v;
}

void BM_BareToChars_Scientific6(benchmark::State& state) {
  const std::vector<double>& values = effects();
  char buffer[64];
  for (auto _ : state) {
    for (double v : values) {
      char* end = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::scientific, 5).ptr;
      benchmark::DoNotOptimize(end);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}
BENCHMARK(BM_BareToChars_Scientific6)->Unit(benchmark::kMillisecond);

void BM_Formatted_G20_6(benchmark::State& state) {
  const std::vector<double>& values = effects();
  char buffer[64];
  bool overflow = false;
  for (auto _ : state) {
    for (double v : values) {
      char* end = mbs::put_general(buffer, v, 20, 6, 0, false, overflow);
      benchmark::DoNotOptimize(end);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}
BENCHMARK(BM_Formatted_G20_6)->Unit(benchmark::kMillisecond);

}  // namespace
