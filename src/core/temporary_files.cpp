#include "core/temporary_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>
#include <string_view>

namespace mbs {
namespace {

// A run holds every output it has written until it ends, a few per trait: the list grows
// by blocks, which the main thread links in and never frees, so that the handler can walk
// it at any moment without allocating.
constexpr int kBlockSlots = 64;
constexpr int kMostBlocks = 1024;            // 65,536 listed paths at most
constexpr std::size_t kPathCapacity = 4096;  // PATH_MAX on Linux

enum SlotState : int { kFree = 0, kFilling = 1, kListed = 2 };

struct Slot {
  std::atomic<int> state{kFree};
  bool folder = false;      // a folder the run made: removed (when empty) after the files
  char* path = nullptr;     // owned; kept for reuse when the slot is freed
  std::size_t capacity = 0;
};

struct Block {
  Slot slots[kBlockSlots];
  std::atomic<Block*> next{nullptr};
};

// The first block is static; lock-free atomics are safe to read from a handler.
Block g_first_block;
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<Block*>::is_always_lock_free);

Slot* slot_at(int index) noexcept {
  Block* block = &g_first_block;
  for (int b = index / kBlockSlots; b > 0 && block != nullptr; --b) block = block->next.load(std::memory_order_acquire);
  return block == nullptr ? nullptr : &block->slots[index % kBlockSlots];
}

void remove_listed(bool folders) noexcept {
  for (Block* block = &g_first_block; block != nullptr; block = block->next.load(std::memory_order_acquire)) {
    for (Slot& slot : block->slots) {
      if (slot.state.load(std::memory_order_acquire) != kListed || slot.folder != folders) continue;
      if (folders) {
        (void)rmdir(slot.path);
      } else {
        (void)unlink(slot.path);
      }
    }
  }
}

int list_path(const std::string& path, bool folder) noexcept {
  if (path.size() >= kPathCapacity) return -1;
  Block* block = &g_first_block;
  for (int b = 0; b < kMostBlocks; ++b) {
    for (int i = 0; i < kBlockSlots; ++i) {
      Slot& slot = block->slots[i];
      int expected = kFree;
      if (!slot.state.compare_exchange_strong(expected, kFilling, std::memory_order_acquire)) continue;
      // A slot being filled is not read by the handler: its buffer may change here.
      if (slot.capacity <= path.size()) {
        char* bigger = new (std::nothrow) char[path.size() + 1];
        if (bigger == nullptr) {
          slot.state.store(kFree, std::memory_order_release);
          return -1;
        }
        delete[] slot.path;
        slot.path = bigger;
        slot.capacity = path.size() + 1;
      }
      std::memcpy(slot.path, path.c_str(), path.size() + 1);
      slot.folder = folder;
      slot.state.store(kListed, std::memory_order_release);
      return b * kBlockSlots + i;
    }
    Block* next = block->next.load(std::memory_order_acquire);
    if (next == nullptr) {
      Block* fresh = new (std::nothrow) Block;
      if (fresh == nullptr) return -1;
      Block* none = nullptr;
      if (!block->next.compare_exchange_strong(none, fresh, std::memory_order_acq_rel)) {
        delete fresh;  // another thread linked one first
      }
      next = block->next.load(std::memory_order_acquire);
    }
    block = next;
  }
  return -1;
}

const int kCleanedSignals[] = {SIGHUP, SIGINT, SIGTERM};

// Everything here is async-signal-safe: atomic loads, unlink, rmdir, getpid, gettid, tgkill,
// sigaction, raise.
void on_terminating_signal(int signal_number) {
  const int saved_errno = errno;
  // A process-directed signal may land on a worker thread. The main thread is the one
  // that opens and renames the temporaries, so the cleanup runs there: between two of its
  // steps, never beside them.
  if (gettid() != getpid()) {
    if (tgkill(getpid(), getpid(), signal_number) == 0) {
      errno = saved_errno;
      return;
    }
  }
  // The files first, then the folders they emptied.
  remove_listed(false);
  remove_listed(true);
  // The default action, raised again: it is held until this handler returns (the signal
  // is blocked while it runs), then ends the process with the status a caller expects.
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  (void)sigaction(signal_number, &default_action, nullptr);
  (void)raise(signal_number);
  errno = saved_errno;
}

// ".<name>.tmp." then the pid, then optionally "." and the attempt number.
bool is_temporary_of(std::string_view entry, std::string_view prefix) {
  if (!entry.starts_with(prefix)) return false;
  entry.remove_prefix(prefix.size());
  bool digits = false, dot = false;
  for (const char c : entry) {
    if (c >= '0' && c <= '9') {
      digits = true;
    } else if (c == '.' && digits && !dot) {
      dot = true;
      digits = false;
    } else {
      return false;
    }
  }
  return digits;
}

}  // namespace

std::string temporary_path(const std::string& target, int attempt) {
  const std::size_t slash = target.rfind('/');
  std::string name(target, 0, slash + 1);
  name += '.';
  name.append(target, slash + 1);
  name += ".tmp.";
  name += std::to_string(getpid());
  if (attempt > 0) {
    name += '.';
    name += std::to_string(attempt);
  }
  return name;
}

bool hold_temporary(int fd) noexcept { return flock(fd, LOCK_EX | LOCK_NB) == 0; }

void remove_abandoned_temporaries(const std::string& target) noexcept {
  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
  const std::string prefix = "." + target.substr(slash + 1) + ".tmp.";
  DIR* directory = opendir(folder.c_str());
  if (directory == nullptr) return;  // opening the output will report what is wrong
  const int dir_fd = dirfd(directory);
  while (const dirent* entry = readdir(directory)) {
    if (!is_temporary_of(entry->d_name, prefix)) continue;
    const int fd = openat(dir_fd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    // A lock taken here means no writer holds the file: its run is gone.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) (void)unlinkat(dir_fd, entry->d_name, 0);
    close(fd);
  }
  closedir(directory);
}

int remember_temporary(const std::string& path) noexcept { return list_path(path, false); }

int remember_new_folder(const std::string& path) noexcept { return list_path(path, true); }

void forget_temporary(int slot) noexcept {
  if (slot < 0) return;
  if (Slot* listed = slot_at(slot)) listed->state.store(kFree, std::memory_order_release);
}

void install_signal_handling() {
  struct sigaction action {};
  action.sa_handler = on_terminating_signal;
  sigemptyset(&action.sa_mask);
  for (const int other : kCleanedSignals) sigaddset(&action.sa_mask, other);  // one cleanup at a time
  action.sa_flags = SA_RESTART;
  for (const int signal_number : kCleanedSignals) {
    struct sigaction previous {};
    if (sigaction(signal_number, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    (void)sigaction(signal_number, &action, nullptr);
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  (void)sigaction(SIGPIPE, &ignore, nullptr);
  // A file-size limit (ulimit -f) then fails the write with EFBIG, which is reported and
  // cleaned up as a full disk is, instead of killing the run beside its temporary.
  (void)sigaction(SIGXFSZ, &ignore, nullptr);
}

}  // namespace mbs
