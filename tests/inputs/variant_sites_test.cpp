/*
 * Checks how a variant's counted allele is chosen, how positions that go back are noticed, and how
 * animal IDs are parsed. count_other_allele answers false for the site's first allele and true for
 * its second, and throws a RunStop when site and map disagree. The helper turns all three outcomes
 * into one string, so one table can hold them. The position watch is filled as a side effect of
 * the same calls, so its cases feed their sites in file order.
 */
#include "inputs/variant_sites.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/run_stop.h"

namespace mbs {
namespace {

// The counted allele of one variant against a one-locus map: "first", "second", or the
// stop's first line.
std::string counted(const VariantSite& site, const MapLocus& locus) {
  const std::vector<MapLocus> map{locus};
  try {
    return count_other_allele(site, 0, LocusMap{map, "eval.bim"}, "g.bed") ? "second" : "first";
  } catch (const RunStop& stop) {
    // Only the first line of the stop is kept, which is why the expected texts below break off in
    // mid-sentence.
    return stop.lines().front();
  }
}

TEST(CountOtherAllele, LettersMatchedChromosomeAndPositionChecked) {
  // The sites are named "v" and this locus "m1", so the matching cases also show that a differing
  // name does not stop the run.
  const MapLocus c_first{"1", "m1", 0.0, 100, "C", "A"};
  const MapLocus no_alleles{"1", "m1", 0.0, 100, "", ""};
  struct Case {
    const char* title;
    VariantSite site;
    MapLocus locus;
    std::string want;
  };
  const Case cases[] = {
      {"the file's first allele", {"1", "v", 100, "C", "A"}, c_first, "first"},
      {"the file's second allele", {"1", "v", 100, "A", "C"}, c_first, "second"},
      {"chr1 and 1 are one chromosome", {"chr1", "v", 100, "A", "C"}, c_first, "second"},
      {"a .map names no alleles", {"1", "v", 100, "A", "C"}, no_alleles, "first"},
      {"absent first allele (.) of a monomorphic locus", {"1", "v", 100, ".", "A"}, c_first, "first"},
      {"absent second allele (0)", {"1", "v", 100, "A", "0"}, c_first, "second"},
      {"neither allele", {"1", "v", 100, "G", "T"}, c_first,
       " The map file eval.bim counts allele C at locus 1 (m1),"},
      {"another position", {"1", "v", 101, "C", "A"}, c_first,
       " The variant v (locus 1, chromosome 1, position 101) of g.bed is not where"},
      {"another chromosome", {"2", "v", 100, "C", "A"}, c_first,
       " The variant v (locus 1, chromosome 2, position 100) of g.bed is not where"},
  };
  for (const Case& c : cases) EXPECT_EQ(counted(c.site, c.locus), c.want) << c.title;
  // With no map every variant counts its first allele, wherever it lies.
  const std::vector<MapLocus> none;
  EXPECT_FALSE(count_other_allele({"9", "v", 5, "G", "T"}, 0, LocusMap{none, ""}, "g.bed"));
}

// Without a map the variants go to the position watch, which names the first place where
// they go back within one chromosome; with a map they are checked against it instead.
TEST(PositionOrder, FirstPlaceGoingBackWithinAChromosome) {
  struct Case {
    const char* title;
    std::vector<VariantSite> sites;
    std::string want;
  };
  const Case cases[] = {
      {"in order", {{"1", "a", 5, "C", "A"}, {"1", "b", 5, "C", "A"}, {"1", "c", 9, "C", "A"}}, ""},
      {"a new chromosome starts low", {{"1", "a", 500, "C", "A"}, {"2", "b", 3, "C", "A"}}, ""},
      {"back on one chromosome",
       {{"1", "a", 5, "C", "A"}, {"1", "b", 9, "C", "A"}, {"1", "c", 7, "C", "A"}, {"1", "d", 2, "C", "A"}},
       "variant c (locus 3, chromosome 1, position 7) of g.vcf follows position 9 (b)"},
      {"a chromosome coming back is not compared with its earlier run",
       {{"1", "a", 500, "C", "A"}, {"2", "b", 3, "C", "A"}, {"1", "c", 7, "C", "A"}}, ""},
  };
  const std::vector<MapLocus> none;
  for (const Case& c : cases) {
    // A new watch for each case, since it remembers what it found; within a case all sites must
    // pass through the same one.
    PositionOrder order;
    for (std::size_t i = 0; i < c.sites.size(); ++i)
      EXPECT_FALSE(count_other_allele(c.sites[i], static_cast<std::int64_t>(i), LocusMap{none, "", &order}, "g.vcf"));
    // In the third case the positions run 5, 9, 7, 2: the text names 7 after 9, and the later 2
    // does not replace it.
    EXPECT_EQ(order.first_backwards, c.want) << c.title;
  }
  // With a map the map's positions decide, and the watch sees nothing.
  const std::vector<MapLocus> map{{"1", "m1", 0.0, 9, "C", "A"}, {"1", "m2", 0.0, 7, "C", "A"}};
  // Positions 9 and 7 go back on chromosome 1, which would be reported if the map were empty.
  PositionOrder order;
  count_other_allele({"1", "m1", 9, "C", "A"}, 0, LocusMap{map, "eval.bim", &order}, "g.vcf");
  count_other_allele({"1", "m2", 7, "C", "A"}, 1, LocusMap{map, "eval.bim", &order}, "g.vcf");
  EXPECT_FALSE(order.found());
}

TEST(ParseAnimalId, IntegersWithin32Bits) {
  struct Case {
    const char* text;
    bool ok;
    std::int32_t id;
  };
  // 2147483647 is the largest 32-bit integer, so the next number up must be refused rather than
  // wrapped.
  const Case cases[] = {{"17", true, 17},          {"+17", true, 17},   {"-5", true, -5},
                        {"2147483647", true, 2147483647}, {"2147483648", false, 0}, {"1.0", false, 0},
                        {"", false, 0},            {"+", false, 0},     {"12a", false, 0}};
  for (const Case& c : cases) {
    std::int32_t id = 0;
    EXPECT_EQ(parse_animal_id(c.text, id), c.ok) << c.text;
    // The ID is compared only after a success; what a refused text leaves in it is not fixed here.
    if (c.ok) {
      EXPECT_EQ(id, c.id) << c.text;
    }
  }
}

}  // namespace
}  // namespace mbs
