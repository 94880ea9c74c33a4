#pragma once
// "SNP-summary.tsv" (--summary): one tab-separated row per locus under a header line, for
// plotting and annotation tools. The first columns carry the names of the GWAS
// summary-statistics convention (chromosome, base_pair_location, variant_id, and with a
// .bim map effect_allele and other_allele); then per trait t: beta_trait<t> (the SNP
// effect), variance_percent_trait<t> (as in SNP-variance.txt) and, with --weights,
// weight_trait<t> (as in SNP-weights.txt). The effect allele is the .bim's first, the
// allele whose copies the genotype codes count, so that a scoring tool given the variant,
// allele and beta columns counts what the run counted; a .map names no alleles, and the
// rows then have no allele columns. Numbers are written in the shortest form that reads
// back to the same double.
#include <cstdint>
#include <span>
#include <string>

#include "compute/snp_variance.h"
#include "core/arrays.h"
#include "core/genome_map.h"

namespace mbs {

// The columns: all n_snps x n_traits, or weights nullptr.
struct SnpSummaryColumns {
  std::span<const MapLocus> map;  // n_snps entries; with alleles when the first has them (a .bim)
  const Array2<double>& effects;  // n_snps x n_traits
  const Array2<double>& percent;  // n_snps x n_traits: percent of the trait's variance
  const Array2<double>* weights;  // n_snps x n_traits, or nullptr without --weights
};

// Whether the rows carry the allele columns: the map is a .bim, as its first line tells.
bool snp_summary_has_alleles(std::span<const MapLocus> map);

// The header line, without terminator.
std::string snp_summary_header(std::int64_t n_traits, bool with_weights, bool with_alleles);

// Appends the row of `locus` (0-based), without terminator. With alleles, a locus whose
// map line named none (a map mixing .map and .bim lines) has NA in both allele columns.
void append_snp_summary_row(std::string& line, const SnpSummaryColumns& columns, std::int64_t locus);

void write_snp_summary_file(const SnpSummaryColumns& columns);

}  // namespace mbs
