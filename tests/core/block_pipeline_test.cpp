// The two-buffer pipeline: blocks arrive whole and in order, a buffer is never refilled
// while the consumer holds it, a reader's failure arrives in block order, and stopping
// early or with no blocks at all never hangs.
#include "core/block_pipeline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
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

BlockPipeline::Fill filling(Counters& counters, std::int64_t failing_index = -1) {
  return [&counters, failing_index](std::int64_t index, char* buffer) {
    // Block index reuses the buffer of block index - 2, which the consumer holds until its
    // call of next() for block index - 1 (its call number index) has begun.
    if (index >= 2 && counters.calls.load() < index) ++counters.early_fills;
    if (index == failing_index) throw std::runtime_error("cannot read block " + std::to_string(index));
    for (std::size_t k = 0; k < kBlockBytes; ++k) buffer[k] = pattern(index, k);
    ++counters.fills;
  };
}

TEST(BlockPipeline, BlocksArriveWholeAndInOrder) {
  for (std::int64_t n_blocks : {1, 2, 3, 17}) {
    SCOPED_TRACE(std::to_string(n_blocks) + " blocks");
    Counters counters;
    BlockPipeline pipeline(kBlockBytes, n_blocks, filling(counters));
    for (std::int64_t i = 0; i < n_blocks; ++i) {
      ++counters.calls;
      const char* block = pipeline.next();
      // Give the reader every chance to overwrite the block while it is held.
      for (int k = 0; k < 200; ++k) std::this_thread::yield();
      EXPECT_EQ(first_mismatch(block, i), "") << "block " << i;
    }
    EXPECT_EQ(counters.fills.load(), n_blocks);
    EXPECT_EQ(counters.early_fills.load(), 0);
  }
}

TEST(BlockPipeline, ReaderFailureArrivesAfterTheBlocksBeforeIt) {
  for (std::int64_t failing : {0, 1, 4}) {
    SCOPED_TRACE("failing block " + std::to_string(failing));
    Counters counters;
    BlockPipeline pipeline(kBlockBytes, 6, filling(counters, failing));
    for (std::int64_t i = 0; i < failing; ++i) {
      ++counters.calls;
      EXPECT_EQ(first_mismatch(pipeline.next(), i), "") << "block " << i;
    }
    ++counters.calls;
    try {
      pipeline.next();
      ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(std::string(error.what()), "cannot read block " + std::to_string(failing));
    }
  }
}

TEST(BlockPipeline, StoppingEarlyOrWithNoBlocksEnds) {
  for (std::int64_t taken : {0, 1, 2}) {
    SCOPED_TRACE(std::to_string(taken) + " of 100 blocks taken");
    Counters counters;
    {
      BlockPipeline pipeline(kBlockBytes, 100, filling(counters));
      for (std::int64_t i = 0; i < taken; ++i) {
        ++counters.calls;
        EXPECT_EQ(first_mismatch(pipeline.next(), i), "");
      }
    }  // the destructor stops the reader, which waits for a buffer that is never released
    EXPECT_LE(counters.fills.load(), taken + 2);
  }
  Counters counters;
  { BlockPipeline pipeline(kBlockBytes, 0, filling(counters)); }
  EXPECT_EQ(counters.fills.load(), 0);
}

}  // namespace
}  // namespace mbs
