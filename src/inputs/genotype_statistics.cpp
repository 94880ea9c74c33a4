// "genotype_statistics.txt": per locus its number, mean and SD, and with allele coding its
// smallest and largest allele code. The number of words on line 1 (separated by blanks or
// tabs) decides the coding; the order of the lines says which locus each matrix row
// belongs to.
#include "inputs/genotype_statistics.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/file_names.h"
#include "core/run_stop.h"
#include "textio/input_unit.h"
#include "textio/list_read.h"
#include "textio/list_write.h"

namespace mbs {
namespace {

constexpr std::size_t kFirstLineLength = 100;  // words beyond column 100 are not counted

// Words of line 1: a tab separates them as a blank does, as it separates the values of
// every line.
int count_words(std::string_view text) {
  int words = 0;
  bool in_word = false;
  for (const char c : text) {
    const bool separator = c == ' ' || c == '\t';
    if (!separator && !in_word) ++words;
    in_word = !separator;
  }
  return words;
}

[[noreturn]] void stop_on_column_count(int words) {
  stop_run({list_line({"The first line of " + std::string(files::kStatistics.name) + " contains ", words, " columns,"}),
            list_line({" but should contain 3 (for genotypes) or 5 (for alleles) columns."})});
}

[[noreturn]] void stop_on_too_many_lines(InputUnit& unit, std::int32_t count, std::int32_t n_matrix_snps) {
  while (list_read_status(unit, {}) == ReadStatus::ok) ++count;  // each further line counts
  // The limit is n_snps, but the count the message names is the matrix's.
  stop_program({list_line({" The file " + std::string(files::kStatistics.name) + " contains ", count, " SNPs"}),
                list_line({"   while only ", n_matrix_snps, " are expected!"})},
               kProgramStoppedFullStop);
}

// A locus number indexes the per-locus arrays: one outside them cannot be stored.
[[noreturn]] void stop_on_locus_out_of_range(std::int64_t line, std::int32_t locus, std::int32_t n_snps) {
  stop_program(
      {list_line({"Line", static_cast<std::int32_t>(line),
                  " of " + std::string(files::kStatistics.name) + " names the locus", locus, ","}),
       list_line({"but the loci are numbered from 1 to", n_snps, " (" + std::string(files::kDimensions.name) + ")."})});
}

// Each line is read on its own: one that does not hold the values of the file's form
// would otherwise lose the loci after it or shift them by taking values from the next line.
[[noreturn]] void stop_on_unreadable_line(std::int64_t line, bool allele_coding, bool statistics_follow) {
  const char* values = allele_coding ? " a locus number, a mean, an SD and two allele codes"
                                     : " a locus number, a mean and an SD";
  stop_program(
      {list_line({"Line", static_cast<std::int32_t>(line),
                  " of " + std::string(files::kStatistics.name) + " does not hold", values, ","}),
       list_line({statistics_follow ? "but statistics lines follow it: no other line may stand between the loci."
                                    : "and no statistics line comes before it: the file has no heading line."})});
}

[[noreturn]] void stop_on_more_matrix_snps(std::int32_t n_matrix_snps, std::int32_t n_snps) {
  stop_program({list_line({std::string(files::kDimensions.name) + " gives the matrix", n_matrix_snps, " SNPs,"}),
                list_line({"more than the", n_snps, " SNPs of the whole genotype set."})});
}

[[noreturn]] void stop_on_matrix_row_order(std::int64_t line, std::int32_t locus, std::int32_t previous_locus) {
  stop_program({list_line({"Line", static_cast<std::int32_t>(line),
                           " of " + std::string(files::kStatistics.name) + " names the locus", locus,
                           " after the locus", previous_locus, ","}),
                list_line({"but the lines of the matrix rows must name their loci in ascending order."})});
}

[[noreturn]] void stop_on_missing_matrix_rows(std::int64_t last_line, std::int32_t count, std::int32_t n_matrix_snps) {
  stop_program({list_line({"The data of " + std::string(files::kStatistics.name) + " end after line",
                           static_cast<std::int32_t>(last_line), " with", count, " loci,"}),
                list_line({"but its first", n_matrix_snps, " lines must name the loci of the matrix rows."})});
}

// A mean or SD that is not a number would make every effect and breeding value NaN; a
// negative SD cannot be one.
[[noreturn]] void stop_on_bad_statistic(std::int64_t line, std::string_view text, std::size_t column, const char* what) {
  stop_program({list_line({"Line", static_cast<std::int32_t>(line),
                           " of " + std::string(files::kStatistics.name) + " holds \"" +
                               std::string(list_value_text(text, column - 1)) + "\" in column",
                           static_cast<std::int32_t>(column), ","}),
                list_line({std::string("but ") + what})});
}

// Every locus named but the last: the count more likely names a locus too many than the
// file lacks just its last locus, and the genotype file would be blamed for it later.
[[noreturn]] void stop_on_last_locus_missing(std::int64_t last_line, std::int32_t n_snps) {
  stop_program(
      {list_line({"No line of " + std::string(files::kStatistics.name) + " names the locus", n_snps,
                  ", the last of the", n_snps, " SNPs that " + std::string(files::kDimensions.name) + " gives,"}),
       list_line({"though its lines up to line", static_cast<std::int32_t>(last_line),
                  " name every other locus. Does the SNP count of " + std::string(files::kDimensions.name) +
                      " name one locus "
                      "too many, or is a line missing from " +
                      std::string(files::kStatistics.name) + "?"})});
}

[[noreturn]] void stop_on_unnamed_locus(std::int32_t locus, std::int32_t n_snps) {
  stop_program({list_line({"No line of " + std::string(files::kStatistics.name) + " names the locus", locus, ","}),
                list_line({"but the matrix covers all", n_snps,
                           " loci (" + std::string(files::kDimensions.name) + "): each needs its mean and SD."})});
}

}  // namespace

LocusTable read_genotype_statistics(const MatrixDimensions& dimensions, bool compute_effects) {
  const std::int32_t n_snps = dimensions.n_snps;
  const std::int32_t n_matrix_snps = dimensions.n_matrix_snps;
  // With fewer matrix rows than loci, line k names the locus of matrix row k, and the
  // back-solving moves the rows there: that only works when those lines exist and ascend.
  const bool rows_need_loci = compute_effects && n_matrix_snps < n_snps;
  if (compute_effects && n_matrix_snps > n_snps) stop_on_more_matrix_snps(n_matrix_snps, n_snps);

  InputUnit unit(files::kStatistics.unit, files::kStatistics.name);
  LocusTable loci;
  loci.mean = Array1<double>(n_snps);
  loci.sd = Array1<double>(n_snps);
  for (std::int64_t i = 0; i < loci.sd.size(); ++i) loci.sd[i] = 1.0;
  loci.stat_loci = Array1<std::int32_t>(n_snps);

  const std::string first_line = unit.read_line_text(kFirstLineLength);
  unit.rewind();
  const int words = count_words(first_line);

  // A locus that no line names keeps mean 0.0 and SD 1.0; its allele codes are 0 and 1
  // with genotype coding, and 0 and 0 with allele coding, so that nothing later ever
  // reads an undefined code.
  loci.min_allele_code = Array1<std::int32_t>(n_snps);
  loci.max_allele_code = Array1<std::int32_t>(n_snps);
  if (words == 3) {
    loci.allele_coding = false;
    for (std::int64_t i = 0; i < loci.max_allele_code.size(); ++i) loci.max_allele_code[i] = 1;
  } else if (words == 5) {
    loci.allele_coding = true;
  } else {
    stop_on_column_count(words);
  }

  // The values of a line stay in these between reads, as a null value leaves them.
  std::int32_t locus = 0;
  double mean = 0.0;
  double sd = 0.0;
  std::int32_t min_code = 0;
  std::int32_t max_code = 0;
  std::int32_t count = 0;
  std::int64_t last_line = 0;
  // The first line since the last statistics line that does not hold statistics: harmless
  // at the end of the file, a lost or shifted locus when statistics follow it.
  std::int64_t stray_line = 0;
  std::string_view text;
  while (unit.next_line(text)) {
    if (text.find_first_not_of(" \t\r") == std::string_view::npos) continue;  // blank lines hold no values
    const LineReadResult read = loci.allele_coding ? list_read_line(text, {locus, mean, sd, min_code, max_code})
                                                   : list_read_line(text, {locus, mean, sd});
    const std::int64_t line = unit.line_number();
    if (read.status != ReadStatus::ok) {
      if (count == 0 && n_snps > 0) stop_on_unreadable_line(line, loci.allele_coding, false);
      if (stray_line == 0) stray_line = line;
      continue;
    }
    if (stray_line != 0) stop_on_unreadable_line(stray_line, loci.allele_coding, true);
    ++count;
    if (count > n_snps) stop_on_too_many_lines(unit, count, n_matrix_snps);
    if (locus < 1 || locus > n_snps) stop_on_locus_out_of_range(line, locus, n_snps);
    if (!std::isfinite(mean)) stop_on_bad_statistic(line, text, 2, "a locus mean must be a finite number.");
    if (!std::isfinite(sd)) stop_on_bad_statistic(line, text, 3, "a locus SD must be a finite number.");
    if (sd < 0.0) stop_on_bad_statistic(line, text, 3, "a standard deviation cannot be negative.");
    if (rows_need_loci && count <= n_matrix_snps && count > 1 && locus <= loci.stat_loci[count - 2]) {
      stop_on_matrix_row_order(line, locus, loci.stat_loci[count - 2]);
    }
    const std::int64_t at = locus - 1;
    loci.mean[at] = mean;
    loci.sd[at] = sd;
    if (loci.allele_coding) {
      loci.min_allele_code[at] = min_code;
      loci.max_allele_code[at] = max_code;
    }
    loci.stat_loci[count - 1] = locus;
    last_line = line;
  }

  if (rows_need_loci && count < n_matrix_snps) stop_on_missing_matrix_rows(last_line, count, n_matrix_snps);
  std::vector<bool> named(static_cast<std::size_t>(n_snps), false);
  for (std::int32_t k = 0; k < count; ++k) named[static_cast<std::size_t>(loci.stat_loci[k] - 1)] = true;
  // A matrix of every locus back-solves every locus with its mean and SD; the defaults of
  // an unnamed locus (0 and 1) would give it a wrong effect without a word.
  if (compute_effects && n_matrix_snps == n_snps) {
    for (std::int32_t s = 0; s < n_snps; ++s) {
      if (!named[static_cast<std::size_t>(s)]) stop_on_unnamed_locus(s + 1, n_snps);
    }
  } else if (n_snps >= 2 && !named.back() && std::count(named.begin(), named.end(), false) == 1) {
    stop_on_last_locus_missing(last_line, n_snps);
  }
  return loci;
}

}  // namespace mbs
