#pragma once
// Threads that stay for a whole pass over the blocks of a file, and the shares of each
// block's items (animals, say) that they take.
//
// run(work) runs work(w) for w in [0, workers), the last share on the calling thread, and
// returns when all are done. A block is a millisecond or two of work: too short to pay for
// making and joining a thread each time, and too short for a sleeping thread's wake-up,
// which on a virtual machine can take a good part of it. So a worker that has finished its
// share watches for the next block a while before it sleeps, and the caller starts its own
// share at once instead of meeting the others first. An exception of any share is raised
// by run() once every share has ended.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <vector>

#include "core/thread_plan.h"

namespace mbs {

class BlockWorkers {
 public:
  explicit BlockWorkers(int workers);
  ~BlockWorkers();
  BlockWorkers(const BlockWorkers&) = delete;
  BlockWorkers& operator=(const BlockWorkers&) = delete;

  int workers() const { return static_cast<int>(threads_.size()) + 1; }
  void run(const std::function<void(int)>& work);

 private:
  void share(int w);
  void serve(int w);

  // Written before `round_` moves on and read after a worker sees it move (release and
  // acquire order them); the errors the other way round through `unfinished_`.
  const std::function<void(int)>* work_ = nullptr;
  bool stopping_ = false;
  std::vector<std::exception_ptr> errors_;  // per worker, of the last run
  std::atomic<std::uint64_t> round_{0};     // runs started
  std::atomic<int> unfinished_{0};          // shares of the current run still going on
  std::vector<PlannedThread> threads_;
};

// Contiguous shares of n items, one per worker, sized by how fast each worker went on the
// blocks before, from the plan to its share's end: a thread that shares its processor with
// another (the one reading ahead, say) gets fewer items, so that all finish together. The
// shares decide only which thread handles which item, never what is computed.
class ShareSplit {
  using Clock = std::chrono::steady_clock;

 public:
  ShareSplit(std::int64_t n, int workers);

  // The shares of the next run, from the timings of the runs before (equal at first).
  void plan();
  std::int64_t begin(int w) const { return bounds_[static_cast<std::size_t>(w)]; }
  std::int64_t end(int w) const { return bounds_[static_cast<std::size_t>(w) + 1]; }

  // What worker w's share of the last run took.
  void record(int w, double seconds) { seconds_[static_cast<std::size_t>(w)] = seconds; }

  // Records worker w's share from the plan to the timer's end: a worker that starts late
  // (its processor taken a while by another thread) counts as slower.
  class Timer {
   public:
    Timer(ShareSplit& split, int w) : split_(split), w_(w) {}
    ~Timer() { split_.record(w_, std::chrono::duration<double>(Clock::now() - split_.planned_).count()); }
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

   private:
    ShareSplit& split_;
    int w_;
  };

 private:
  std::int64_t n_;
  Clock::time_point planned_;         // of the current run
  std::vector<std::int64_t> bounds_;  // workers + 1
  std::vector<double> seconds_;       // per worker, of the last run
  std::vector<double> speed_;         // per worker, items a second, smoothed; 0: not yet measured
};

}  // namespace mbs
