// The workers of a pass over blocks: every share of every run runs once, on its own
// thread, before run() returns; a failing share is raised after all shares ended and the
// crew goes on; the shares of the items follow the workers' speeds and always cover the
// items exactly once.
#include "core/block_workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace mbs {
namespace {

TEST(BlockWorkers, EveryShareOfEveryRunOnceBeforeRunReturns) {
  for (int workers : {1, 2, 4}) {
    SCOPED_TRACE(workers);
    BlockWorkers crew(workers);
    ASSERT_EQ(crew.workers(), workers);
    std::vector<std::atomic<int>> done(static_cast<std::size_t>(workers));
    for (int round = 1; round <= 300; ++round) {
      std::vector<std::thread::id> threads(static_cast<std::size_t>(workers));
      crew.run([&](int w) {
        threads[static_cast<std::size_t>(w)] = std::this_thread::get_id();
        ++done[static_cast<std::size_t>(w)];
      });
      // Every share of this round has ended when run() returns.
      for (int w = 0; w < workers; ++w) ASSERT_EQ(done[static_cast<std::size_t>(w)], round) << "worker " << w;
      EXPECT_EQ(threads.back(), std::this_thread::get_id());  // the last share is the caller's
      EXPECT_EQ(std::set<std::thread::id>(threads.begin(), threads.end()).size(), static_cast<std::size_t>(workers));
    }
  }
}

TEST(BlockWorkers, AFailingShareIsRaisedAfterAllSharesAndTheCrewGoesOn) {
  BlockWorkers crew(3);
  for (int failing : {0, 2}) {  // a worker thread's share, then the caller's
    std::atomic<int> ended{0};
    EXPECT_THROW(crew.run([&](int w) {
                   if (w == failing) throw std::runtime_error("share failed");
                   std::this_thread::sleep_for(std::chrono::milliseconds(5));
                   ++ended;
                 }),
                 std::runtime_error);
    EXPECT_EQ(ended, 2) << "failing share " << failing;
  }
  std::atomic<int> shares{0};
  crew.run([&](int) { ++shares; });
  EXPECT_EQ(shares, 3);
}

std::vector<std::int64_t> shares(const ShareSplit& split, int workers) {
  std::vector<std::int64_t> sizes;
  for (int w = 0; w < workers; ++w) {
    EXPECT_LE(split.begin(w), split.end(w));
    if (w > 0) {
      EXPECT_EQ(split.begin(w), split.end(w - 1));
    }
    sizes.push_back(split.end(w) - split.begin(w));
  }
  return sizes;
}

TEST(ShareSplit, SharesFollowTheWorkersSpeeds) {
  ShareSplit split(3000, 2);
  split.plan();
  EXPECT_EQ(split.begin(0), 0);
  EXPECT_EQ(split.end(1), 3000);
  EXPECT_EQ(shares(split, 2), (std::vector<std::int64_t>{1500, 1500}));  // nothing measured yet
  // Worker 1 took twice as long for the same items, run after run: it ends with a third.
  for (int run = 0; run < 30; ++run) {
    const std::vector<std::int64_t> sizes = shares(split, 2);
    split.record(0, 1e-6 * static_cast<double>(sizes[0]));
    split.record(1, 2e-6 * static_cast<double>(sizes[1]));
    split.plan();
  }
  EXPECT_NEAR(static_cast<double>(split.end(0)), 2000.0, 2.0);
  // A worker slowed a hundredfold weighs a quarter of the other.
  for (int run = 0; run < 30; ++run) {
    const std::vector<std::int64_t> sizes = shares(split, 2);
    split.record(0, 1e-6 * static_cast<double>(sizes[0]));
    split.record(1, 1e-4 * static_cast<double>(sizes[1]));
    split.plan();
  }
  EXPECT_NEAR(static_cast<double>(shares(split, 2)[1]), 3000.0 * 0.25 / 1.25, 2.0);
}

TEST(ShareSplit, FewerItemsThanWorkersAndNone) {
  for (std::int64_t n : {0, 1, 3}) {
    ShareSplit split(n, 4);
    split.plan();
    std::int64_t total = 0;
    for (std::int64_t size : shares(split, 4)) total += size;
    EXPECT_EQ(total, n);
    EXPECT_EQ(split.end(3), n);
  }
}

}  // namespace
}  // namespace mbs
