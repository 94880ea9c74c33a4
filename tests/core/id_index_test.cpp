#include "core/id_index.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <unordered_map>

namespace mbs {
namespace {

// The first place of an ID is kept, whatever comes after it; the IDs at the ends of the
// 32-bit range and 0 are IDs like any other.
TEST(IdIndex, KeepsTheFirstPlaceOfEveryId) {
  IdIndex index;
  const std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
  const std::int32_t highest = std::numeric_limits<std::int32_t>::max();
  EXPECT_EQ(index.insert(0, 1), std::nullopt);
  EXPECT_EQ(index.insert(lowest, 2), std::nullopt);
  EXPECT_EQ(index.insert(highest, 3), std::nullopt);
  EXPECT_EQ(index.insert(-1, 0), std::nullopt);
  EXPECT_EQ(index.insert(highest, 7), std::optional<std::int64_t>(3));
  EXPECT_EQ(index.insert(0, 9), std::optional<std::int64_t>(1));
  EXPECT_EQ(index.insert(-1, 4), std::optional<std::int64_t>(0));
  EXPECT_EQ(index.find(lowest), std::optional<std::int64_t>(2));
  EXPECT_EQ(index.find(1), std::nullopt);
  EXPECT_EQ(index.size(), 4);
}

// Against a hash map: 300,000 inserts of IDs drawn from a range that makes repeats
// common, or rare, from a table sized for none of them or for 1000 (a size that is no
// power of two), through every growth; then every ID found, and IDs outside the range
// not found.
TEST(IdIndex, AgreesWithAHashMapThroughEveryGrowth) {
  for (const std::int32_t range : {1000, 700'000, 2'000'000'000}) {
    SCOPED_TRACE(range);
    std::mt19937_64 random(range);
    std::uniform_int_distribution<std::int32_t> draw(-range, range);
    IdIndex index(range == 1000 ? 0 : 1000);
    std::unordered_map<std::int32_t, std::int64_t> oracle;
    for (std::int64_t where = 0; where < 300'000; ++where) {
      const std::int32_t id = draw(random);
      const auto [at, added] = oracle.emplace(id, where);
      const std::optional<std::int64_t> first = index.insert(id, where);
      ASSERT_EQ(first.has_value(), !added) << id;
      if (first) {
        ASSERT_EQ(*first, at->second) << id;
      }
    }
    EXPECT_EQ(index.size(), static_cast<std::int64_t>(oracle.size()));
    for (const auto& [id, where] : oracle) ASSERT_EQ(index.find(id), std::optional<std::int64_t>(where)) << id;
    if (range < 2'000'000'000) {
      EXPECT_EQ(index.find(range + 1), std::nullopt);
      EXPECT_EQ(index.find(-range - 1), std::nullopt);
    }
  }
}

// Consecutive IDs, the usual numbering, sized in advance.
TEST(IdIndex, ConsecutiveIdsInATableSizedOnce) {
  IdIndex index(100'000);
  for (std::int32_t id = 1; id <= 100'000; ++id) ASSERT_EQ(index.insert(id, id - 1), std::nullopt) << id;
  for (std::int32_t id = 1; id <= 100'000; ++id) ASSERT_EQ(index.find(id), std::optional<std::int64_t>(id - 1));
  EXPECT_EQ(index.insert(50'000, 0), std::optional<std::int64_t>(49'999));
  EXPECT_EQ(index.find(0), std::nullopt);
}

}  // namespace
}  // namespace mbs
