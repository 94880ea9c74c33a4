// The genotype file: one animal per line (or per two lines for allele pairs), its ID and
// its codes, in one of two layouts that line 1 decides: codes separated like any
// free-form values, or one digit per column after an ID field of fixed width.
//
// The file is read twice: a counting pass that looks only at the first integer of each
// line, so that `genotypes` (often several GB) is created once at its final size, and a
// data pass that fills it. Both passes take lines in place from the unit's reused buffer.
//
// A misread here silently corrupts breeding values, so every data line is checked on its
// own: in the fixed layout it must have line 1's columns (the ID within the ID field, the
// codes starting in the same column, the same length), in the separated layout exactly
// the ID and its codes. Any difference stops the run naming the line and what differs.
#include "inputs/genotype_file.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/progress.h"
#include "core/run_stop.h"
#include "textio/fixed_text.h"
#include "textio/format.h"
#include "textio/input_unit.h"
#include "textio/list_read.h"
#include "textio/list_write.h"
#include "textio/output_unit.h"

namespace mbs {
namespace {

constexpr int kGenotypeUnit = 2;
// Only this much of line 1 decides the layout and the column widths.
constexpr std::size_t kFirstLineLength = 2000;
// A code above 2.9999 in single precision (2.9999001026153564) stands for a missing
// genotype; the comparison is made in double precision, strictly greater.
constexpr double kMissingAbove = static_cast<double>(2.9999f);
// The format template has two digits for the ID field and the gap, four for the number
// of 30000-code groups.
constexpr std::int64_t kMaxFieldWidth = 99;
constexpr std::int64_t kCodesPerGroup = 30000;
constexpr std::int64_t kMaxCodesPerLine = 9999 * kCodesPerGroup + (kCodesPerGroup - 1);

// Columns of a fixed-layout line, taken from line 1: the ID field (leading blanks and the
// ID) is columns 1 to id_width, then `gap` blanks, then one digit per code.
struct FixedColumns {
  std::int64_t id_width = 0;
  std::int64_t gap = 0;
  std::int64_t codes_start() const { return id_width + gap; }  // 0-based column of code 1
};

FixedColumns measure_fixed_columns(std::string_view first_line) {
  first_line = first_line.substr(0, std::min(first_line.size(), kFirstLineLength));
  std::size_t id_start = std::min(first_line.find_first_not_of(' '), first_line.size());
  std::size_t id_end = std::min(first_line.find(' ', id_start), first_line.size());
  std::size_t codes_start = std::min(first_line.find_first_not_of(' ', id_end), first_line.size());
  return {static_cast<std::int64_t>(id_end), static_cast<std::int64_t>(codes_start - id_end)};
}

// Digits written zero-padded into a template position, as the template's format demands.
void fill_digits(std::string& text, std::size_t position, int digits, std::int64_t value) {
  std::string format = "(I" + std::to_string(digits) + "." + std::to_string(digits) + ")";
  text.replace(position, digits, internal_write(digits, format, {static_cast<std::int32_t>(value)}));
}

std::string_view without_trailing_blanks(std::string_view line) {
  std::size_t end = line.find_last_not_of(" \r");
  return line.substr(0, end == std::string_view::npos ? 0 : end + 1);
}

bool is_blank_line(std::string_view line) { return line.find_first_not_of(" \t\r") == std::string_view::npos; }

std::string quoted(std::string_view text) {
  constexpr std::size_t kShown = 20;
  std::string result(1, '"');
  result.append(text.substr(0, kShown));
  result.append(text.size() > kShown ? "...\"" : "\"");
  return result;
}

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

class GenotypeFileReader {
 public:
  explicit GenotypeFileReader(RunState& state)
      : state_(state), name_(trim_trailing_blanks(state.genotype_file)), unit_(kGenotypeUnit, name_) {}

  // Reads the whole file into the run state; returns the number of missing genotypes
  // replaced by their locus mean.
  std::int64_t read() {
    std::string first_line = unit_.read_line_text(kFirstLineLength);
    unit_.rewind();
    fixed_layout_ = count_blank_separated_words(first_line) == 2;
    if (fixed_layout_) {
      OutputUnit::console().write_line(state_.allele_coding
                                           ? "  Fixed format without spaces between alleles is assumed."
                                           : "  Fixed format without spaces between genotypes is assumed.");
    }
    two_lines_per_animal_ = state_.allele_coding && first_items_match();
    n_snps_ = std::max<std::int64_t>(state_.n_snps, 0);
    codes_per_line_ = state_.allele_coding && !two_lines_per_animal_ ? 2 * n_snps_ : n_snps_;
    if (fixed_layout_) prepare_fixed_layout(first_line);

    std::int32_t n_animals = count_animals();
    if (state_.compare_dgv && n_animals != state_.n_animals) {
      print_count_banner();
      state_.compare_dgv = false;
    }
    state_.n_animals = n_animals;
    state_.genotype_ids = Array1<std::int32_t>(n_animals);
    state_.genotypes = Array2<double>(n_snps_, n_animals);
    return read_animals();
  }

 private:
  // Allele pairs come two lines per animal when lines 1 and 2 begin with the same ID.
  bool first_items_match() {
    std::int32_t first = 0, second = 0;
    list_read(unit_, {first});
    list_read(unit_, {second});
    unit_.rewind();
    return first == second;
  }

  void prepare_fixed_layout(std::string_view first_line) {
    columns_ = measure_fixed_columns(first_line);
    if (columns_.id_width > kMaxFieldWidth) {
      stop_at(1, "", "its ID field (leading blanks included) is " + std::to_string(columns_.id_width) +
                         " columns wide; the fixed layout allows at most 99.");
    }
    if (columns_.gap > kMaxFieldWidth) {
      stop_at(1, "", "the gap between its ID and its codes is " + std::to_string(columns_.gap) +
                         " columns wide; the fixed layout allows at most 99.");
    }
    if (codes_per_line_ > kMaxCodesPerLine) {
      stop_at(1, "", "a line of " + std::to_string(codes_per_line_) +
                         " codes is too long for the fixed layout (at most " + std::to_string(kMaxCodesPerLine) + ").");
    }
    format_ = Format::parse(build_genotype_format(first_line, codes_per_line_));
    digit_codes_.resize(codes_per_line_);
    if (two_lines_per_animal_) second_digit_codes_.resize(n_snps_);
  }

  // The next line that holds anything; blank lines stand between animals, as they do
  // for any free-form read.
  bool next_data_line(std::string_view& line) {
    while (unit_.next_line(line)) {
      if (!is_blank_line(line)) return true;
    }
    return false;
  }

  // Counting pass: an animal is a line (or a pair of lines) whose first item is an
  // integer; the first line that is not ends the data. Codes are not looked at.
  std::int32_t count_animals() {
    auto next_line_has_id = [this] {
      std::string_view line;
      std::int32_t id = 0;
      if (!next_data_line(line)) return false;
      LineReadResult result = list_read_line(line, {id});
      return result.status == ReadStatus::ok && result.values_read == 1;
    };
    std::int32_t count = 0;
    while (next_line_has_id() && (!two_lines_per_animal_ || next_line_has_id())) ++count;
    unit_.rewind();
    return count;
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

  std::int64_t read_animals() {
    if (!fixed_layout_) {
      real_codes_.resize(codes_per_line_);
      if (two_lines_per_animal_) second_real_codes_.resize(n_snps_);
    }
    std::int64_t missing = 0;
    for (std::int32_t a = 0; a < state_.n_animals; ++a) {
      std::int32_t& id = state_.genotype_ids[a];
      double* column = state_.genotypes.column(a);
      if (fixed_layout_) {
        read_fixed_line(a, id, digit_codes_);
        if (two_lines_per_animal_) read_fixed_line(a, id, second_digit_codes_);
        missing += store_genotypes<std::int8_t>(digit_codes_, second_digit_codes_, column);
      } else {
        read_separated_line(a, id, real_codes_);
        if (two_lines_per_animal_) read_separated_line(a, id, second_real_codes_);
        missing += store_genotypes<double>(real_codes_, second_real_codes_, column);
      }
    }
    return missing;
  }

  // One animal's codes into its column: allele pairs become the number of copies of the
  // locus's largest allele code; a missing genotype code becomes the locus mean.
  template <class Code>
  std::int64_t store_genotypes(const std::vector<Code>& c, const std::vector<Code>& d, double* column) const {
    if (!state_.allele_coding) {
      if constexpr (std::is_same_v<Code, std::int8_t>) {
        return store_digit_codes(c.data(), state_.genotype_mean.data(), column, n_snps_);
      } else {
        return store_real_codes(c.data(), state_.genotype_mean.data(), column, n_snps_);
      }
    }
    const std::int32_t* max_allele = state_.max_allele_code.data();
    if (two_lines_per_animal_) {
      for (std::int64_t s = 0; s < n_snps_; ++s) {
        const double m = max_allele[s];
        column[s] = (c[s] == m ? 1.0 : 0.0) + (d[s] == m ? 1.0 : 0.0);
      }
    } else {
      for (std::int64_t s = 0; s < n_snps_; ++s) {
        const double m = max_allele[s];
        column[s] = (c[2 * s] == m ? 1.0 : 0.0) + (c[2 * s + 1] == m ? 1.0 : 0.0);
      }
    }
    return 0;  // a count of copies never exceeds 2: nothing is missing
  }

  void next_line_of_animal(std::int32_t animal, std::string_view& line) {
    if (!next_data_line(line)) {
      stop_at(unit_.line_number() + 1, animal_label(animal), "the file ends before the line of this animal.");
    }
  }

  void read_fixed_line(std::int32_t animal, std::int32_t& id, std::vector<std::int8_t>& codes) {
    std::string_view line;
    next_line_of_animal(animal, line);
    line = without_trailing_blanks(line);
    const auto length = static_cast<std::int64_t>(line.size());
    const std::int64_t expected_length = columns_.codes_start() + static_cast<std::int64_t>(codes.size());
    if (length != expected_length) {
      stop_at_line(animal, "the line is " + std::to_string(length) + " columns long, but " +
                               std::to_string(expected_length) + " are expected (" + fixed_columns_text(codes.size()) +
                               ").");
    }
    check_id_and_gap(animal, line);
    if (formatted_read_line(line, format_, {id, std::span<std::int8_t>(codes)}) != ReadStatus::ok) {
      stop_at_line(animal, fixed_conversion_fault(line));
    }
  }

  // The columns before the codes must hold blanks, the ID within the ID field, then
  // blanks up to the column where the codes begin on line 1.
  void check_id_and_gap(std::int32_t animal, std::string_view line) const {
    const auto codes_start = static_cast<std::size_t>(columns_.codes_start());
    std::size_t id_start = line.find_first_not_of(' ');
    std::size_t id_end = std::min(line.find(' ', id_start), line.size());
    std::size_t found_codes_start = std::min(line.find_first_not_of(' ', id_end), line.size());
    if (found_codes_start != codes_start) {
      stop_at_line(animal, "its codes start in column " + std::to_string(found_codes_start + 1) + ", but in column " +
                               std::to_string(codes_start + 1) + " on line 1.");
    }
    if (id_end > static_cast<std::size_t>(columns_.id_width)) {
      stop_at_line(animal, "its ID reaches column " + std::to_string(id_end) +
                               ", beyond the ID field of columns 1 to " + std::to_string(columns_.id_width) +
                               " set by line 1.");
    }
  }

  std::string fixed_columns_text(std::size_t n_codes) const {
    return "ID in columns 1 to " + std::to_string(columns_.id_width) + ", " + std::to_string(n_codes) +
           " codes from column " + std::to_string(columns_.codes_start() + 1);
  }

  // Which column failed to read: a code column that holds no digit, else the ID field.
  std::string fixed_conversion_fault(std::string_view line) const {
    for (std::size_t i = static_cast<std::size_t>(columns_.codes_start()); i < line.size(); ++i) {
      if (line[i] != ' ' && (line[i] < '0' || line[i] > '9')) {
        return "column " + std::to_string(i + 1) + " holds " + quoted(line.substr(i, 1)) + ", which is not a digit.";
      }
    }
    return "its ID field, columns 1 to " + std::to_string(columns_.id_width) + ", does not hold an integer.";
  }

  void read_separated_line(std::int32_t animal, std::int32_t& id, std::vector<double>& codes) {
    std::string_view line;
    next_line_of_animal(animal, line);
    const std::size_t expected = codes.size();
    LineReadResult result = list_read_line(line, {id, std::span<double>(codes)});
    if (result.status == ReadStatus::conversion_error || result.status == ReadStatus::syntax_error) {
      stop_at_line(animal, separated_conversion_fault(line, result.values_read));
    }
    if (result.status != ReadStatus::ok || result.values_read != expected + 1) {
      stop_at_line(animal, "the line holds " + std::to_string(result.values_read == 0 ? 0 : result.values_read - 1) +
                               " codes after the ID, but " + std::to_string(expected) + " are expected.");
    }
    if (result.more_values) {
      stop_at_line(animal, "the line holds " + count_codes(line) + " codes after the ID, but " +
                               std::to_string(expected) + " are expected.");
    }
  }

  // All the codes of a line that holds too many (the fault path only).
  static std::string count_codes(std::string_view line) {
    std::vector<double> values(line.size() + 1);
    LineReadResult all = list_read_line(line, {std::span<double>(values)});
    return (all.more_values ? "more than " : "") + std::to_string(all.values_read - 1);
  }

  // The value that failed to convert is the one after the `values_read` read before it.
  static std::string separated_conversion_fault(std::string_view line, std::size_t values_read) {
    std::size_t index = 0;
    std::size_t at = 0;
    while (at < line.size()) {
      std::size_t start = line.find_first_not_of(" \t,", at);
      if (start == std::string_view::npos) break;
      std::size_t end = std::min(line.find_first_of(" \t,", start), line.size());
      if (index == values_read) {
        return "value " + std::to_string(values_read + 1) + " of the line, " + quoted(line.substr(start, end - start)) +
               ", is not a number.";
      }
      ++index;
      at = end;
    }
    return "value " + std::to_string(values_read + 1) + " of the line is not a number.";
  }

  static std::string animal_label(std::int32_t animal) { return " (animal " + std::to_string(animal + 1) + ")"; }

  [[noreturn]] void stop_at_line(std::int32_t animal, const std::string& what) const {
    stop_at(unit_.line_number(), animal_label(animal), what);
  }

  // The message names the file and the line, says what differs, and ends the run.
  [[noreturn]] void stop_at(std::int64_t line_number, const std::string& animal, const std::string& what) const {
    OutputUnit& console = OutputUnit::console();
    list_write(console, {"Genotype file " + std::string(name_) + ", line " + std::to_string(line_number) + animal + ":"});
    list_write(console, {" " + what});  // indented under the line that names the file
    list_write(console, {"Program is stopped!"});
    stop_run();
  }

  RunState& state_;
  std::string_view name_;
  InputUnit unit_;
  bool fixed_layout_ = false;
  bool two_lines_per_animal_ = false;
  std::int64_t n_snps_ = 0;
  std::int64_t codes_per_line_ = 0;  // k: n_snps, or both alleles of every locus on one line
  FixedColumns columns_;
  Format format_;
  // One work vector per line of an animal, reused for every animal: digits in the fixed
  // layout, reals in the separated one.
  std::vector<std::int8_t> digit_codes_, second_digit_codes_;
  std::vector<double> real_codes_, second_real_codes_;
};

}  // namespace

std::string build_genotype_format(std::string_view first_line, std::int64_t k) {
  const FixedColumns columns = measure_fixed_columns(first_line);
  std::string format;
  if (k <= kCodesPerGroup) {
    format = "(i00,00x,00000i1)";
    fill_digits(format, 9, 5, k);
  } else {
    format = "(i00,00x,0000(30000i1),00000i1)";
    fill_digits(format, 9, 4, k / kCodesPerGroup);
    fill_digits(format, 23, 5, k % kCodesPerGroup);
  }
  fill_digits(format, 2, 2, columns.id_width);
  fill_digits(format, 5, 2, columns.gap);
  return fixed_text(format, 33);
}

void read_genotype_file(RunState& state) {
  progress_message(false, state.allele_coding ? "Start reading in alleles" : "Start reading in genotypes");
  std::int64_t missing = GenotypeFileReader(state).read();  // the file is closed again here
  OutputUnit& console = OutputUnit::console();
  formatted_write(console, Format::parse("(I10,A31,A60)"),
                  {state.n_animals, " genotypes were read from file ", trim_trailing_blanks(state.genotype_file)});
  list_write(console,
             {static_cast<std::int32_t>(missing), "missing genotypes were replaced by the mean genotype on the locus"});
  progress_message(true, "Done reading in genotypes");
}

}  // namespace mbs
