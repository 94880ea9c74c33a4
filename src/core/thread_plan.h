#pragma once
// The run's threads: how many the run may have at once, role by role, decided once from
// line 5 of the parameter file, the thread limit of the environment and the machine's
// cores; and the one way a thread is started (PlannedThread), which counts it under its
// role while it runs, so that what a run starts can be held against its plan.
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>

namespace mbs {

// What a thread beside the main thread does.
enum class ThreadRole {
  worker,    // parses or multiplies its share of a block; the main thread is one of them too
  reader,    // reads a file ahead of its use: the matrix's or a .bed's blocks, a compressed input's bytes
  inflater,  // inflates half of the BGZF blocks of a compressed genotype file (htslib's own for a VCF)
  loader,    // reads a whole input beside the main thread: the stored effects and the map
};
inline constexpr int kThreadRoles = 4;

// The run's threads (plan_threads), decided once after the parameter file.
struct ThreadPlan {
  std::int32_t shown = 0;     // line 5 capped at the environment's limit: the count both thread lines print
  int backsolve_workers = 1;  // threads that read and multiply the matrix: shown (<= 0: the environment's limit) within the cores
  int parse_workers = 1;      // threads that parse genotype chunks and multiply them: line 5 within 1 and the cores

  // Inputs read side by side at the most: the statistics here while the loaders read the
  // stored effects and the map; each may be compressed and read ahead by a reader.
  static constexpr int kLoaders = 2;
  static constexpr int kReaders = 1 + kLoaders;
  // BGZF blocks are inflated on the reading thread and one more.
  static constexpr int kInflaters = 1;

  // The most threads of a role that run at once beside the main thread.
  int most(ThreadRole role) const;
  // One line: the threads by role and the passes that use them.
  std::string describe() const;
};

// requested: line 5; thread_limit: environment_thread_limit(); cores: the machine's (at
// least 1).
ThreadPlan plan_threads(std::int32_t requested, std::int32_t thread_limit, int cores);

// The cap on the count the run shows. The matrix products once ran inside a BLAS library,
// which took its count from the environment, and scripts set it there: so the count is
// still the first positive of OPENBLAS_NUM_THREADS, GOTO_NUM_THREADS and OMP_NUM_THREADS,
// each read as its leading integer, and the cores where none is set; never more than
// the cores.
std::int32_t environment_thread_limit(int cores);

// The cores this process may run on (its affinity: a run started with taskset or in a
// container limited to some cores gets those), at least 1.
int usable_cores();

// A thread of the run, counted under its role from its start to the end of its body. The
// destructor joins it (a thread whose owner goes away must not outlive what it uses).
class PlannedThread {
 public:
  PlannedThread() = default;
  PlannedThread(ThreadRole role, std::function<void()> body);
  ~PlannedThread();
  PlannedThread(PlannedThread&& other) noexcept = default;
  PlannedThread& operator=(PlannedThread&& other) noexcept;
  PlannedThread(const PlannedThread&) = delete;
  PlannedThread& operator=(const PlannedThread&) = delete;

  bool joinable() const { return thread_.joinable(); }
  void join() { thread_.join(); }

 private:
  std::thread thread_;
};

// Threads of a role running now, and the most that ran at once since the last reset.
int running_threads(ThreadRole role);
int peak_threads(ThreadRole role);
void reset_peak_threads();

// A value computed on a loader thread while the caller goes on; get() waits for it and
// raises what the computation threw.
template <class T>
class LoadedInBackground {
 public:
  explicit LoadedInBackground(std::function<T()> load)
      : thread_(ThreadRole::loader, [this, load = std::move(load)] {
          try {
            value_.emplace(load());
          } catch (...) {
            error_ = std::current_exception();
          }
        }) {}

  T get() {
    if (thread_.joinable()) thread_.join();
    if (error_) std::rethrow_exception(error_);
    return std::move(*value_);
  }

 private:
  std::optional<T> value_;
  std::exception_ptr error_;
  PlannedThread thread_;  // last: started when everything else exists
};

}  // namespace mbs
