#include "inputs/genotype_layout.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/run_stop.h"
#include "inputs/genotype_stop.h"
#include "textio/fixed_text.h"
#include "textio/list_read.h"

namespace mbs {
namespace {

// Only this much of line 1 decides the layout and the column widths.
constexpr std::size_t kFirstLineLength = 2000;
// The format template has two digits for the ID field and the gap, four for the number
// of 30000-code groups.
constexpr std::int64_t kMaxFieldWidth = 99;
constexpr std::int64_t kCodesPerGroup = 30000;
constexpr std::int64_t kMaxCodesPerLine = 9999 * kCodesPerGroup + (kCodesPerGroup - 1);

// Digits written zero-padded into a template position, as the template's format demands.
void fill_digits(std::string& text, std::size_t position, int digits, std::int64_t value) {
  std::string format = "(I" + std::to_string(digits) + "." + std::to_string(digits) + ")";
  text.replace(position, digits, internal_write(digits, format, {static_cast<std::int32_t>(value)}));
}

// Allele pairs come two lines per animal when lines 1 and 2 begin with the same ID. Lines
// that do not begin with an ID (a heading) decide nothing here: the reader stops the run
// on them with a message that names the line.
bool first_items_match(InputUnit& unit) {
  std::int32_t first = 0, second = 0;
  const bool both_read = list_read_status(unit, {first}) == ReadStatus::ok &&
                         list_read_status(unit, {second}) == ReadStatus::ok;
  unit.rewind();
  return both_read && first == second;
}

// The fixed layout's limits, checked on line 1 before any data line is read.
void check_fixed_limits(std::string_view file_name, const GenotypeLayout& layout) {
  if (layout.columns.id_width > kMaxFieldWidth) {
    stop_at_genotype_line(file_name, 1, "", "its ID field (leading blanks included) is " + std::to_string(layout.columns.id_width) +
                                          " columns wide; the fixed layout allows at most 99.");
  }
  if (layout.columns.gap > kMaxFieldWidth) {
    stop_at_genotype_line(file_name, 1, "", "the gap between its ID and its codes is " + std::to_string(layout.columns.gap) +
                                          " columns wide; the fixed layout allows at most 99.");
  }
  if (layout.codes_per_line > kMaxCodesPerLine) {
    stop_at_genotype_line(file_name, 1, "", "a line of " + std::to_string(layout.codes_per_line) +
                                          " codes is too long for the fixed layout (at most " +
                                          std::to_string(kMaxCodesPerLine) + ").");
  }
}

}  // namespace

FixedColumns measure_fixed_columns(std::string_view first_line) {
  first_line = first_line.substr(0, std::min(first_line.size(), kFirstLineLength));
  std::size_t id_start = std::min(first_line.find_first_not_of(' '), first_line.size());
  std::size_t id_end = std::min(first_line.find(' ', id_start), first_line.size());
  std::size_t codes_start = std::min(first_line.find_first_not_of(' ', id_end), first_line.size());
  return {static_cast<std::int64_t>(id_end), static_cast<std::int64_t>(codes_start - id_end)};
}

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

namespace {

void finish_layout(InputUnit& unit, GenotypeLayout& layout, bool allele_coding, std::int64_t n_snps) {
  layout.allele_coding = allele_coding;
  layout.two_lines_per_animal = allele_coding && first_items_match(unit);
  layout.n_snps = n_snps;
  layout.codes_per_line = allele_coding && !layout.two_lines_per_animal ? 2 * n_snps : n_snps;
}

}  // namespace

GenotypeLayout detect_genotype_layout(InputUnit& unit, std::string_view file_name, bool allele_coding,
                                      std::int64_t n_snps) {
  GenotypeLayout layout;
  const std::string first_line = unit.read_line_text(kFirstLineLength);
  unit.rewind();
  layout.fixed = count_blank_separated_words(first_line) == 2;
  if (!layout.fixed) {
    finish_layout(unit, layout, allele_coding, n_snps);
    return layout;
  }
  layout.console_line = allele_coding ? "  Fixed format without spaces between alleles is assumed."
                                      : "  Fixed format without spaces between genotypes is assumed.";
  // A stop on line 1 comes after the layout's line, as the console would have shown it.
  try {
    finish_layout(unit, layout, allele_coding, n_snps);
    // Binary data can hold two blank-separated words too: say what the file is rather
    // than that its columns do not fit.
    if (!looks_like_text(first_line)) stop_at_genotype_line(file_name, 1, "", kNotTextFault);
    layout.columns = measure_fixed_columns(first_line);
    check_fixed_limits(file_name, layout);
    layout.format = Format::parse(build_genotype_format(first_line, layout.codes_per_line));
  } catch (const RunStop& stop) {
    std::vector<std::string> lines{layout.console_line};
    lines.insert(lines.end(), stop.lines().begin(), stop.lines().end());
    stop_run(std::move(lines));
  }
  return layout;
}

}  // namespace mbs
