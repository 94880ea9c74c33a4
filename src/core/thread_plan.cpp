/*
 * Turns the requested thread count, the environment's limit and the cores into a fixed plan, and
 * starts threads that are counted by role while they run. The counters are atomics shared by the
 * whole process, one pair per role: a PlannedThread raises its role's pair before starting and
 * lowers the running count as its body ends. The plan is not enforced here; the peaks only let a
 * caller compare what ran with it.
 */
#include "core/thread_plan.h"

#include <sched.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <thread>

namespace mbs {
namespace {

struct RoleCount {
  std::atomic<int> running{0};
  std::atomic<int> peak{0};
};
std::array<RoleCount, kThreadRoles> role_counts;

RoleCount& count_of(ThreadRole role) { return role_counts[static_cast<std::size_t>(role)]; }

}  // namespace

int ThreadPlan::most(ThreadRole role) const {
  switch (role) {
    case ThreadRole::worker:
      // The main thread takes a share of each pass, so it is subtracted: 4 and 6 workers give 5
      // threads beside it.
      return std::max(backsolve_workers, parse_workers) - 1;
    case ThreadRole::reader:
      return kReaders;
    case ThreadRole::inflater:
      return kInflaters;
    case ThreadRole::loader:
      return kLoaders;
  }
  return 0;
}

std::string ThreadPlan::describe() const {
  return "threads by role at the most: workers " + std::to_string(backsolve_workers) + " in the matrix pass and " +
         std::to_string(parse_workers) + " in the genotype pass (the main thread one of them), readers " +
         std::to_string(kReaders) + ", inflaters " + std::to_string(kInflaters) + ", loaders " +
         std::to_string(kLoaders);
}

ThreadPlan plan_threads(std::int32_t requested, std::int32_t thread_limit, int cores) {
  ThreadPlan plan;
  plan.shown = std::min(requested, thread_limit);
  // With 0 requested, a limit of 8 and 4 cores, shown stays 0 while this pass gets 4 workers and
  // the parse pass 1.
  plan.backsolve_workers = std::clamp<int>(plan.shown > 0 ? plan.shown : thread_limit, 1, std::max(cores, 1));
  plan.parse_workers = std::clamp<int>(requested, 1, std::max(cores, 1));
  return plan;
}

std::int32_t environment_thread_limit(int cores) {
  cores = std::max(cores, 1);
  for (const char* name : {"OPENBLAS_NUM_THREADS", "GOTO_NUM_THREADS", "OMP_NUM_THREADS"}) {
    const char* value = std::getenv(name);
    // strtol rather than atoi: the same leading integer, and no overflow on long digit strings.
    const long count = value != nullptr ? std::strtol(value, nullptr, 10) : 0;
    // Zero, negative or non-numeric text falls through to the next name.
    if (count > 0) return static_cast<std::int32_t>(std::min<long>(count, cores));
  }
  return cores;
}

int usable_cores() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

PlannedThread::PlannedThread(ThreadRole role, std::function<void()> body) {
  RoleCount& count = count_of(role);
  // Counted before it starts, so that a count read after the constructor includes it.
  const int now = count.running.fetch_add(1) + 1;
  // A failed exchange reloads peak, so the loop also ends once another thread has stored a higher
  // one.
  for (int peak = count.peak.load(); now > peak && !count.peak.compare_exchange_weak(peak, now);) {
  }
  try {
    thread_ = std::thread([&count, body = std::move(body)] {
      struct Uncount {
        RoleCount& count;
        ~Uncount() { count.running.fetch_sub(1); }
      } uncount{count};
      body();
    });
  } catch (...) {
    // The body never ran, so its Uncount cannot lower the count.
    count.running.fetch_sub(1);
    throw;
  }
}

PlannedThread::~PlannedThread() {
  if (thread_.joinable()) thread_.join();
}

PlannedThread& PlannedThread::operator=(PlannedThread&& other) noexcept {
  // Assigning over a std::thread that is still joinable would terminate the process.
  if (thread_.joinable()) thread_.join();
  thread_ = std::move(other.thread_);
  return *this;
}

int running_threads(ThreadRole role) { return count_of(role).running.load(); }
int peak_threads(ThreadRole role) { return count_of(role).peak.load(); }

void reset_peak_threads() {
  for (RoleCount& count : role_counts) count.peak.store(count.running.load());
}

}  // namespace mbs
