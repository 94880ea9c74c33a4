#include "textio/output_unit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "core/pending_outputs.h"
#include "core/temporary_files.h"

namespace mbs {
namespace {

constexpr std::size_t kFileBuffer = std::size_t{1} << 20;    // files: written in 1 MiB blocks
constexpr std::size_t kConsoleBuffer = std::size_t{1} << 16;  // console and log: flushed per line

// The file a name finally stands for: symbolic links followed, a relative one from the
// link's own folder, as the kernel does (at most 40 of them). Nothing when they loop.
std::optional<std::string> followed_links(const std::string& path) {
  std::string current = path;
  for (int hops = 0; hops <= 40; ++hops) {
    char link[4096];
    const ssize_t length = ::readlink(current.c_str(), link, sizeof link);
    if (length < 0 || static_cast<std::size_t>(length) == sizeof link) return current;  // not a link
    if (link[0] == '/') {
      current.assign(link, static_cast<std::size_t>(length));
    } else {
      current.erase(current.rfind('/') + 1);
      current.append(link, static_cast<std::size_t>(length));
    }
  }
  return std::nullopt;
}

}  // namespace

OutputUnit::OutputUnit(int unit_number, std::string_view file_name, Mode mode)
    : number_(unit_number), path_(full_path(file_name)), name_(file_name) {
  if (mode == Mode::truncate_in_place) {
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    flush_each_line_ = true;
  } else if (std::optional<std::string> target = followed_links(path_)) {
    // An output reached through a symbolic link is written at the link's target, and the
    // link stays.
    target_path_ = std::move(*target);
    struct stat existing;
    const bool exists = ::stat(target_path_.c_str(), &existing) == 0;
    if (exists && target_path_ != path_ && !S_ISREG(existing.st_mode) && !S_ISDIR(existing.st_mode)) {
      // A link to a device or a pipe (/dev/null, a FIFO another program reads): written
      // in place, since a rename would put a plain file where the device was.
      fd_ = ::open(target_path_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    } else {
      remove_abandoned_temporaries(target_path_);
      // A temporary of a live run with this pid (another pid namespace sharing the
      // folder) must not block the run: O_EXCL refuses it, and the next name is tried.
      for (int attempt = 0; attempt < 100; ++attempt) {
        temp_path_ = temporary_path(target_path_, attempt);
        temp_slot_ = remember_temporary(temp_path_);  // before the file exists: a signal may come at once
        fd_ = ::open(temp_path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd_ >= 0) break;
        const int open_error = errno;
        forget_temporary(temp_slot_);
        temp_slot_ = -1;
        errno = open_error;
        if (open_error != EEXIST) break;
      }
      if (fd_ >= 0) {
        // The lock lives as long as any descriptor of the file: this second one keeps it
        // from the close that reports write errors to the rename that ends the temporary.
        if (hold_temporary(fd_)) lock_fd_ = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
        // A replaced file keeps the permissions its owner gave it.
        if (exists && S_ISREG(existing.st_mode)) (void)::fchmod(fd_, existing.st_mode & 07777);
      }
    }
  } else {
    errno = ELOOP;
  }
  if (fd_ < 0) {
    const int open_error = errno;
    temp_path_.clear();
    closed_ = true;
    fail_io(IoErrorCode::open_failure, number_, path_, open_error);
  }
  capacity_ = flush_each_line_ ? kConsoleBuffer : kFileBuffer;
  buffer_ = Array1<char>(static_cast<std::int64_t>(capacity_));
}

OutputUnit::OutputUnit() : number_(6), path_("stdout"), name_("stdout"), fd_(STDOUT_FILENO), is_console_(true), flush_each_line_(true) {
  capacity_ = kConsoleBuffer;
  buffer_ = Array1<char>(static_cast<std::int64_t>(capacity_));
}

OutputUnit::~OutputUnit() {
  if (closed_) return;
  if (!temp_path_.empty()) {
    // Unclosed atomic unit: the run is ending on an error. The target stays as it was.
    ::close(fd_);
    drop_temporary();
    return;
  }
  try {
    flush();
  } catch (const IoError&) {
    // Nothing can be reported from a destructor; the unit is going away regardless.
  }
  if (!is_console_) ::close(fd_);
}

OutputUnit& OutputUnit::console() {
  static OutputUnit unit;
  return unit;
}

void OutputUnit::write_line(std::string_view line) {
  char* p = reserve(line.size() + 1);
  std::memcpy(p, line.data(), line.size());
  p[line.size()] = '\n';
  commit(p + line.size() + 1);
  ++lines_written_;
  if (flush_each_line_) flush();
}

char* OutputUnit::reserve(std::size_t n) {
  if (closed_) throw std::logic_error("write on a closed unit " + std::to_string(number_));
  if (capacity_ - used_ < n) {
    flush();
    if (capacity_ < n) {
      capacity_ = n;
      buffer_ = Array1<char>(static_cast<std::int64_t>(capacity_));
    }
  }
  return buffer_.data() + used_;
}

void OutputUnit::commit(char* end) { used_ = static_cast<std::size_t>(end - buffer_.data()); }

void OutputUnit::end_line() {
  char* p = reserve(1);
  *p = '\n';
  commit(p + 1);
  ++lines_written_;
  if (flush_each_line_) flush();
}

void OutputUnit::flush() {
  if (reader_gone_) used_ = 0;
  if (used_ == 0 || closed_) return;
  std::size_t size = used_;
  used_ = 0;  // a failed block is not written again
  write_all(buffer_.data(), size);
}

void OutputUnit::write_all(const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t written = ::write(fd_, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno == EPIPE && is_console_) {
      // The reader of standard output is gone (`marker_backsolve | head -1`): the
      // progress lines end there, the run goes on.
      reader_gone_ = true;
      return;
    }
    if (written <= 0) fail_io(IoErrorCode::write_error, number_, path_, written < 0 ? errno : 0);
    data += written;
    size -= static_cast<std::size_t>(written);
  }
}

void OutputUnit::close() {
  if (closed_) return;
  if (is_console_) {
    flush();
    return;
  }
  flush();  // on failure the unit stays open, and its destructor drops the temporary
  closed_ = true;
  int fd = fd_;
  fd_ = -1;
  int failure = ::close(fd) != 0 ? errno : 0;
  if (!temp_path_.empty()) {
    // What would make the rename fail is found now, on this unit, rather than at the end
    // of the run: a folder in the target's place.
    struct stat existing;
    if (failure == 0 && ::stat(target_path_.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) failure = EISDIR;
    if (failure != 0) {
      drop_temporary();
    } else {
      // The rename waits for the end of the run; the temporary stays listed and locked.
      await_publication({temp_path_, target_path_, number_, path_, temp_slot_, lock_fd_});
      temp_slot_ = -1;
      lock_fd_ = -1;
    }
    temp_path_.clear();
  }
  if (failure != 0) fail_io(IoErrorCode::write_error, number_, path_, failure);
}

void OutputUnit::drop_temporary() noexcept {
  if (!temp_path_.empty()) ::unlink(temp_path_.c_str());
  forget_temporary(temp_slot_);
  temp_slot_ = -1;
  release_lock();
}

void OutputUnit::release_lock() noexcept {
  if (lock_fd_ >= 0) ::close(lock_fd_);
  lock_fd_ = -1;
}

}  // namespace mbs
