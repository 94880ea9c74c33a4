// Bound of the genotype reader: one pass over the genotype file through a reused 4 MB
// buffer, turning every code into the same array of doubles the program builds
// (`n_snps` rows, one column per animal, fresh huge-page-advised memory, codes above
// 2.9999 replaced by the locus mean). It is told the animal count instead of counting,
// and knows the layout instead of recognising it: the least any reader of the file does.
//   fixed:     the code columns of every line through a digit table;
//   separated: a one-digit fast path, std::from_chars for any other value.
//
//   parse_genotypes fixed|separated FILE N_SNPS N_ANIMALS STATISTICS_FILE
#include <charconv>
#include <cmath>
#include <vector>

#include "bare_common.h"

namespace {

// The single-precision 2.9999 as a double: codes above it are missing.
constexpr double kMissingAbove = static_cast<double>(2.9999f);
constexpr std::size_t kBufferBytes = std::size_t{4} << 20;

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
  double* genotypes;
  std::int32_t* ids;
  const double* means;
  std::size_t n_snps;
  std::size_t n_animals;
  std::size_t animal = 0;
  bool bad = false;
};

// Fixed layout: the ID in columns [0, code_column), the codes from code_column on.
const char* parse_fixed_line(const char* p, std::size_t code_column, Target& t) {
  static const auto kDigit = [] {
    struct Table { double value[256]; } table{};
    for (double& v : table.value) v = -1.0;
    for (int d = 0; d <= 9; ++d) table.value['0' + d] = d;
    return table;
  }();
  std::int32_t id = 0;
  const char* q = p;
  while (*q == ' ') ++q;
  std::from_chars(q, p + code_column, id);
  t.ids[t.animal] = id;
  const char* codes = p + code_column;
  double* out = t.genotypes + t.animal * t.n_snps;
  double low = 0.0;
  for (std::size_t s = 0; s < t.n_snps; ++s) {
    const double v = kDigit.value[static_cast<unsigned char>(codes[s])];
    low = std::min(low, v);
    out[s] = v > kMissingAbove ? t.means[s] : v;
  }
  t.bad |= low < 0.0 || codes[t.n_snps] != '\n';
  ++t.animal;
  return codes + t.n_snps + 1;
}

const char* parse_separated_line(const char* p, const char* end, Target& t) {
  auto skip = [&] {
    while (p < end && is_separator(*p) && *p != '\n') ++p;
  };
  skip();
  std::int32_t id = 0;
  auto [after_id, ec] = std::from_chars(p, end, id);
  t.bad |= ec != std::errc();
  p = after_id;
  t.ids[t.animal] = id;
  double* out = t.genotypes + t.animal * t.n_snps;
  for (std::size_t s = 0; s < t.n_snps; ++s) {
    skip();
    double v;
    if (static_cast<unsigned>(p[0] - '0') <= 9 && is_separator(p[1])) {
      v = p[0] - '0';
      ++p;
    } else {
      auto [next, error] = std::from_chars(p, end, v);
      t.bad |= error != std::errc();
      p = next;
    }
    out[s] = v > kMissingAbove ? t.means[s] : v;
  }
  while (p < end && *p != '\n') ++p;
  ++t.animal;
  return p + 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6 || (std::strcmp(argv[1], "fixed") != 0 && std::strcmp(argv[1], "separated") != 0)) {
    std::fprintf(stderr, "usage: parse_genotypes fixed|separated FILE N_SNPS N_ANIMALS STATISTICS_FILE\n");
    return 2;
  }
  const bool fixed = std::strcmp(argv[1], "fixed") == 0;
  const auto n_snps = static_cast<std::size_t>(bare::number_argument(argv[3], "N_SNPS"));
  const auto n_animals = static_cast<std::size_t>(bare::number_argument(argv[4], "N_ANIMALS"));
  const std::vector<double> means = read_means(argv[5], n_snps);

  const bare::Stopwatch stopwatch;
  Target t{static_cast<double*>(bare::huge_page_block(n_snps * n_animals * sizeof(double))),
           static_cast<std::int32_t*>(bare::huge_page_block(n_animals * sizeof(std::int32_t))), means.data(), n_snps,
           n_animals};
  std::vector<char> buffer(kBufferBytes);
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
    while (p <= last_end && t.animal < n_animals) {
      p = fixed ? parse_fixed_line(p, code_column, t) : parse_separated_line(p, last_end + 1, t);
    }
    const std::size_t used = static_cast<std::size_t>(last_end + 1 - begin);
    std::memmove(buffer.data(), buffer.data() + used, held - used);
    held -= used;
    if (got == 0 || t.animal == n_animals) break;
  }
  ::close(fd);
  stopwatch.report(fixed ? "parse_fixed" : "parse_separated");
  if (t.bad || t.animal != n_animals) {
    std::fprintf(stderr, "parse_genotypes: %s is not a clean %s file of %zu animals x %zu codes (%zu animals read)\n",
                 argv[2], argv[1], n_animals, n_snps, t.animal);
    return 1;
  }
  double sum = 0.0;
  for (std::size_t i = 0; i < n_snps * n_animals; i += 997) sum += t.genotypes[i];
  std::fprintf(stderr, "parse_genotypes: %zu animals, checksum %.6f\n", t.animal, sum);
}
