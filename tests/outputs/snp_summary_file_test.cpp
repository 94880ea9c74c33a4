// The summary's header and rows, field by field; numbers must read back to the very
// double written. A .bim map adds the alleles after the variant, the counted one first.
#include "outputs/snp_summary_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/pending_outputs.h"
#include "support/arrays_of.h"
#include "support/phase_run.h"

namespace mbs {
namespace {

using testing::rows_of;
using testing::WorkingScratchDir;

// Splits at tabs. It starts with one empty field and opens another at each tab, so empty fields
// and a trailing tab still count, and an empty line gives one empty field. A missing value
// therefore shows up as a field instead of shifting its neighbours.
std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out(1);
  for (char c : line) {
    if (c == '\t') {
      out.emplace_back();
    } else {
      out.back() += c;
    }
  }
  return out;
}

// The last two members are the alleles; left empty, they stand for a map that names none.
const std::vector<MapLocus> kMap = {{"1", "rs1", 0.0, 752566, "", ""},
                                    {"X", "BovineHD0600010585", 0.5, 38012345, "", ""}};
// The same loci from a .bim: column 5 (the counted allele), then column 6.
const std::vector<MapLocus> kBim = {{"1", "rs1", 0.0, 752566, "G", "A"},
                                    {"X", "BovineHD0600010585", 0.5, 38012345, "T", "CA"}};
const Array2<double> kEffects = rows_of<double>(2, 2, {0.1, -2.5e-7, 3.0, 0.0});
// Thirds have no finite decimal form, so they show whether enough digits are written to restore
// the double.
const Array2<double> kPercent = rows_of<double>(2, 2, {1.0 / 3.0, 100.0, 200.0 / 3.0, 0.0});
const Array2<double> kWeights = rows_of<double>(2, 2, {0.75, 1.5, 1.25, 0.5});

TEST(SnpSummaryHeader, GwasColumnNamesThenPerTraitColumns) {
  // Columns are grouped by trait, not by statistic: effect, percentage and weight of trait 1 come
  // before those of trait 2.
  EXPECT_EQ(fields(snp_summary_header(2, true, false)),
            (std::vector<std::string>{"chromosome", "base_pair_location", "variant_id", "beta_trait1",
                                      "variance_percent_trait1", "weight_trait1", "beta_trait2",
                                      "variance_percent_trait2", "weight_trait2"}));
  EXPECT_EQ(snp_summary_header(1, false, false),
            "chromosome\tbase_pair_location\tvariant_id\tbeta_trait1\tvariance_percent_trait1");
  EXPECT_EQ(snp_summary_header(1, false, true),
            "chromosome\tbase_pair_location\tvariant_id\teffect_allele\tother_allele\tbeta_trait1\t"
            "variance_percent_trait1");
}

TEST(SnpSummaryHeader, AllelesOnlyFromAMapThatNamesThem) {
  EXPECT_FALSE(snp_summary_has_alleles(kMap));
  EXPECT_TRUE(snp_summary_has_alleles(kBim));
  // An empty map has no first locus to look at and must simply answer false.
  EXPECT_FALSE(snp_summary_has_alleles(std::span<const MapLocus>()));
}

TEST(SnpSummaryRow, OneRowFieldByField) {
  // The weights go in by pointer, and a null pointer means that there are none.
  const SnpSummaryColumns columns{kMap, kEffects, kPercent, &kWeights};
  // Text already in the line must survive, because the row is appended to it; the fields are then
  // read from character 6, just after this prefix.
  std::string line = "kept: ";
  append_snp_summary_row(line, columns, 1);
  ASSERT_TRUE(line.starts_with("kept: "));  // appended
  const std::vector<std::string> f = fields(line.substr(6));
  // Three map fields plus three columns for each of two traits make 9.
  ASSERT_EQ(f.size(), 9u) << line;
  EXPECT_EQ(f[0], "X");
  EXPECT_EQ(f[1], "38012345");
  EXPECT_EQ(f[2], "BovineHD0600010585");
  EXPECT_EQ(f[3], "3");
  EXPECT_EQ(std::strtod(f[4].c_str(), nullptr), 200.0 / 3.0) << f[4];  // every digit of the double
  // The shortest digits that read back to the same double: 16 here, with no padding zeros.
  EXPECT_EQ(f[4], "66.66666666666667");
  EXPECT_EQ(f[5], "1.25");
  EXPECT_EQ(f[6], "0");
  EXPECT_EQ(f[7], "0");
  EXPECT_EQ(f[8], "0.5");
}

TEST(SnpSummaryRow, WithoutWeightsTheirColumnsAreLeftOut) {
  const SnpSummaryColumns columns{kMap, kEffects, kPercent, nullptr};
  std::string line;
  append_snp_summary_row(line, columns, 0);
  // Seven fields remain, 3 + 2 x 2. The small effect -2.5e-7 comes out in exponent form with a
  // two-digit exponent, and 100 without a decimal point.
  EXPECT_EQ(fields(line), (std::vector<std::string>{"1", "752566", "rs1", "0.1", "0.3333333333333333", "-2.5e-07", "100"}));
}

TEST(SnpSummaryRow, ABimAddsTheCountedAlleleThenTheOther) {
  const SnpSummaryColumns columns{kBim, kEffects, kPercent, nullptr};
  std::string line;
  // Index 1 is the second locus, whose two-letter allele CA must be kept whole.
  append_snp_summary_row(line, columns, 1);
  EXPECT_EQ(fields(line), (std::vector<std::string>{"X", "38012345", "BovineHD0600010585", "T", "CA", "3",
                                                    "66.66666666666667", "0", "0"}));
  // A locus whose line named no alleles, in a map whose first line did.
  std::vector<MapLocus> mixed = kBim;
  // Only the second locus loses its alleles. The first still has them, so the allele columns exist
  // and this row must fill them with NA; otherwise its effects would slide under the allele
  // headings.
  mixed[1].allele1.clear();
  mixed[1].allele2.clear();
  line.clear();
  append_snp_summary_row(line, {mixed, kEffects, kPercent, nullptr}, 1);
  EXPECT_EQ(fields(line)[3], "NA");
  EXPECT_EQ(fields(line)[4], "NA");
}

TEST(WriteSnpSummaryFile, HeaderThenARowPerLocus) {
  WorkingScratchDir scratch;
  // The members are given in order: map, effects, percentages, weights. The file can be read only
  // after publish_outputs has put it in place.
  write_snp_summary_file({kMap, kEffects, kPercent, &kWeights});
  publish_outputs();
  EXPECT_EQ(scratch.read("SNP-summary.tsv"),
            snp_summary_header(2, true, false) + "\n" +
                "1\t752566\trs1\t0.1\t0.3333333333333333\t0.75\t-2.5e-07\t100\t1.5\n"
                "X\t38012345\tBovineHD0600010585\t3\t66.66666666666667\t1.25\t0\t0\t0.5\n");
}

TEST(WriteSnpSummaryFile, FromABimEveryRowHasItsAlleles) {
  WorkingScratchDir scratch;
  write_snp_summary_file({kBim, kEffects, kPercent, nullptr});
  publish_outputs();
  // The header is spelled out here instead of being taken from snp_summary_header, so the file is
  // checked independently of that function.
  EXPECT_EQ(scratch.read("SNP-summary.tsv"),
            "chromosome\tbase_pair_location\tvariant_id\teffect_allele\tother_allele\tbeta_trait1\t"
            "variance_percent_trait1\tbeta_trait2\tvariance_percent_trait2\n"
            "1\t752566\trs1\tG\tA\t0.1\t0.3333333333333333\t-2.5e-07\t100\n"
            "X\t38012345\tBovineHD0600010585\tT\tCA\t3\t66.66666666666667\t0\t0\n");
}

TEST(WriteSnpSummaryFile, ColumnsOfOtherLengthsAreRefused) {
  WorkingScratchDir scratch;
  // One map locus against two rows of effects and percentages: the mismatch must throw, as a row
  // could not be matched to its locus.
  const std::vector<MapLocus> one = {kMap[0]};
  EXPECT_THROW(write_snp_summary_file({one, kEffects, kPercent, nullptr}), std::invalid_argument);
  EXPECT_FALSE(scratch.exists("SNP-summary.tsv"));
}

}  // namespace
}  // namespace mbs
