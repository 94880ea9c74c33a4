#include "textio/output_unit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace mbs {
namespace {

constexpr std::size_t kFileBuffer = std::size_t{1} << 20;    // files: written in 1 MiB blocks
constexpr std::size_t kConsoleBuffer = std::size_t{1} << 16;  // console and log: flushed per line

// ".<name>.tmp.<pid>[.<n>]" beside the target: the same file system, so rename() is atomic.
std::string temporary_name(const std::string& target, int attempt) {
  std::size_t slash = target.rfind('/');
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

}  // namespace

OutputUnit::OutputUnit(int unit_number, std::string_view file_name, Mode mode)
    : number_(unit_number), path_(full_path(file_name)) {
  if (mode == Mode::truncate_in_place) {
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    flush_each_line_ = true;
  } else {
    // A temporary left by a killed run whose pid this process now has must not block
    // the run: O_EXCL refuses it, and the next name is tried.
    for (int attempt = 0; attempt < 100; ++attempt) {
      temp_path_ = temporary_name(path_, attempt);
      fd_ = ::open(temp_path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      if (fd_ >= 0 || errno != EEXIST) break;
    }
    // A replaced file keeps the permissions its owner gave it.
    struct stat target;
    if (fd_ >= 0 && ::stat(path_.c_str(), &target) == 0 && S_ISREG(target.st_mode)) {
      (void)::fchmod(fd_, target.st_mode & 07777);
    }
  }
  if (fd_ < 0) {
    temp_path_.clear();
    closed_ = true;
    fail_io(IoErrorCode::open_failure, number_, path_);
  }
  capacity_ = flush_each_line_ ? kConsoleBuffer : kFileBuffer;
  buffer_ = std::make_unique<char[]>(capacity_);
}

OutputUnit::OutputUnit() : number_(6), path_("stdout"), fd_(STDOUT_FILENO), is_console_(true), flush_each_line_(true) {
  capacity_ = kConsoleBuffer;
  buffer_ = std::make_unique<char[]>(capacity_);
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
  if (flush_each_line_) flush();
}

char* OutputUnit::reserve(std::size_t n) {
  if (closed_) throw std::logic_error("write on a closed unit " + std::to_string(number_));
  if (capacity_ - used_ < n) {
    flush();
    if (capacity_ < n) {
      capacity_ = n;
      buffer_ = std::make_unique<char[]>(capacity_);
    }
  }
  return buffer_.get() + used_;
}

void OutputUnit::commit(char* end) { used_ = static_cast<std::size_t>(end - buffer_.get()); }

void OutputUnit::end_line() {
  char* p = reserve(1);
  *p = '\n';
  commit(p + 1);
  if (flush_each_line_) flush();
}

void OutputUnit::flush() {
  if (used_ == 0 || closed_) return;
  std::size_t size = used_;
  used_ = 0;  // a failed block is not written again
  write_all(buffer_.get(), size);
}

void OutputUnit::write_all(const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t written = ::write(fd_, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) fail_io(IoErrorCode::write_error, number_, path_);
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
  bool failed = ::close(fd) != 0;
  if (!temp_path_.empty()) {
    failed = failed || ::rename(temp_path_.c_str(), path_.c_str()) != 0;
    if (failed) drop_temporary();
    temp_path_.clear();
  }
  if (failed) fail_io(IoErrorCode::write_error, number_, path_);
}

void OutputUnit::drop_temporary() noexcept {
  if (!temp_path_.empty()) ::unlink(temp_path_.c_str());
}

}  // namespace mbs
