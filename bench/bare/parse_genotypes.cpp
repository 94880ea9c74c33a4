// Bound of the genotype reader: one pass over the genotype file through a reused 4 MB
// read buffer, turning every code into doubles in a reused chunk of CHUNK_ANIMALS
// animals (`n_snps` values per animal, codes above 2.9999 replaced by the locus mean),
// as the streamed reader does; with TRAITS > 0 each full chunk is also multiplied by
// the effects (a plain dot-product loop per animal and trait), the reader's per-chunk product.
// It is told the animal count instead of counting, and knows the layout instead of
// recognising it: the least any reader of the file does.
//
// Two loops for each layout, written differently, so that each bound is checked by
// another (the faster one is the bound):
//   fixed-table:      each code column through a 256-entry table of doubles;
//   fixed-swar:       eight codes per step as one 64-bit word, a slow path only for a
//                     word holding a code of 3 or more;
//   separated-walk:   a pointer walk with a one-digit fast path, std::from_chars else;
//   separated-stride: lines of one-digit codes read at a fixed stride of 2 (any other
//                     line through the walk).
// The chunk is made once, before the clock starts, like the reader's reused buffers:
// neither loop pays for fresh memory (on this virtual machine a first touch of memory
// the host took back costs several times the parse; see docs/PERFORMANCE.md).
//
//   parse_genotypes MODE FILE N_SNPS N_ANIMALS STATISTICS_FILE CHUNK_ANIMALS TRAITS
#include <charconv>
#include <cmath>
#include <vector>

#include "bare_common.h"

namespace {

// The single-precision 2.9999 as a double: codes above it are missing.
constexpr double kMissingAbove = static_cast<double>(2.9999f);
constexpr std::size_t kBufferBytes = std::size_t{4} << 20;

enum class Mode { fixed_table, fixed_swar, separated_walk, separated_stride };

bool is_separator(char c) { return c == ' ' || c == ',' || c == '\t' || c == '\r' || c == '\n'; }

// Per-locus means, column 2 of "genotype_statistics.txt", by the locus number of column 1.
std::vector<double> read_means(const char* name, std::size_t n_snps) {
  std::FILE* file = std::fopen(name, "r");
  if (file == nullptr) bare::fail(std::string("open ") + name);
  std::vector<double> means(n_snps, 0.0);
  long locus = 0;
  double mean = 0.0, sd = 0.0;
  while (std::fscanf(file, "%ld %lf %lf%*[^\n]", &locus, &mean, &sd) == 3) {
    if (locus >= 1 && static_cast<std::size_t>(locus) <= n_snps) means[static_cast<std::size_t>(locus - 1)] = mean;
  }
  std::fclose(file);
  return means;
}

struct Target {
  double* chunk;           // n_snps x chunk_animals, column-major, reused
  std::int32_t* ids;       // chunk_animals
  const double* means;     // n_snps
  std::size_t n_snps;
  std::size_t chunk_animals;
  std::size_t in_chunk = 0;  // animals parsed into the chunk
  std::size_t animals = 0;   // animals parsed in all
  bool bad = false;
  double* out() { return chunk + in_chunk * n_snps; }
};

const struct DigitTable {
  double value[256];
  DigitTable() {
    for (double& v : value) v = -1.0;
    for (int d = 0; d <= 9; ++d) value['0' + d] = d;
  }
} kDigit;

std::int32_t read_id(const char*& p, const char* end, bool& bad) {
  while (p < end && *p == ' ') ++p;
  std::int32_t id = 0;
  const auto [after, ec] = std::from_chars(p, end, id);
  bad |= ec != std::errc();
  p = after;
  return id;
}

// Fixed layout: the ID in columns [0, code_column), the codes from code_column on.
const char* fixed_table_line(const char* p, std::size_t code_column, Target& t) {
  const char* codes = p + code_column;
  t.ids[t.in_chunk] = read_id(p, codes, t.bad);
  double* out = t.out();
  double low = 0.0;
  for (std::size_t s = 0; s < t.n_snps; ++s) {
    const double v = kDigit.value[static_cast<unsigned char>(codes[s])];
    low = std::min(low, v);
    out[s] = v > kMissingAbove ? t.means[s] : v;
  }
  t.bad |= low < 0.0 || codes[t.n_snps] != '\n';
  return codes + t.n_snps + 1;
}

const char* fixed_swar_line(const char* p, std::size_t code_column, Target& t) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL, kHigh = 0x8080808080808080ULL;
  const char* codes = p + code_column;
  t.ids[t.in_chunk] = read_id(p, codes, t.bad);
  double* out = t.out();
  std::size_t s = 0;
  for (; s + 8 <= t.n_snps; s += 8) {
    std::uint64_t word;
    std::memcpy(&word, codes + s, 8);
    const std::uint64_t d = word - '0' * kOnes;  // a byte below '0' borrows: caught below
    // Every byte a digit 0-2: its value plus 125 stays below 128, and the raw byte is at
    // least '0' (no borrow sets a high bit of d).
    if (((d + 125 * kOnes) | d) & kHigh) {
      for (std::size_t k = 0; k < 8; ++k) {
        const double v = kDigit.value[static_cast<unsigned char>(codes[s + k])];
        t.bad |= v < 0.0;
        out[s + k] = v > kMissingAbove ? t.means[s + k] : v;
      }
      continue;
    }
    for (std::size_t k = 0; k < 8; ++k) out[s + k] = static_cast<double>((d >> (8 * k)) & 0xff);
  }
  for (; s < t.n_snps; ++s) {
    const double v = kDigit.value[static_cast<unsigned char>(codes[s])];
    t.bad |= v < 0.0;
    out[s] = v > kMissingAbove ? t.means[s] : v;
  }
  t.bad |= codes[t.n_snps] != '\n';
  return codes + t.n_snps + 1;
}

const char* separated_walk_line(const char* p, const char* end, Target& t) {
  t.ids[t.in_chunk] = read_id(p, end, t.bad);
  double* out = t.out();
  for (std::size_t s = 0; s < t.n_snps; ++s) {
    while (p < end && (*p == ' ' || *p == '\t' || *p == ',')) ++p;
    double v;
    if (static_cast<unsigned>(p[0] - '0') <= 9 && is_separator(p[1])) {
      v = p[0] - '0';
      ++p;
    } else {
      const auto [next, error] = std::from_chars(p, end, v);
      t.bad |= error != std::errc();
      p = next;
    }
    out[s] = v > kMissingAbove ? t.means[s] : v;
  }
  while (p < end && *p != '\n') ++p;
  return p + 1;
}

const char* separated_stride_line(const char* p, const char* end, Target& t) {
  const char* line = p;
  t.ids[t.in_chunk] = read_id(p, end, t.bad);
  // One-digit codes each after one blank: the line ends exactly 2 x n_snps bytes on.
  if (static_cast<std::size_t>(end - p) > 2 * t.n_snps && p[2 * t.n_snps] == '\n') {
    double* out = t.out();
    unsigned blanks = 0;
    double low = 0.0;
    for (std::size_t s = 0; s < t.n_snps; ++s) {
      blanks |= static_cast<unsigned char>(p[2 * s]) ^ ' ';
      const double v = kDigit.value[static_cast<unsigned char>(p[2 * s + 1])];
      low = std::min(low, v);
      out[s] = v > kMissingAbove ? t.means[s] : v;
    }
    if (blanks == 0 && low >= 0.0) return p + 2 * t.n_snps + 1;
  }
  return separated_walk_line(line, end, t);
}

}  // namespace

int main(int argc, char** argv) {
  const char* modes[] = {"fixed-table", "fixed-swar", "separated-walk", "separated-stride"};
  int mode_index = -1;
  for (int m = 0; argc == 8 && m < 4; ++m) {
    if (std::strcmp(argv[1], modes[m]) == 0) mode_index = m;
  }
  if (mode_index < 0) {
    std::fprintf(stderr, "usage: parse_genotypes fixed-table|fixed-swar|separated-walk|separated-stride "
                         "FILE N_SNPS N_ANIMALS STATISTICS_FILE CHUNK_ANIMALS TRAITS\n");
    return 2;
  }
  const auto mode = static_cast<Mode>(mode_index);
  const bool fixed = mode == Mode::fixed_table || mode == Mode::fixed_swar;
  const auto n_snps = static_cast<std::size_t>(bare::number_argument(argv[3], "N_SNPS"));
  const auto n_animals = static_cast<std::size_t>(bare::number_argument(argv[4], "N_ANIMALS"));
  const std::vector<double> means = read_means(argv[5], n_snps);
  const auto chunk_animals = std::max<std::size_t>(1, static_cast<std::size_t>(bare::number_argument(argv[6], "CHUNK_ANIMALS")));
  const auto n_traits = static_cast<std::size_t>(bare::number_argument(argv[7], "TRAITS"));

  std::vector<double> chunk(n_snps * chunk_animals, 0.0), effects(n_snps * n_traits, 1e-3),
      gebv(chunk_animals * n_traits);
  std::vector<std::int32_t> ids(chunk_animals);
  std::vector<char> buffer(kBufferBytes);
  Target t{chunk.data(), ids.data(), means.data(), n_snps, chunk_animals};
  double gebv_sum = 0.0;
  // Each animal's breeding values: a dot product of its n_snps doubles with each trait's
  // effects, four partial sums per trait so that the loop vectorises without reordering
  // a single sum's additions beyond its four lanes.
  auto flush_chunk = [&] {
    for (std::size_t a = 0; n_traits > 0 && a < t.in_chunk; ++a) {
      const double* g = t.chunk + a * n_snps;
      for (std::size_t trait = 0; trait < n_traits; ++trait) {
        const double* e = effects.data() + trait * n_snps;
        double lane[4] = {0.0, 0.0, 0.0, 0.0};
        std::size_t s = 0;
        for (; s + 4 <= n_snps; s += 4) {
          for (std::size_t k = 0; k < 4; ++k) lane[k] += g[s + k] * e[s + k];
        }
        for (; s < n_snps; ++s) lane[0] += g[s] * e[s];
        gebv[a * n_traits + trait] = (lane[0] + lane[1]) + (lane[2] + lane[3]);
      }
    }
    if (n_traits > 0 && t.in_chunk > 0) gebv_sum += gebv[0];
    t.in_chunk = 0;
  };

  const bare::Stopwatch stopwatch;
  const int fd = bare::open_read(argv[2]);
  std::size_t held = 0, code_column = 0;
  bool first_line = true;
  for (;;) {
    if (held == buffer.size()) buffer.resize(buffer.size() * 2);  // a line longer than the buffer
    const std::size_t got = bare::read_fully(fd, buffer.data() + held, buffer.size() - held);
    held += got;
    const char* begin = buffer.data();
    const char* last_end = static_cast<const char*>(memrchr(begin, '\n', held));
    if (last_end == nullptr) {
      if (got == 0) break;
      continue;
    }
    const char* p = begin;
    if (fixed && first_line) {
      // The codes start after the first word and the blanks that follow it.
      const char* q = p;
      while (*q == ' ') ++q;
      while (*q != ' ') ++q;
      while (*q == ' ') ++q;
      code_column = static_cast<std::size_t>(q - p);
    }
    first_line = false;
    while (p <= last_end && t.animals < n_animals) {
      switch (mode) {
        case Mode::fixed_table: p = fixed_table_line(p, code_column, t); break;
        case Mode::fixed_swar: p = fixed_swar_line(p, code_column, t); break;
        case Mode::separated_walk: p = separated_walk_line(p, last_end + 1, t); break;
        case Mode::separated_stride: p = separated_stride_line(p, last_end + 1, t); break;
      }
      ++t.animals;
      if (++t.in_chunk == chunk_animals) flush_chunk();
    }
    const std::size_t used = static_cast<std::size_t>(last_end + 1 - begin);
    std::memmove(buffer.data(), buffer.data() + used, held - used);
    held -= used;
    if (got == 0 || t.animals == n_animals) break;
  }
  flush_chunk();
  ::close(fd);
  std::string name = std::string("parse_") + modes[mode_index] + (n_traits > 0 ? "_product" : "");
  for (char& c : name) c = c == '-' ? '_' : c;
  stopwatch.report(name.c_str());
  if (t.bad || t.animals != n_animals) {
    std::fprintf(stderr, "parse_genotypes: %s is not a clean file of %zu animals x %zu codes (%zu animals read)\n",
                 argv[2], n_animals, n_snps, t.animals);
    return 1;
  }
  double sum = gebv_sum;
  for (std::size_t i = 0; i < chunk.size(); i += 997) sum += chunk[i];
  std::fprintf(stderr, "parse_genotypes: %zu animals, checksum %.6f\n", t.animals, sum);
}
