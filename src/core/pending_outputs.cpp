#include "core/pending_outputs.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>
#include <vector>

#include "core/io_error.h"
#include "core/temporary_files.h"

namespace mbs {
namespace {

// Descriptors kept for the locks of waiting files: well under the usual limit of 1,024,
// leaving room for the inputs still to be read.
constexpr std::size_t kMostHeldLocks = 256;

struct NewFolder {
  std::string path;
  int slot = -1;
};

std::vector<PendingOutput> g_waiting;
std::vector<NewFolder> g_new_folders;
std::size_t g_held_locks = 0;

void release(PendingOutput& output) noexcept {
  forget_temporary(output.slot);
  output.slot = -1;
  if (output.lock_fd >= 0) {
    ::close(output.lock_fd);
    --g_held_locks;
  }
  output.lock_fd = -1;
}

}  // namespace

void await_publication(PendingOutput output) {
  if (output.lock_fd >= 0 && g_held_locks >= kMostHeldLocks) {
    ::close(output.lock_fd);
    output.lock_fd = -1;
  }
  try {
    g_waiting.push_back(std::move(output));
  } catch (...) {
    ::unlink(output.temporary.c_str());
    if (output.lock_fd >= 0) ::close(output.lock_fd);
    forget_temporary(output.slot);
    throw;
  }
  if (g_waiting.back().lock_fd >= 0) ++g_held_locks;
}

void note_new_folder(const std::string& path) {
  g_new_folders.push_back({path, -1});
  g_new_folders.back().slot = remember_new_folder(path);
}

void publish_outputs() {
  for (std::size_t i = 0; i < g_waiting.size(); ++i) {
    PendingOutput& output = g_waiting[i];
    if (::rename(output.temporary.c_str(), output.target.c_str()) != 0) {
      const int error = errno;
      const int unit = output.unit;
      const std::string path = output.path;
      discard_outputs();  // this one and those after it; the folders go only when empty
      fail_io(IoErrorCode::write_error, unit, path, error);
    }
    release(output);
    // Taken off as it goes, so that a failure further on removes only what is still waiting.
    output.temporary.clear();
  }
  g_waiting.clear();
  for (NewFolder& folder : g_new_folders) forget_temporary(folder.slot);
  g_new_folders.clear();
}

void discard_outputs() noexcept {
  for (PendingOutput& output : g_waiting) {
    if (!output.temporary.empty()) ::unlink(output.temporary.c_str());
    release(output);
  }
  g_waiting.clear();
  for (auto folder = g_new_folders.rbegin(); folder != g_new_folders.rend(); ++folder) {
    (void)::rmdir(folder->path.c_str());
    forget_temporary(folder->slot);
  }
  g_new_folders.clear();
}

std::size_t outputs_awaiting_publication() noexcept {
  std::size_t count = 0;
  for (const PendingOutput& output : g_waiting) count += output.temporary.empty() ? 0 : 1;
  return count;
}

}  // namespace mbs
