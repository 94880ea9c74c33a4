/*
 * Checks the text of SNP-regions.txt in three steps: one row, the heading that describes the
 * windows and the merging rule, and the whole file after publish_outputs. Loci and traits count
 * from 0 in a CandidateRegion and from 1 in the text.
 */
#include "outputs/snp_regions_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/pending_outputs.h"
#include "support/phase_run.h"

namespace mbs {
namespace {

using testing::WorkingScratchDir;

// Three loci on chromosome 6 and one on 7, so that rows can differ in chromosome as well as
// position.
const std::vector<MapLocus> kMap = {{"6", "a", 0.0, 1000}, {"6", "b", 0.0, 2500}, {"6", "lead", 0.0, 4000},
                                    {"7", "d", 0.0, 90}};

VarianceWindows windows_of(std::int64_t width, std::int64_t span_bp, bool adjacent) {
  VarianceWindows w;
  w.width = width;
  w.span_bp = span_bp;
  w.adjacent = adjacent;
  w.by_chromosome = true;
  return w;
}

TEST(SnpRegionsRow, FieldsWithAndWithoutAMap) {
  // Trait 1, loci 0 to 2 and lead locus 2 print as 2, 1 to 3 and 3. The region number is passed
  // separately, and 12.3456789 is cut to six significant digits. Without a map the locus numbers
  // stay, but chromosome, positions and lead variant become NA.
  const CandidateRegion region{1, 0, 2, 2, 12.3456789};
  EXPECT_EQ(snp_regions_row(region, 3, kMap), "2\t3\t6\t1000\t4000\t1\t3\t3\tlead\t12.3457");
  EXPECT_EQ(snp_regions_row(region, 3, {}), "2\t3\tNA\tNA\tNA\t1\t3\t3\tNA\t12.3457");
}

TEST(SnpRegionsHeading, NamesTheWindowsThresholdAndGapInTheirUnit) {
  // A span above 0 puts the heading in base pairs, and the width of 20 goes unmentioned. The gap
  // of -1 prints as the span itself, 1000000 bp.
  const std::string bp = snp_regions_heading(windows_of(20, 1000000, true), RegionRule{0.5, -1});
  EXPECT_TRUE(bp.starts_with("# candidate regions per trait: the windows (adjacent windows of 1000000 bp from each "
                             "chromosome's first locus, each locus in one) reaching 0.5 % of the trait's variance, "
                             "merged where they overlap or lie within 1000000 bp of each other on one chromosome;"))
      << bp;
  // With a span of 0 both the window and the gap are told in loci, and the gap of 7 is printed as
  // given.
  const std::string loci = snp_regions_heading(windows_of(20, 0, false), RegionRule{1.0, 7});
  EXPECT_NE(loci.find("(windows of 20 adjacent loci, one per start locus, cut where a chromosome ends) reaching 1 % "
                      "of the trait's variance, merged where they overlap or lie within 7 loci of each other"),
            std::string::npos)
      << loci;
}

TEST(WriteSnpRegionsFile, RegionsNumberedWithinEachTrait) {
  WorkingScratchDir scratch;
  // Two regions for the first trait and one for the second: the region number must restart at 1
  // when the trait changes.
  const std::vector<CandidateRegion> regions = {
      {0, 0, 1, 1, 40.0}, {0, 3, 3, 3, 5.0}, {1, 2, 2, 2, 100.0}};
  const VarianceWindows windows = windows_of(1, 0, true);
  write_snp_regions_file(regions, kMap, windows, RegionRule{});
  publish_outputs();
  EXPECT_EQ(scratch.read("SNP-regions.txt"),
            snp_regions_heading(windows, RegionRule{}) + "\n" +
                "trait\tregion\tchromosome\tfirst_base_pair_location\tlast_base_pair_location\tfirst_locus\t"
                "last_locus\tlead_locus\tlead_variant_id\tvariance_percent\n"
                "1\t1\t6\t1000\t2500\t1\t2\t2\tb\t40\n"
                "1\t2\t7\t90\t90\t4\t4\t4\td\t5\n"
                "2\t1\t6\t4000\t4000\t3\t3\t3\tlead\t100\n");
}

TEST(WriteSnpRegionsFile, NoRegionsLeavesTheHeadingsAlone) {
  WorkingScratchDir scratch;
  write_snp_regions_file({}, {}, windows_of(20, 0, false), RegionRule{});
  publish_outputs();
  const std::string text = scratch.read("SNP-regions.txt");
  // The two line ends belong to the heading and the column names.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
  EXPECT_TRUE(text.ends_with("\tvariance_percent\n")) << text;
}

}  // namespace
}  // namespace mbs
