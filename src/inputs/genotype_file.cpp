// The genotype file: one animal per line (or per two lines for allele pairs), its ID and
// its codes, in the layout that its first lines decide (inputs/genotype_layout.h).
//
// The file is read twice: a counting pass that looks only at the first integer of each
// line, so that the arrays are created once at their final size, and a data pass that
// hands out one animal at a time. Both passes take lines in place from the unit's reused
// buffer; each data line is checked on its own (inputs/genotype_lines.h).
#include "inputs/genotype_file.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <type_traits>

#include "core/file_names.h"
#include "inputs/genotype_lines.h"
#include "textio/fixed_text.h"
#include "textio/format.h"
#include "textio/list_read.h"
#include "textio/list_write.h"
#include "textio/output_unit.h"

namespace mbs {
namespace {

// A code above 2.9999 in single precision (2.9999001026153564) stands for a missing
// genotype; the comparison is made in double precision, strictly greater.
constexpr double kMissingAbove = static_cast<double>(2.9999f);

// The copy of one animal's codes into its column of `genotypes` is the data pass's inner
// loop over every code of the file; missing codes are rare, so the copy runs as plain loops
// that g++ turns into vector code, and the missing codes are then found and replaced.
// Both functions return the number of codes replaced by their locus mean.

// Fixed layout: digits 0 to 9, of which 3 and above are missing. Eight codes are tested
// at once: adding 125 to a byte sets its high bit exactly when the byte is 3 or more,
// and no byte carries into the next (9 + 125 < 256).
std::int64_t store_digit_codes(const std::int8_t* __restrict codes, const double* __restrict mean,
                               double* __restrict column, std::int64_t n) {
  static_assert(std::endian::native == std::endian::little, "code k of a word is its byte k from the low end");
  for (std::int64_t s = 0; s < n; ++s) column[s] = codes[s];
  std::int64_t missing = 0;
  std::int64_t s = 0;
  for (; s + 8 <= n; s += 8) {
    std::uint64_t word;
    std::memcpy(&word, codes + s, sizeof word);
    for (std::uint64_t high = (word + 0x7D7D7D7D7D7D7D7Du) & 0x8080808080808080u; high != 0; high &= high - 1) {
      const std::int64_t at = s + std::countr_zero(high) / 8;
      column[at] = mean[at];
      ++missing;
    }
  }
  for (; s < n; ++s) {
    if (codes[s] > 2) {
      column[s] = mean[s];
      ++missing;
    }
  }
  return missing;
}

// Number of codes above the missing threshold. Four separate sums, so that the additions
// need not happen in order and g++ keeps vector sums instead of one chain of scalar
// additions (each sum is exact: a block has far fewer than 2^53 codes).
double count_missing(const double* __restrict g, std::int64_t n) {
  double lanes[4] = {0.0, 0.0, 0.0, 0.0};
  std::int64_t s = 0;
  for (; s + 4 <= n; s += 4) {
    for (int j = 0; j < 4; ++j) lanes[j] += g[s + j] > kMissingAbove ? 1.0 : 0.0;
  }
  double total = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
  for (; s < n; ++s) total += g[s] > kMissingAbove ? 1.0 : 0.0;
  return total;
}

// Separated layout: any real; codes above 2.9999 are missing. The copy, the count and the
// replacement run over blocks that stay in the first-level cache.
std::int64_t store_real_codes(const double* __restrict codes, const double* __restrict mean,
                              double* __restrict column, std::int64_t n) {
  constexpr std::int64_t kBlock = 2048;
  std::int64_t missing = 0;
  for (std::int64_t start = 0; start < n; start += kBlock) {
    const std::int64_t end = std::min(n, start + kBlock);
    const double block_missing = count_missing(codes + start, end - start);
    if (block_missing == 0.0) {
      std::copy(codes + start, codes + end, column + start);
      continue;
    }
    for (std::int64_t s = start; s < end; ++s) {
      const double g = codes[s];
      const double m = mean[s];
      column[s] = g > kMissingAbove ? m : g;
    }
    missing += static_cast<std::int64_t>(block_missing);
  }
  return missing;
}

void print_count_banner() {
  OutputUnit& console = OutputUnit::console();
  const std::string plus_line(74, '+');
  list_write(console, {plus_line});
  list_write(console, {"+ The number of animals in the genotype file "});
  list_write(console, {"+  is different from the number of animals used to compute the GRM "});
  list_write(console, {"+ Therefore, DGV computed from SNP-effects will not be compared"});
  list_write(console, {"+  to DGV computed by Quellix!"});
  list_write(console, {plus_line});
}

}  // namespace

GenotypeReader::GenotypeReader(InputUnit& unit, std::string_view file_name, const GenotypeLayout& layout,
                               const LocusTable& loci)
    : unit_(unit), file_name_(file_name), layout_(layout), loci_(loci) {
  const std::size_t second_line_codes = layout.two_lines_per_animal ? static_cast<std::size_t>(layout.n_snps) : 0;
  if (layout.fixed) {
    digit_codes_.resize(static_cast<std::size_t>(layout.codes_per_line));
    second_digit_codes_.resize(second_line_codes);
  } else {
    real_codes_.resize(static_cast<std::size_t>(layout.codes_per_line));
    second_real_codes_.resize(second_line_codes);
  }
}

bool GenotypeReader::next_data_line(std::string_view& line) {
  while (unit_.next_line(line)) {
    if (!is_blank_line(line)) return true;
  }
  return false;
}

std::int32_t GenotypeReader::count_animals() {
  auto next_line_has_id = [this] {
    std::string_view line;
    std::int32_t id = 0;
    if (!next_data_line(line)) return false;
    LineReadResult result = list_read_line(line, {id});
    return result.status == ReadStatus::ok && result.values_read == 1;
  };
  std::int32_t count = 0;
  while (next_line_has_id() && (!layout_.two_lines_per_animal || next_line_has_id())) ++count;
  unit_.rewind();
  return count;
}

void GenotypeReader::next_line_of_animal(std::int64_t animal, std::string_view& line) {
  if (!next_data_line(line)) {
    stop_at_genotype_line(file_name_, unit_.line_number() + 1, animal_label(animal),
                          "the file ends before the line of this animal.");
  }
}

std::int64_t GenotypeReader::next_animal(std::int64_t animal, std::int32_t& id, double* genotypes) {
  for (int part = 0; part < layout_.lines_per_animal(); ++part) {
    std::string_view line;
    next_line_of_animal(animal, line);
    std::optional<std::string> fault =
        layout_.fixed ? read_fixed_line(line, layout_, id, part == 0 ? digit_codes_ : second_digit_codes_)
                      : read_separated_line(line, id, part == 0 ? real_codes_ : second_real_codes_);
    if (fault) stop_at_genotype_line(file_name_, unit_.line_number(), animal_label(animal), *fault);
  }
  return layout_.fixed ? store_genotypes<std::int8_t>(digit_codes_, second_digit_codes_, genotypes)
                       : store_genotypes<double>(real_codes_, second_real_codes_, genotypes);
}

// One animal's codes into its column: allele pairs become the number of copies of the
// locus's largest allele code; a missing genotype code becomes the locus mean.
template <class Code>
std::int64_t GenotypeReader::store_genotypes(const std::vector<Code>& c, const std::vector<Code>& d,
                                             double* column) const {
  const std::int64_t n_snps = layout_.n_snps;
  if (!layout_.allele_coding) {
    if constexpr (std::is_same_v<Code, std::int8_t>) {
      return store_digit_codes(c.data(), loci_.mean.data(), column, n_snps);
    } else {
      return store_real_codes(c.data(), loci_.mean.data(), column, n_snps);
    }
  }
  const std::int32_t* max_allele = loci_.max_allele_code.data();
  if (layout_.two_lines_per_animal) {
    for (std::int64_t s = 0; s < n_snps; ++s) {
      const double m = max_allele[s];
      column[s] = (c[s] == m ? 1.0 : 0.0) + (d[s] == m ? 1.0 : 0.0);
    }
  } else {
    for (std::int64_t s = 0; s < n_snps; ++s) {
      const double m = max_allele[s];
      column[s] = (c[2 * s] == m ? 1.0 : 0.0) + (c[2 * s + 1] == m ? 1.0 : 0.0);
    }
  }
  return 0;  // a count of copies never exceeds 2: nothing is missing
}

GenotypeFileContents read_genotype_file(const RunParameters& parameters, const LocusTable& loci,
                                        const MatrixDimensions& dimensions, bool& count_matches_matrix) {
  const std::string_view name = trim_trailing_blanks(parameters.genotype_file);
  InputUnit unit(files::kGenotypeUnit, name);
  const GenotypeLayout layout = detect_genotype_layout(unit, name, loci.allele_coding, dimensions.n_snps);
  GenotypeReader reader(unit, name, layout, loci);

  const std::int32_t n_animals = reader.count_animals();
  count_matches_matrix = n_animals == dimensions.n_matrix_animals;
  if (parameters.validation_requested && !count_matches_matrix) print_count_banner();

  GenotypeFileContents contents;
  contents.ids = Array1<std::int32_t>(n_animals);
  contents.genotypes = Array2<double>(layout.n_snps, n_animals);
  for (std::int32_t a = 0; a < n_animals; ++a) {
    contents.missing_replaced += reader.next_animal(a, contents.ids[a], contents.genotypes.column(a));
  }
  return contents;
}

}  // namespace mbs
