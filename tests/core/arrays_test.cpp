#include "core/arrays.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "core/io_error.h"

namespace mbs {
namespace {

TEST(Arrays, LargeArraysAreHugePageAlignedAndZeroed) {
  Array2<double> big(1024, 2048);  // 16 MB: mapped
  ASSERT_TRUE(big.allocated());
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(big.data()) % (2u << 20), 0u);
  EXPECT_EQ(big.at(1023, 2047), 0.0);
  big.at(5, 7) = 3.5;
  EXPECT_EQ(big.data()[7 * 1024 + 5], 3.5);
}

// From 128 KB up an array gets huge pages of its own, rounded up to 2 MB; below, the heap.
// Either way every element is there and zero, up to the last, and backing it with memory
// ahead of use keeps what was written.
TEST(Arrays, EverySizeAroundTheMappingThresholdIsWholeAndZeroed) {
  for (const std::int64_t bytes : {INT64_C(1), INT64_C(4096), (INT64_C(128) << 10) - 1, INT64_C(128) << 10,
                                   (INT64_C(2) << 20) - 1, (INT64_C(2) << 20) + 1}) {
    Array1<char> block(bytes);
    ASSERT_TRUE(block.allocated()) << bytes;
    EXPECT_EQ(block[0], 0) << bytes;
    EXPECT_EQ(block[bytes - 1], 0) << bytes;
    block[bytes - 1] = 'x';
    EXPECT_EQ(block.data()[bytes - 1], 'x') << bytes;
    populate_block(block.data(), static_cast<std::size_t>(bytes));
    EXPECT_EQ(block[bytes - 1], 'x') << bytes;
    if (bytes > 1) {
      EXPECT_EQ(block[bytes / 2], 0) << bytes;
    }
    if (bytes >= (INT64_C(128) << 10)) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block.data()) % (2u << 20), 0u) << bytes;
    }
  }
}

TEST(Arrays, NegativeExtentCountsAsZeroButTheArrayExists) {
  Array2<double> empty(-3, 4);
  EXPECT_TRUE(empty.allocated());
  EXPECT_EQ(empty.rows(), 0);
  EXPECT_EQ(empty.size(), 0);
}

TEST(Arrays, ByteCountOverflowIsError179) {
  try {
    checked_element_count(INT64_C(1) << 31, INT64_C(1) << 31, 8);
    FAIL() << "no error";
  } catch (const IoError& error) {
    EXPECT_EQ(error.code(), IoErrorCode::size_overflow);
    EXPECT_STREQ(error.what(), "error 179: Cannot allocate array - overflow on array size calculation.");
  }
}

TEST(Arrays, MoreThanTheMachineHoldsIsError41BeforeAnythingIsTouched) {
  try {
    Array2<double> huge(INT64_C(1) << 31, INT64_C(1) << 20);  // 16 TiB
    FAIL() << "no error";
  } catch (const IoError& error) {
    EXPECT_EQ(error.code(), IoErrorCode::out_of_memory);
  }
  Array2<double> after(2048, 1024);  // the refused block left nothing behind
  EXPECT_TRUE(after.allocated());
}

}  // namespace
}  // namespace mbs
