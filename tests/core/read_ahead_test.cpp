// The two-buffer read-ahead: pieces arrive whole and in order, a buffer is never refilled
// while the consumer holds it, the data end where the fill says or after the most pieces,
// a reader's failure arrives after the bytes before it, and stopping early or with no
// pieces at all never hangs.
#include "core/read_ahead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>

namespace mbs {
namespace {

constexpr std::size_t kBlockBytes = 4096;

// Block i holds the byte (i * 7 + k) % 251 at offset k: each block's bytes are its own.
char pattern(std::int64_t index, std::size_t k) { return static_cast<char>((index * 7 + static_cast<std::int64_t>(k)) % 251); }

std::string first_mismatch(const char* block, std::int64_t index) {
  for (std::size_t k = 0; k < kBlockBytes; ++k) {
    if (block[k] != pattern(index, k)) return "byte " + std::to_string(k);
  }
  return "";
}

struct Counters {
  std::atomic<std::int64_t> calls{0};          // next() calls begun by the consumer
  std::atomic<std::int64_t> fills{0};
  std::atomic<std::int64_t> early_fills{0};    // fills of a buffer the consumer may still hold
};

// Fills whole blocks; block failing_index fails after `failing_bytes` of its bytes, and
// block last_index says that the data end with it.
ReadAhead::Fill filling(Counters& counters, std::int64_t failing_index = -1, std::size_t failing_bytes = 0,
                        std::int64_t last_index = -1) {
  return [&counters, failing_index, failing_bytes, last_index](std::int64_t index, char* buffer, std::size_t& filled) {
    // Block index reuses the buffer of block index - 2, which the consumer holds until its
    // call of next() for block index - 1 (its call number index) has begun.
    if (index >= 2 && counters.calls.load() < index) ++counters.early_fills;
    const std::size_t bytes = index == failing_index ? failing_bytes : kBlockBytes;
    for (std::size_t k = 0; k < bytes; ++k) buffer[k] = pattern(index, k);
    filled = bytes;
    if (index == failing_index) throw std::runtime_error("cannot read block " + std::to_string(index));
    ++counters.fills;
    return index == last_index;
  };
}

TEST(ReadAhead, BlocksArriveWholeAndInOrderThenTheEnd) {
  for (std::int64_t n_blocks : {1, 2, 3, 17}) {
    SCOPED_TRACE(std::to_string(n_blocks) + " blocks");
    Counters counters;
    ReadAhead pipeline(kBlockBytes, n_blocks, filling(counters));
    for (std::int64_t i = 0; i < n_blocks; ++i) {
      ++counters.calls;
      const std::span<const char> block = pipeline.next();
      ASSERT_EQ(block.size(), kBlockBytes) << "block " << i;
      // Give the reader every chance to overwrite the block while it is held.
      for (int k = 0; k < 200; ++k) std::this_thread::yield();
      EXPECT_EQ(first_mismatch(block.data(), i), "") << "block " << i;
    }
    ++counters.calls;
    EXPECT_TRUE(pipeline.next().empty());
    EXPECT_TRUE(pipeline.next().empty()) << "the end stays the end";
    EXPECT_EQ(counters.fills.load(), n_blocks);
    EXPECT_EQ(counters.early_fills.load(), 0);
  }
}

TEST(ReadAhead, TheFillEndsTheDataWhereItSays) {
  Counters counters;
  ReadAhead pipeline(kBlockBytes, ReadAhead::kUnknownCount, filling(counters, -1, 0, 2));
  for (std::int64_t i = 0; i < 3; ++i) {
    ++counters.calls;
    EXPECT_EQ(first_mismatch(pipeline.next().data(), i), "") << "block " << i;
  }
  ++counters.calls;
  EXPECT_TRUE(pipeline.next().empty());
  EXPECT_EQ(counters.fills.load(), 3);
}

TEST(ReadAhead, ReaderFailureArrivesAfterTheBytesBeforeIt) {
  struct FailureCase {
    std::int64_t failing;
    std::size_t bytes_before;  // of the failing block
  };
  for (const FailureCase c : {FailureCase{0, 0}, FailureCase{1, 0}, FailureCase{4, 0}, FailureCase{0, 100},
                              FailureCase{3, kBlockBytes - 1}}) {
    SCOPED_TRACE("failing block " + std::to_string(c.failing) + " after " + std::to_string(c.bytes_before) + " bytes");
    Counters counters;
    ReadAhead pipeline(kBlockBytes, 6, filling(counters, c.failing, c.bytes_before));
    for (std::int64_t i = 0; i < c.failing; ++i) {
      ++counters.calls;
      EXPECT_EQ(first_mismatch(pipeline.next().data(), i), "") << "block " << i;
    }
    if (c.bytes_before > 0) {
      ++counters.calls;
      const std::span<const char> part = pipeline.next();
      ASSERT_EQ(part.size(), c.bytes_before);
      EXPECT_EQ(part[c.bytes_before - 1], pattern(c.failing, c.bytes_before - 1));
    }
    for (int call = 0; call < 2; ++call) {  // raised again on a later call
      ++counters.calls;
      try {
        pipeline.next();
        ADD_FAILURE() << "no failure";
      } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "cannot read block " + std::to_string(c.failing));
      }
    }
  }
}

TEST(ReadAhead, StoppingEarlyOrWithNoBlocksEnds) {
  for (std::int64_t taken : {0, 1, 2}) {
    SCOPED_TRACE(std::to_string(taken) + " of 100 blocks taken");
    Counters counters;
    {
      ReadAhead pipeline(kBlockBytes, 100, filling(counters));
      for (std::int64_t i = 0; i < taken; ++i) {
        ++counters.calls;
        EXPECT_EQ(first_mismatch(pipeline.next().data(), i), "");
      }
    }  // the destructor stops the reader, which waits for a buffer that is never released
    EXPECT_LE(counters.fills.load(), taken + 2);
  }
  Counters counters;
  {
    ReadAhead pipeline(kBlockBytes, 0, filling(counters));
    EXPECT_TRUE(pipeline.next().empty());
  }
  EXPECT_EQ(counters.fills.load(), 0);
}

}  // namespace
}  // namespace mbs
