// A row per locus of a dense chip: one line buffer reused for every row.
#include "outputs/snp_summary_file.h"

#include <charconv>
#include <stdexcept>

#include "core/file_names.h"
#include "textio/output_unit.h"

namespace mbs {
namespace {

// Without a precision, to_chars writes the shortest text that reads back to the same double, so
// 0.1 stays 0.1. No double needs more than 24 characters in this form, so the buffer suffices.
void append_number(std::string& line, double value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  line.append(text, end);
}

// Brings its own leading tab, unlike append_number, whose caller writes the tab first.
void append_allele(std::string& line, const std::string& allele) {
  line += '\t';
  line += allele.empty() ? "NA" : allele;
}

}  // namespace

// Only the first entry is looked at. The header and the rows both ask this function, so their
// column counts agree even when later entries differ.
bool snp_summary_has_alleles(std::span<const MapLocus> map) { return !map.empty() && !map.front().allele1.empty(); }

std::string snp_summary_header(std::int64_t n_traits, bool with_weights, bool with_alleles) {
  std::string header = "chromosome\tbase_pair_location\tvariant_id";
  if (with_alleles) header += "\teffect_allele\tother_allele";
  // Two traits with weights give 3 + 2 x 3 = 9 columns, or 11 with alleles. The order within a
  // trait must match append_snp_summary_row.
  for (std::int64_t t = 1; t <= n_traits; ++t) {
    const std::string trait = std::to_string(t);
    header += "\tbeta_trait" + trait + "\tvariance_percent_trait" + trait;
    if (with_weights) header += "\tweight_trait" + trait;
  }
  return header;
}

// Only appends, so a caller reusing the line must clear it first. Fields follow the order of
// snp_summary_header.
void append_snp_summary_row(std::string& line, const SnpSummaryColumns& columns, std::int64_t locus) {
  const MapLocus& where = columns.map[static_cast<std::size_t>(locus)];
  line += where.chromosome;
  line += '\t';
  line += std::to_string(where.position);
  line += '\t';
  line += where.name;
  if (snp_summary_has_alleles(columns.map)) {
    append_allele(line, where.allele1);
    append_allele(line, where.allele2);
  }
  for (std::int64_t t = 0; t < columns.effects.cols(); ++t) {
    line += '\t';
    append_number(line, columns.effects.at(locus, t));
    line += '\t';
    append_number(line, columns.percent.at(locus, t));
    if (columns.weights != nullptr) {
      line += '\t';
      append_number(line, columns.weights->at(locus, t));
    }
  }
}

void write_snp_summary_file(const SnpSummaryColumns& columns) {
  const std::int64_t n = columns.effects.rows();
  const std::int64_t n_traits = columns.effects.cols();
  // Checked before the output unit is opened, as the rows index the map and arrays by locus
  // without further tests. An empty map is refused too unless there are no loci.
  if (static_cast<std::int64_t>(columns.map.size()) != n || columns.percent.rows() != n ||
      columns.percent.cols() != n_traits ||
      (columns.weights != nullptr && (columns.weights->rows() != n || columns.weights->cols() != n_traits)))
    throw std::invalid_argument("write_snp_summary_file: the columns do not match");
  OutputUnit unit(files::kSnpSummary.unit, files::kSnpSummary.name);
  unit.write_line(snp_summary_header(n_traits, columns.weights != nullptr, snp_summary_has_alleles(columns.map)));
  std::string line;
  for (std::int64_t i = 0; i < n; ++i) {
    line.clear();
    append_snp_summary_row(line, columns, i);
    unit.write_line(line);
  }
  unit.close();
}

}  // namespace mbs
