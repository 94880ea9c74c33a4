#include "core/block_workers.h"

#include <algorithm>
#include <cmath>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace mbs {
namespace {

// How long a waiting thread watches before it sleeps: well beyond a wake-up's cost, well
// below a block's work.
constexpr std::chrono::microseconds kWatch{200};

void relax() {
#if defined(__x86_64__) || defined(__i386__)
  _mm_pause();
#else
  std::this_thread::yield();
#endif
}

// Returns once value differs from `seen`: watching first, then asleep. While watching, the
// thread offers its processor to any other ready thread every 64 pauses, so that a worker
// that shares a processor with the one it waits for (more workers than processors) does
// not keep it from finishing.
template <class T>
void wait_for_change(const std::atomic<T>& value, T seen) {
  const auto watch_end = std::chrono::steady_clock::now() + kWatch;
  for (int spins = 0; value.load(std::memory_order_acquire) == seen; ++spins) {
    if (spins % 64 == 63) {
      if (std::chrono::steady_clock::now() > watch_end) {
        value.wait(seen, std::memory_order_acquire);
        return;
      }
      std::this_thread::yield();
    }
    relax();
  }
}

}  // namespace

BlockWorkers::BlockWorkers(int workers) : errors_(static_cast<std::size_t>(std::max(workers, 1))) {
  for (int w = 0; w + 1 < workers; ++w) threads_.emplace_back(ThreadRole::worker, [this, w] { serve(w); });
}

BlockWorkers::~BlockWorkers() {
  stopping_ = true;
  round_.fetch_add(1, std::memory_order_release);
  round_.notify_all();
  for (PlannedThread& thread : threads_) thread.join();
}

void BlockWorkers::run(const std::function<void(int)>& work) {
  work_ = &work;
  unfinished_.store(static_cast<int>(threads_.size()), std::memory_order_relaxed);
  round_.fetch_add(1, std::memory_order_release);
  if (!threads_.empty()) round_.notify_all();
  share(static_cast<int>(threads_.size()));
  for (int left; (left = unfinished_.load(std::memory_order_acquire)) != 0;) wait_for_change(unfinished_, left);
  for (std::exception_ptr& error : errors_)
    if (error) std::rethrow_exception(std::exchange(error, nullptr));
}

void BlockWorkers::share(int w) {
  try {
    (*work_)(w);
  } catch (...) {
    errors_[static_cast<std::size_t>(w)] = std::current_exception();
  }
}

void BlockWorkers::serve(int w) {
  for (std::uint64_t seen = 0;;) {
    wait_for_change(round_, seen);
    seen = round_.load(std::memory_order_acquire);
    if (stopping_) return;
    share(w);
    if (unfinished_.fetch_sub(1, std::memory_order_acq_rel) == 1) unfinished_.notify_one();
  }
}

ShareSplit::ShareSplit(std::int64_t n, int workers)
    : n_(std::max<std::int64_t>(n, 0)),
      bounds_(static_cast<std::size_t>(std::max(workers, 1)) + 1),
      seconds_(bounds_.size() - 1),
      speed_(bounds_.size() - 1) {}

void ShareSplit::plan() {
  const std::size_t workers = speed_.size();
  // Each worker's speed on its last share, smoothed over the runs: one block's timing is
  // noisy.
  for (std::size_t w = 0; w < workers; ++w) {
    const auto items = static_cast<double>(bounds_[w + 1] - bounds_[w]);
    if (items <= 0.0 || seconds_[w] <= 0.0) continue;
    const double speed = items / seconds_[w];
    speed_[w] = speed_[w] > 0.0 ? 0.5 * speed_[w] + 0.5 * speed : speed;
  }
  std::vector<double> weight(workers, 1.0);
  if (std::all_of(speed_.begin(), speed_.end(), [](double s) { return s > 0.0; })) {
    // None weighs less than a quarter of the fastest, so that a worker slowed once is
    // measured again on a fair share.
    const double fastest = *std::max_element(speed_.begin(), speed_.end());
    for (std::size_t w = 0; w < workers; ++w) weight[w] = std::max(speed_[w], 0.25 * fastest);
  }
  double total = 0.0;
  for (double x : weight) total += x;
  double before = 0.0;
  bounds_[0] = 0;
  for (std::size_t w = 1; w < workers; ++w) {
    before += weight[w - 1];
    bounds_[w] = std::clamp<std::int64_t>(std::llround(static_cast<double>(n_) * before / total), bounds_[w - 1], n_);
  }
  bounds_[workers] = n_;
  std::fill(seconds_.begin(), seconds_.end(), 0.0);
  planned_ = Clock::now();
}

}  // namespace mbs
