#include "inputs/genotype_lines.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/file_names.h"
#include "textio/list_read.h"
#include "textio/words.h"

namespace mbs {
namespace {

// A fixed-layout line ends at its last code: trailing blanks, and a carriage return left
// by an editor before them, are not columns of the line.
std::string_view without_trailing_blanks_and_returns(std::string_view line) {
  std::size_t end = line.find_last_not_of(" \r");
  return line.substr(0, end == std::string_view::npos ? 0 : end + 1);
}

// A genotype line's words are quoted shorter than other files' tokens.
std::string quoted_short(std::string_view text) { return mbs::quoted(text, 20); }

std::string fixed_columns_text(const FixedColumns& columns, std::size_t n_codes) {
  return "ID in columns 1 to " + std::to_string(columns.id_width) + ", " + std::to_string(n_codes) +
         " codes from column " + std::to_string(columns.codes_start() + 1);
}

// The columns before the codes must hold blanks, the ID within the ID field, then blanks
// up to the column where the codes begin on line 1.
std::optional<std::string> id_and_gap_fault(std::string_view line, const FixedColumns& columns) {
  const auto codes_start = static_cast<std::size_t>(columns.codes_start());
  std::size_t id_start = line.find_first_not_of(' ');
  std::size_t id_end = std::min(line.find(' ', id_start), line.size());
  std::size_t found_codes_start = std::min(line.find_first_not_of(' ', id_end), line.size());
  if (found_codes_start != codes_start) {
    return "its codes start in column " + std::to_string(found_codes_start + 1) + ", but in column " +
           std::to_string(codes_start + 1) + " on line 1.";
  }
  if (id_end > static_cast<std::size_t>(columns.id_width)) {
    return "its ID reaches column " + std::to_string(id_end) + ", beyond the ID field of columns 1 to " +
           std::to_string(columns.id_width) + " set by line 1.";
  }
  return std::nullopt;
}

// The line, without its trailing blanks, when it is one word of digits after leading
// blanks.
std::optional<std::string_view> one_word_of_digits(std::string_view line) {
  line = without_trailing_blanks_and_returns(line);
  const std::size_t start = line.find_first_not_of(' ');
  if (start == std::string_view::npos || line.find_first_not_of("0123456789", start) != std::string_view::npos) {
    return std::nullopt;
  }
  return line;
}

// The fixed layout: line 1 gives the column of the blank after the ID.
std::optional<std::string> no_blank_after_id(std::string_view line, const FixedColumns& columns,
                                             std::size_t n_codes) {
  const std::optional<std::string_view> word = one_word_of_digits(line);
  const auto blank_column = static_cast<std::size_t>(columns.id_width);
  if (!word || word->size() <= blank_column) return std::nullopt;
  return "the line has no blank after its ID: column " + std::to_string(blank_column + 1) + " holds " +
         quoted_short(word->substr(blank_column, 1)) + ", where line 1 has a blank (" +
         fixed_columns_text(columns, n_codes) + ").";
}

// The separated layout (line 1 itself is one word): the codes would be the last digits.
std::optional<std::string> joined_id_and_codes(std::string_view line, std::size_t n_codes) {
  const std::optional<std::string_view> word = one_word_of_digits(line);
  if (!word) return std::nullopt;
  const std::size_t digits = word->size() - word->find_first_not_of(' ');
  if (digits <= n_codes) return std::nullopt;
  return "the line is one word of " + std::to_string(digits) + " digits, with no blank after the ID: in the "
         "fixed layout a blank separates the ID from the " + std::to_string(n_codes) +
         " one-digit codes (here after column " + std::to_string(word->size() - n_codes) + ").";
}

// Which column failed to read: a code column that holds no digit, else the ID field.
std::string fixed_conversion_fault(std::string_view line, const FixedColumns& columns) {
  for (std::size_t i = static_cast<std::size_t>(columns.codes_start()); i < line.size(); ++i) {
    if (line[i] != ' ' && (line[i] < '0' || line[i] > '9')) {
      return "column " + std::to_string(i + 1) + " holds " + quoted_short(line.substr(i, 1)) + ", which is not a digit.";
    }
  }
  return "its ID field, columns 1 to " + std::to_string(columns.id_width) + ", does not hold an integer.";
}

// The codes after the ID of a line that holds too many (the fault path only); -1 when
// repeat counts make them more than the line has bytes.
std::int64_t count_codes(std::string_view line) {
  std::vector<double> values(line.size() + 1);
  LineReadResult all = list_read_line(line, {std::span<double>(values)});
  return all.more_values ? -1 : static_cast<std::int64_t>(all.values_read) - 1;
}

// Two codes per locus where genotype codes are read: allele pairs on one line, read with
// the statistics file of genotype codes.
std::string twice_the_loci(std::int64_t n_codes, std::size_t expected, bool allele_codes) {
  if (allele_codes || n_codes != 2 * static_cast<std::int64_t>(expected)) return "";
  return " Two codes per locus are allele codes, which need the two allele columns of " +
         std::string(files::kStatistics.name) + " (5 columns); with its 3 columns, genotype codes are read.";
}

// The value that failed to convert is the one after the `values_read` read before it.
std::string separated_conversion_fault(std::string_view line, std::size_t values_read) {
  std::size_t index = 0;
  std::size_t at = 0;
  while (at < line.size()) {
    std::size_t start = line.find_first_not_of(" \t,", at);
    if (start == std::string_view::npos) break;
    std::size_t end = std::min(line.find_first_of(" \t,", start), line.size());
    if (index == values_read) {
      return "value " + std::to_string(values_read + 1) + " of the line, " + quoted_short(line.substr(start, end - start)) +
             ", is not a number.";
    }
    ++index;
    at = end;
  }
  return "value " + std::to_string(values_read + 1) + " of the line is not a number.";
}

// The first code that is not finite, or a negative genotype code, with its place.
std::string unusable_code_fault(std::string_view line, std::span<const double> codes, bool allele_codes) {
  std::size_t s = 0;
  while (s < codes.size() && std::isfinite(codes[s]) && (allele_codes || codes[s] >= 0.0)) ++s;
  const std::string_view text = list_value_text(line, s + 1);
  std::string place = "code " + std::to_string(s + 1);
  if (!text.empty()) place += ", " + quoted_short(text) + " in column " + std::to_string(text.data() - line.data() + 1);
  if (!std::isfinite(codes[s])) return place + ", is not a finite number.";
  return place + ", is negative: a code above 2.9999 (such as 5 or 9) marks a missing genotype.";
}

}  // namespace

std::optional<std::string> missing_blank_after_id(std::string_view line, const GenotypeLayout& layout) {
  const auto n_codes = static_cast<std::size_t>(layout.codes_per_line);
  return layout.fixed ? no_blank_after_id(line, layout.columns, n_codes) : joined_id_and_codes(line, n_codes);
}

std::optional<std::string> read_fixed_line(std::string_view line, const GenotypeLayout& layout, std::int32_t& id,
                                           std::span<std::int8_t> codes) {
  line = without_trailing_blanks_and_returns(line);
  const auto length = static_cast<std::int64_t>(line.size());
  const std::int64_t expected_length = layout.columns.codes_start() + static_cast<std::int64_t>(codes.size());
  if (length != expected_length) {
    if (std::optional<std::string> fault = no_blank_after_id(line, layout.columns, codes.size())) return fault;
    return "the line is " + std::to_string(length) + " columns long, but " + std::to_string(expected_length) +
           " are expected (" + fixed_columns_text(layout.columns, codes.size()) + ")." +
           twice_the_loci(length - layout.columns.codes_start(), codes.size(), layout.allele_coding);
  }
  if (std::optional<std::string> fault = id_and_gap_fault(line, layout.columns)) {
    return no_blank_after_id(line, layout.columns, codes.size()).value_or(*fault);
  }
  if (formatted_read_line(line, layout.format, {id, codes}) != ReadStatus::ok) {
    return fixed_conversion_fault(line, layout.columns);
  }
  return std::nullopt;
}

std::optional<std::string> read_separated_line(std::string_view line, std::int32_t& id, std::span<double> codes,
                                               bool allele_codes) {
  const std::size_t expected = codes.size();
  LineReadResult result = list_read_line(line, {id, codes});
  if (result.status == ReadStatus::conversion_error || result.status == ReadStatus::syntax_error) {
    return separated_conversion_fault(line, result.values_read);
  }
  if (result.status != ReadStatus::ok || result.values_read != expected + 1) {
    if (result.values_read == 1) {
      if (std::optional<std::string> fault = joined_id_and_codes(line, expected)) {
        return fault;
      }
    }
    return "the line holds " + std::to_string(result.values_read == 0 ? 0 : result.values_read - 1) +
           " codes after the ID, but " + std::to_string(expected) + " are expected.";
  }
  if (result.more_values) {
    const std::int64_t n_codes = count_codes(line);
    const std::string count = n_codes < 0 ? "more than " + std::to_string(line.size()) : std::to_string(n_codes);
    return "the line holds " + count + " codes after the ID, but " + std::to_string(expected) + " are expected." +
           twice_the_loci(n_codes, expected, allele_codes);
  }
  // One pass that decides; the position is looked for only on a fault.
  bool all_usable = true;
  for (const double code : codes) all_usable &= std::isfinite(code) && (allele_codes || code >= 0.0);
  if (!all_usable) return unusable_code_fault(line, codes, allele_codes);
  return std::nullopt;
}

bool read_separated_digit_line(std::string_view line, std::int32_t& id, std::span<std::int8_t> codes) {
  const std::size_t id_start = line.find_first_not_of(' ');
  if (id_start == std::string_view::npos) return false;
  const std::size_t id_end = std::min(line.find(' ', id_start), line.size());
  const std::string_view rest = line.substr(id_end);
  const std::size_t n = codes.size();
  if (rest.size() != 2 * n) return false;
  std::int32_t read_id = 0;
  const LineReadResult id_read = list_read_line(line.substr(id_start, id_end - id_start), {read_id});
  if (id_read.status != ReadStatus::ok || id_read.values_read != 1 || id_read.more_values) return false;
  // Every other byte a blank, every byte between a digit: one pass that g++ vectorises,
  // with the verdict taken once at the end.
  const auto* bytes = reinterpret_cast<const unsigned char*>(rest.data());
  std::int8_t* out = codes.data();
  unsigned bad = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned blank = bytes[2 * i];
    const unsigned digit = bytes[2 * i + 1] - unsigned{'0'};
    bad |= (blank ^ unsigned{' '}) | (digit > 9 ? 1u : 0u);
    out[i] = static_cast<std::int8_t>(digit);
  }
  if (bad != 0) return false;
  id = read_id;
  return true;
}

}  // namespace mbs
