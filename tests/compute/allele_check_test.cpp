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
    double mean, sd;
    bool suspect;
  };
  const Case cases[] = {
      {"the statistics mean itself", 0.4, 1000, 0.4, 0.6, false},
      {"exactly the flipped mean", 1.6, 1000, 0.4, 0.6, true},
      {"flipped, few animals, yet far", 1.9, 5, 0.1, 0.3, true},
      {"flipped, but a mean near 1 cannot tell", 1.05, 10000, 0.95, 0.7, false},
      {"nearer the flipped mean by 0.16 only, many animals", 1.08, 100000, 0.8, 0.7, false},
      {"nearer by 0.3 but within four standard errors", 1.3, 5, 0.85, 0.7, false},
      {"nearer by 0.3, many animals", 1.3, 10000, 0.85, 0.7, true},
      {"no animal with a genotype", 2.0, 0, 0.0, 0.0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(flipped_suspect(c.file_mean, c.n, c.mean, c.sd), c.suspect) << c.title;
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
    loci.stat_loci[s] = s < listed ? static_cast<std::int32_t>(s + 1) : 0;
  }
  return loci;
}

// observations with the given 0-based loci at the flipped mean (2 - 0.2), the others at 0.2.
std::vector<LocusObservations> with_flipped(std::int64_t n_snps, std::initializer_list<std::int64_t> flipped) {
  std::vector<LocusObservations> seen(static_cast<std::size_t>(n_snps), LocusObservations{0.2 * 100, 100});
  for (std::int64_t s : flipped) seen[static_cast<std::size_t>(s)] = {1.8 * 100, 100};
  return seen;
}

TEST(CheckCountedAlleles, StopsAboveTwoPercentAndThreeLoci) {
  struct Case {
    const char* title;
    std::int64_t n_snps, listed;
    std::vector<LocusObservations> seen;
    std::int64_t checked, suspects;
    std::vector<std::int64_t> first;
    bool flipped;
  };
  const Case cases[] = {
      {"none flipped", 100, 100, with_flipped(100, {}), 100, 0, {}, false},
      {"two of 100 (2 %, not above)", 100, 100, with_flipped(100, {5, 9}), 100, 2, {5, 9}, false},
      {"three of 100", 100, 100, with_flipped(100, {5, 9, 50}), 100, 3, {5, 9, 50}, true},
      {"two of ten: too few loci to tell", 10, 10, with_flipped(10, {0, 1}), 10, 2, {0, 1}, false},
      {"six named, five shown", 100, 100, with_flipped(100, {1, 2, 3, 4, 5, 6}), 100, 6, {1, 2, 3, 4, 5}, true},
      {"unlisted loci are not checked", 100, 90, with_flipped(100, {95, 96, 97, 98}), 90, 0, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    const AlleleCheck check = check_counted_alleles(c.seen, table_of(c.n_snps, 0.2, c.listed));
    EXPECT_EQ(check.checked, c.checked);
    EXPECT_EQ(check.suspects, c.suspects);
    EXPECT_EQ(check.first_suspects, c.first);
    EXPECT_EQ(check.flipped, c.flipped);
  }
}

}  // namespace
}  // namespace mbs
