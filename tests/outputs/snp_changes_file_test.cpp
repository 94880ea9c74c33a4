/*
 * Builds one EffectChanges by hand, compares the text that snp_changes_text makes of it, and
 * checks that write_snp_changes_file yields the same text once publish_outputs has run. The first
 * trait has all its figures set, while the second has NaN statistics, which must print as NA.
 */
#include "outputs/snp_changes_file.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "core/pending_outputs.h"
#include "support/phase_run.h"

namespace mbs {
namespace {

TEST(SnpChangesText, TablesAfterTheirHeadings) {
  EffectChanges changes;
  // Loci count from 0 here and from 1 in the text: 3 prints as locus 4, variant d, while 9 prints
  // as 10, beyond the four loci of the map, so its variant is NA.
  changes.only_now = {3};
  changes.only_before = {9};
  TraitChanges trait;
  trait.n_compared = 4;
  trait.correlation = 0.5;
  trait.slope = 2.0;
  trait.intercept_change = -0.125;
  trait.moved = {{1, 1, 2, 10.0, 12.5}};
  trait.n_changed = 1;
  trait.changed = {{2, 0.25, -0.5}};
  trait.young_correlation = 0.75;
  changes.traits.push_back(trait);
  TraitChanges flat;
  // With no moved windows and no changed loci, this trait gets a row in the first table alone.
  flat.n_compared = 4;
  flat.correlation = flat.slope = flat.young_correlation = std::numeric_limits<double>::quiet_NaN();
  changes.young_animals = 3;
  changes.traits.push_back(flat);
  const std::vector<MapLocus> map = {{"1", "a", 0, 1}, {"1", "b", 0, 2}, {"1", "c", 0, 3}, {"2", "d", 0, 4}};
  const std::string text = snp_changes_text(changes, "old/SNP-effects.txt", map);
  const std::string heading = "# this evaluation beside the earlier one of old/SNP-effects.txt, loci matched by number;";
  ASSERT_TRUE(text.starts_with(heading)) << text;
  EXPECT_EQ(text.substr(text.find('\n') + 1),
            "trait\tloci_compared\tcorrelation\tslope\tintercept_change\tloci_changed\tgebv_correlation\n"
            "1\t4\t0.500000\t2.000000\t-0.12500000\t1\t0.750000\n"
            "2\t4\tNA\tNA\t0.00000000\t0\tNA\n"
            "# loci in one evaluation only: 1 in this one, 1 in the earlier one\n"
            "evaluation\tlocus\tvariant_id\n"
            "this\t4\td\n"
            "earlier\t10\tNA\n"
            "# per trait the windows whose share of the trait's variance moved most (at most 10, percent)\n"
            "trait\tfirst_locus\tlast_locus\tfirst_variant_id\tpercent_earlier\tpercent_now\n"
            "1\t2\t3\tb\t10\t12.5\n"
            "# per trait the loci whose effect changed most (at most 100)\n"
            "trait\tlocus\tvariant_id\teffect_earlier\teffect_now\n"
            "1\t3\tc\t0.25000000\t-0.50000000\n");
  // A count of -1 turns gebv_correlation into NA even though the trait still holds 0.75.
  EffectChanges no_genotypes = changes;
  no_genotypes.young_animals = -1;
  EXPECT_NE(snp_changes_text(no_genotypes, "x", map).find("\n1\t4\t0.500000\t2.000000\t-0.12500000\t1\tNA\n"),
            std::string::npos);
  testing::WorkingScratchDir dir;
  write_snp_changes_file(changes, "old/SNP-effects.txt", map);
  // The written file stays pending, so its name appears only after publish_outputs.
  EXPECT_FALSE(dir.exists("SNP-changes.txt"));
  publish_outputs();
  EXPECT_EQ(dir.read("SNP-changes.txt"), text);
}

}  // namespace
}  // namespace mbs
