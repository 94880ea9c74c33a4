/*
 * Checks how loci are found whose genotypes in the file seem to count the other allele than the
 * statistics do. flipped_suspect judges one locus by its mean in the file, against the statistics
 * mean m and the flipped mean 2 - m. beyond_chance judges whether the suspects are too many for
 * the number of loci checked, under one of two rules. check_counted_alleles is tested for both
 * together, over a whole table of loci: which were checked, which are suspects, and the verdict.
 * Many cases sit close to a limit, so a changed margin, share or least count makes one fail.
 */
#include "compute/allele_check.h"

#include <gtest/gtest.h>

#include <cmath>

namespace mbs {
namespace {

TEST(FlippedSuspect, NearerTheFlippedMeanByMarginAndStandardErrors) {
  struct Case {
    const char* title;
    double file_mean;
    std::int64_t n;
    double mean, sd, margin;
    bool suspect;
  };
  // What counts is the distance from the file mean to the statistics mean, less that to the
  // flipped mean. It must exceed both the margin and four standard errors, 4 * sd / sqrt(n). For
  // 0.79 and 1.21 it is 0.42: above 0.4 and above 4 * 0.7 / sqrt(200) = 0.198, but not above 4 *
  // 0.7 / sqrt(40) = 0.443. Without animals there is no suspect, even at the flipped mean.
  const Case cases[] = {
      {"the statistics mean itself", 0.4, 1000, 0.4, 0.6, 0.4, false},
      {"exactly the flipped mean", 1.6, 1000, 0.4, 0.6, 0.4, true},
      {"flipped, few animals, yet far", 1.9, 5, 0.1, 0.3, 0.4, true},
      {"flipped, but a mean near 1 cannot tell", 1.05, 10000, 0.95, 0.7, 0.2, false},
      {"nearer the flipped mean by 0.16 only, many animals", 1.08, 100000, 0.8, 0.7, 0.2, false},
      {"nearer by 0.3 but within four standard errors", 1.3, 5, 0.85, 0.7, 0.2, false},
      {"nearer by 0.3, many animals: a suspect by the margin of 0.2", 1.3, 10000, 0.85, 0.7, 0.2, true},
      {"nearer by 0.3, many animals: drift, by the margin of 0.4", 1.3, 10000, 0.85, 0.7, 0.4, false},
      {"nearer by 0.42 (means 0.79 and 1.21), many animals", 1.21, 10000, 0.79, 0.7, 0.4, true},
      {"nearer by 0.42, 200 animals: four standard errors are 0.198", 1.21, 200, 0.79, 0.7, 0.4, true},
      {"nearer by 0.42, 40 animals: four standard errors are 0.443", 1.21, 40, 0.79, 0.7, 0.4, false},
      {"a mean above 1 flipped below it", 0.3, 1000, 1.7, 0.5, 0.4, true},
      {"no animal with a genotype", 2.0, 0, 0.0, 0.0, 0.4, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(flipped_suspect(c.file_mean, c.n, c.mean, c.sd, c.margin), c.suspect) << c.title;
  }
}

TEST(BeyondChance, AboveTheShareAndAtTheLeastCount) {
  struct Case {
    const char* title;
    std::int64_t suspects, checked;
    const AlleleCheckRule& rule;
    bool stops;
  };
  // The file rule stops from 4 suspects on if their share is above 0.3 %, the mapped rule from 3
  // on if it is above 2 %. Both conditions must hold: 15 of 5,000 is exactly 0.3 % and goes on, 16
  // is 0.32 % and stops, while 2 of 10 is 20 % but too few.
  const Case cases[] = {
      {"none", 0, 1000, kFileAllelesRule, false},
      {"three of 1,000: chance can give three", 3, 1000, kFileAllelesRule, false},
      {"four of 1,000", 4, 1000, kFileAllelesRule, true},
      {"four of 200: the least count, whatever the share", 4, 200, kFileAllelesRule, true},
      {"3 of 200 (1.5 %): below the least count", 3, 200, kFileAllelesRule, false},
      {"15 of 5,000 (0.3 %, not above)", 15, 5000, kFileAllelesRule, false},
      {"16 of 5,000", 16, 5000, kFileAllelesRule, true},
      {"87 of 5,000 (1.7 % of the loci flipped)", 87, 5000, kFileAllelesRule, true},
      {"300 of 100,000: a big panel's share of chance", 300, 100000, kFileAllelesRule, false},
      {"301 of 100,000", 301, 100000, kFileAllelesRule, true},
      {"with a .bim: 87 of 5,000 as before", 87, 5000, kMappedAllelesRule, false},
      {"with a .bim: two of 100 (2 %, not above)", 2, 100, kMappedAllelesRule, false},
      {"with a .bim: three of 100", 3, 100, kMappedAllelesRule, true},
      {"with a .bim: two of ten, too few loci to tell", 2, 10, kMappedAllelesRule, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(beyond_chance(c.suspects, c.checked, c.rule), c.stops) << c.title;
  }
}

LocusTable table_of(std::int64_t n_snps, double mean, std::int64_t listed) {
  LocusTable loci;
  loci.mean = Array1<double>(n_snps);
  loci.sd = Array1<double>(n_snps);
  loci.stat_loci = Array1<std::int32_t>(n_snps);
  for (std::int64_t s = 0; s < n_snps; ++s) {
    loci.mean[s] = mean;
    loci.sd[s] = 0.5;
    // The numbers are 1-based, which leaves 0 free for an unlisted locus. With 100 loci and 90
    // listed, indexes 90 to 99 get 0, so the flips at 95 to 98 go unchecked.
    loci.stat_loci[s] = s < listed ? static_cast<std::int32_t>(s + 1) : 0;
  }
  return loci;
}

// observations with the given 0-based loci at the flipped mean (2 - 0.2), those in `drifted`
// at 1.15 (nearer the flipped mean by 0.3 only), the others at 0.2.
std::vector<LocusObservations> with_flipped(std::int64_t n_snps, std::initializer_list<std::int64_t> flipped,
                                            std::initializer_list<std::int64_t> drifted = {}) {
  std::vector<LocusObservations> seen(static_cast<std::size_t>(n_snps), LocusObservations{0.2 * 100, 100});
  for (std::int64_t s : flipped) seen[static_cast<std::size_t>(s)] = {1.8 * 100, 100};
  // Set last, so a locus in both lists ends up drifted. At 1.15 it is 0.95 from 0.2 and 0.65 from
  // 1.8; the difference of 0.3 is above four standard errors, 4 * 0.5 / sqrt(100) = 0.2, so the
  // margin decides.
  for (std::int64_t s : drifted) seen[static_cast<std::size_t>(s)] = {1.15 * 100, 100};
  return seen;
}

TEST(CheckCountedAlleles, ListsEverySuspectAndStopsByTheRule) {
  struct Case {
    const char* title;
    std::int64_t n_snps, listed;
    std::vector<LocusObservations> seen;
    const AlleleCheckRule& rule;
    std::int64_t checked;
    std::vector<std::int64_t> suspects;
    bool flipped;
  };
  // Suspects are listed even when the verdict is false, as with three of 1,000.
  const Case cases[] = {
      {"none flipped", 1000, 1000, with_flipped(1000, {}), kFileAllelesRule, 1000, {}, false},
      {"three of 1,000", 1000, 1000, with_flipped(1000, {5, 9, 500}), kFileAllelesRule, 1000, {5, 9, 500}, false},
      {"four of 1,000", 1000, 1000, with_flipped(1000, {5, 9, 500, 999}), kFileAllelesRule, 1000, {5, 9, 500, 999},
       true},
      {"seven listed, all of them", 1000, 1000, with_flipped(1000, {1, 2, 3, 4, 5, 6, 700}), kFileAllelesRule, 1000,
       {1, 2, 3, 4, 5, 6, 700}, true},
      {"drift within the margin of 0.4 is no suspect", 1000, 1000, with_flipped(1000, {}, {3, 4, 5, 6}),
       kFileAllelesRule, 1000, {}, false},
      {"with a .bim, the margin of 0.2 makes it one", 1000, 1000, with_flipped(1000, {}, {3, 4, 5, 6}),
       kMappedAllelesRule, 1000, {3, 4, 5, 6}, false},
      {"with a .bim, three of 100", 100, 100, with_flipped(100, {5, 9, 50}), kMappedAllelesRule, 100, {5, 9, 50},
       true},
      {"unlisted loci are not checked", 100, 90, with_flipped(100, {95, 96, 97, 98}), kFileAllelesRule, 90, {},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    const AlleleCheck check = check_counted_alleles(c.seen, table_of(c.n_snps, 0.2, c.listed), c.rule);
    EXPECT_EQ(check.checked, c.checked);
    std::vector<std::int64_t> loci;
    for (const SuspectLocus& s : check.suspects) {
      loci.push_back(s.locus);
      EXPECT_DOUBLE_EQ(s.file_mean, c.seen[static_cast<std::size_t>(s.locus)].sum / 100);
    }
    // The order counts too: suspects are expected by ascending 0-based locus.
    EXPECT_EQ(loci, c.suspects);
    EXPECT_EQ(check.flipped, c.flipped);
  }
}

}  // namespace
}  // namespace mbs
