/*
 * Checks that chromosome_starts gives the index of the first locus of every run of equal
 * chromosome codes, in map order.
 */
#include "core/genome_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mbs {
namespace {

std::vector<std::int64_t> starts_of(const std::vector<std::string>& chromosomes) {
  std::vector<MapLocus> map;
  // Just the code differs between loci, so a start can come only from a change of code: 1, 1, 2
  // changes at index 2 and gives {0, 2}.
  for (const auto& c : chromosomes) map.push_back({c, "snp", 0.0, 0});
  return chromosome_starts(map);
}

TEST(ChromosomeStarts, OneStartPerRunOfACode) {
  struct Case {
    const char* title;
    std::vector<std::string> chromosomes;
    std::vector<std::int64_t> expected;
  } cases[] = {
      {"no loci", {}, {}},
      {"one chromosome", {"1", "1", "1"}, {0}},
      {"two chromosomes", {"1", "1", "2"}, {0, 2}},
      {"single-locus chromosomes", {"1", "2", "3"}, {0, 1, 2}},
      {"a code that comes back starts a new run", {"1", "2", "1"}, {0, 1, 2}},
      {"codes compare as text", {"1", "01", "chr1"}, {0, 1, 2}},
  };
  for (const Case& c : cases) EXPECT_EQ(starts_of(c.chromosomes), c.expected) << c.title;
}

}  // namespace
}  // namespace mbs
