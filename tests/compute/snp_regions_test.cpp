// Candidate regions: windows that reach the threshold, merged across a gap and not beyond
// it, never across a chromosome, with the share and the lead of their own loci.
#include "compute/snp_regions.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace mbs {
namespace {

// Loci whose variances are given per trait (as percents when they sum to 100).
LocusVariance loci_of(const std::vector<std::vector<double>>& per_trait) {
  const auto n = static_cast<std::int64_t>(per_trait[0].size());
  const auto n_traits = static_cast<std::int64_t>(per_trait.size());
  LocusVariance v{Array2<double>(n, n_traits), Array2<double>(n, n_traits), std::vector<double>(per_trait.size())};
  for (std::int64_t t = 0; t < n_traits; ++t) {
    double total = 0.0;
    for (std::int64_t i = 0; i < n; ++i) total += v.variance.at(i, t) = per_trait[t][static_cast<std::size_t>(i)];
    v.total[static_cast<std::size_t>(t)] = total;
    for (std::int64_t i = 0; i < n; ++i) v.percent.at(i, t) = 100.0 * v.variance.at(i, t) / total;
  }
  return v;
}

MapLocus at(const char* chromosome, std::int64_t position, const char* name = "") {
  return MapLocus{chromosome, name, 0.0, position};
}

struct Span {
  std::int64_t first, last, lead;
  double percent;
};

void expect_regions(const std::vector<CandidateRegion>& got, const std::vector<Span>& want, std::int64_t trait,
                    const std::string& title) {
  std::vector<CandidateRegion> of_trait;
  for (const CandidateRegion& r : got)
    if (r.trait == trait) of_trait.push_back(r);
  ASSERT_EQ(of_trait.size(), want.size()) << title;
  for (std::size_t k = 0; k < want.size(); ++k) {
    EXPECT_EQ(of_trait[k].first, want[k].first) << title << ", region " << k + 1;
    EXPECT_EQ(of_trait[k].last, want[k].last) << title << ", region " << k + 1;
    EXPECT_EQ(of_trait[k].lead, want[k].lead) << title << ", region " << k + 1;
    EXPECT_NEAR(of_trait[k].percent, want[k].percent, 1e-12) << title << ", region " << k + 1;
  }
}

// Twelve loci, each its own window (adjacent windows of one locus): loci 2, 5, 9 and 12
// (1-based) reach 1 %; two loci lie between 2 and 5, three between 5 and 9, two between 9
// and 12.
const std::vector<double> kTwelve = {0.5, 20, 0, 0, 10, 0, 0, 0, 30, 0.2, 0, 39.3};

TEST(CandidateRegions, MergedAcrossTheGapAndNotBeyondIt) {
  const LocusVariance v = loci_of({kTwelve});
  const VarianceWindows windows = variance_windows(v, WindowShape{1, 0, true}, {});
  struct Case {
    const char* title;
    std::int64_t gap;
    std::vector<Span> want;  // 0-based loci
  } cases[] = {
      {"gap 2: across two loci, not three", 2, {{1, 4, 1, 30.0}, {8, 11, 11, 69.5}}},
      {"gap 3: all of them", 3, {{1, 11, 11, 99.5}}},
      {"gap 1: none merged", 1, {{1, 1, 1, 20.0}, {4, 4, 4, 10.0}, {8, 8, 8, 30.0}, {11, 11, 11, 39.3}}},
      {"gap 0: none merged", 0, {{1, 1, 1, 20.0}, {4, 4, 4, 10.0}, {8, 8, 8, 30.0}, {11, 11, 11, 39.3}}},
      {"default: one window, a locus here", -1,
       {{1, 1, 1, 20.0}, {4, 4, 4, 10.0}, {8, 8, 8, 30.0}, {11, 11, 11, 39.3}}},
  };
  for (const Case& c : cases) expect_regions(candidate_regions(v, windows, RegionRule{1.0, c.gap}, {}), c.want, 0, c.title);
}

TEST(CandidateRegions, TheThresholdIsReachedOrNot) {
  const LocusVariance v = loci_of({kTwelve});
  const VarianceWindows windows = variance_windows(v, WindowShape{1, 0, true}, {});
  // 20 % is reached by locus 2 itself; 20.0001 % is not.
  expect_regions(candidate_regions(v, windows, RegionRule{20.0, 0}, {}), {{1, 1, 1, 20.0}, {8, 8, 8, 30.0}, {11, 11, 11, 39.3}},
                 0, "20 %");
  expect_regions(candidate_regions(v, windows, RegionRule{30.0001, 0}, {}), {{11, 11, 11, 39.3}}, 0, "30.0001 %");
  expect_regions(candidate_regions(v, windows, RegionRule{40.0, 0}, {}), {}, 0, "40 %");
}

TEST(CandidateRegions, NeverAcrossAChromosome) {
  const LocusVariance v = loci_of({kTwelve});
  std::vector<MapLocus> map;
  for (int i = 0; i < 12; ++i) map.push_back(at(i < 6 ? "1" : "2", 1000 * i));
  const VarianceWindows windows = variance_windows(v, WindowShape{1, 0, true}, map);
  expect_regions(candidate_regions(v, windows, RegionRule{1.0, 100}, map), {{1, 4, 1, 30.0}, {8, 11, 11, 69.5}}, 0,
                 "two chromosomes, gap of 100 loci");
}

TEST(CandidateRegions, OverlappingMovingWindowsMergeAndTheShareCountsEachLocusOnce) {
  // Moving windows of 3 loci: the windows starting at loci 3, 4 and 5 (1-based) all hold
  // locus 5 and reach 10 %; the share is that of loci 3 to 7, not the sum of the windows.
  // Those holding locus 12 start two loci after locus 7: apart with gap 1, merged with 2.
  const LocusVariance v = loci_of({{0, 0, 0, 0, 60, 0, 0, 0, 0, 0, 0, 40}});
  const VarianceWindows windows = variance_windows(v, WindowShape{3, 0, false}, {});
  expect_regions(candidate_regions(v, windows, RegionRule{10.0, 1}, {}), {{2, 6, 4, 60.0}, {9, 11, 11, 40.0}}, 0,
                 "moving windows of 3, gap 1");
  expect_regions(candidate_regions(v, windows, RegionRule{10.0, 2}, {}), {{2, 11, 4, 100.0}}, 0,
                 "moving windows of 3, gap 2");
}

TEST(CandidateRegions, BasePairWindowsMergeWithinAGapInBasePairs) {
  // One chromosome; adjacent 50 bp windows hold one locus each. Loci 1, 3, 4 and 6 carry
  // 25 % each; from locus 1 to 3 is 250 bp, 3 to 4 is 750 bp, 4 to 6 is 4000 bp.
  const LocusVariance v = loci_of({{10, 0, 10, 10, 0, 10}});
  const std::vector<MapLocus> map = {at("7", 0),    at("7", 100),  at("7", 250),
                                     at("7", 1000), at("7", 1200), at("7", 5000)};
  const VarianceWindows windows = variance_windows(v, WindowShape{20, 50, true}, map);
  ASSERT_EQ(windows.first.size(), 6u);
  struct Case {
    const char* title;
    std::int64_t gap;
    std::vector<Span> want;
  } cases[] = {
      {"gap 750 bp: 250 and 750 merged, 4000 not", 750, {{0, 3, 0, 75.0}, {5, 5, 5, 25.0}}},
      {"gap 749 bp: 750 not merged", 749, {{0, 2, 0, 50.0}, {3, 3, 3, 25.0}, {5, 5, 5, 25.0}}},
      {"default, one window of 50 bp: none merged", -1,
       {{0, 0, 0, 25.0}, {2, 2, 2, 25.0}, {3, 3, 3, 25.0}, {5, 5, 5, 25.0}}},
      {"gap 4000 bp: all one region", 4000, {{0, 5, 0, 100.0}}},
  };
  for (const Case& c : cases) expect_regions(candidate_regions(v, windows, RegionRule{1.0, c.gap}, map), c.want, 0, c.title);
}

TEST(CandidateRegions, TraitsInOrderEachWithItsOwnRegionsAndLead) {
  // Trait 2's lead is the first of two equal loci.
  const LocusVariance v = loci_of({{50, 0, 0, 50}, {0, 40, 40, 20}});
  const VarianceWindows windows = variance_windows(v, WindowShape{1, 0, true}, {});
  const std::vector<CandidateRegion> regions = candidate_regions(v, windows, RegionRule{15.0, 0}, {});
  ASSERT_EQ(regions.size(), 3u);
  EXPECT_EQ(regions[0].trait, 0);
  EXPECT_EQ(regions[1].trait, 0);
  EXPECT_EQ(regions[2].trait, 1);
  expect_regions(regions, {{0, 0, 0, 50.0}, {3, 3, 3, 50.0}}, 0, "trait 1");
  expect_regions(regions, {{1, 3, 1, 100.0}}, 1, "trait 2");
}

TEST(CandidateRegions, ATraitWithoutVarianceHasNoRegions) {
  LocusVariance zero{Array2<double>(3, 1), Array2<double>(3, 1), {0.0}};
  const VarianceWindows windows = variance_windows(zero, WindowShape{1, 0, true}, {});
  EXPECT_TRUE(candidate_regions(zero, windows, RegionRule{1.0, 0}, {}).empty());
}

TEST(CandidateRegions, RefusesWhatDoesNotMatch) {
  const LocusVariance v = loci_of({kTwelve});
  const VarianceWindows windows = variance_windows(v, WindowShape{1, 0, true}, {});
  EXPECT_THROW(candidate_regions(v, windows, RegionRule{0.0, 0}, {}), std::invalid_argument);
  const std::vector<MapLocus> short_map = {at("1", 1)};
  EXPECT_THROW(candidate_regions(v, windows, RegionRule{1.0, 0}, short_map), std::invalid_argument);
}

}  // namespace
}  // namespace mbs
