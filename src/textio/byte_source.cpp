#include "textio/byte_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace mbs {
namespace {

// Linux moves at most this many bytes in one read(2) (2 GiB minus one page).
constexpr std::size_t kLargestRead = 0x7ffff000;

// Reads below this size stay on one thread: handing half over costs more than it saves.
constexpr std::size_t kSplitReadsFrom = std::size_t{4} << 20;

// Reads [offset, offset + bytes) of the file: 0, or the errno of the failure, or -1 when
// the file ends first.
int read_all_at(int fd, char* buffer, std::size_t bytes, std::uint64_t offset) {
  while (bytes > 0) {
    const ssize_t got = ::pread(fd, buffer, std::min(bytes, kLargestRead), static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) return -1;
    buffer += got;
    bytes -= static_cast<std::size_t>(got);
    offset += static_cast<std::uint64_t>(got);
  }
  return 0;
}

}  // namespace

// One job at a time: the caller starts it, copies its own half, then waits for this one.
class PlainFileSource::CopyHelper {
 public:
  explicit CopyHelper(int fd) : fd_(fd), thread_([this] { run(); }) {}
  ~CopyHelper() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }

  void start(char* buffer, std::size_t bytes, std::uint64_t offset) {
    {
      std::lock_guard lock(mutex_);
      buffer_ = buffer;
      bytes_ = bytes;
      offset_ = offset;
      pending_ = true;
    }
    changed_.notify_all();
  }
  // The job's result, as read_all_at gives it.
  int wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !pending_; });
    return status_;
  }

 private:
  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [&] { return stopping_ || pending_; });
      if (stopping_) return;
      lock.unlock();
      const int status = read_all_at(fd_, buffer_, bytes_, offset_);
      lock.lock();
      status_ = status;
      pending_ = false;
      changed_.notify_all();
    }
  }

  int fd_;
  std::mutex mutex_;
  std::condition_variable changed_;
  char* buffer_ = nullptr;
  std::size_t bytes_ = 0;
  std::uint64_t offset_ = 0;
  bool pending_ = false;
  bool stopping_ = false;
  int status_ = 0;
  std::thread thread_;  // last: started when everything else exists
};

void ByteSource::read_exactly(char* buffer, std::size_t bytes) {
  while (bytes > 0) {
    const std::size_t got = read(buffer, bytes);
    if (got == 0) fail(IoErrorCode::end_of_file);
    buffer += got;
    bytes -= got;
  }
}

void ByteSource::skip(std::uint64_t bytes) {
  char scratch[65536];
  while (bytes > 0) {
    const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(bytes, sizeof scratch));
    read_exactly(scratch, take);
    bytes -= take;
  }
}

PlainFileSource::PlainFileSource(int unit_number, std::string_view file_name)
    : ByteSource(unit_number, full_path(file_name)) {
  const std::string name(file_name);
  // O_RDONLY without O_CREAT: a missing input is reported, never left behind empty.
  fd_ = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  // "file not found" says it all; other failures carry the system's reason.
  if (fd_ < 0 && errno == ENOENT) fail(IoErrorCode::file_not_found);
  if (fd_ < 0) fail(IoErrorCode::open_failure, errno);
  struct stat info;
  const bool stated = ::fstat(fd_, &info) == 0;
  if (!stated || S_ISDIR(info.st_mode)) {
    const int reason = stated ? EISDIR : errno;
    ::close(fd_);
    fail(IoErrorCode::open_failure, reason);
  }
  if (S_ISREG(info.st_mode)) size_ = static_cast<std::uint64_t>(info.st_size);
}

PlainFileSource::~PlainFileSource() {
  helper_.reset();  // its thread may use the descriptor until it stops
  ::close(fd_);
}

void PlainFileSource::read_exactly(char* buffer, std::size_t bytes) {
  const off_t position = bytes >= kSplitReadsFrom && size_ ? ::lseek(fd_, 0, SEEK_CUR) : -1;
  // Anything but a large read of bytes that the file holds goes the plain way, which
  // also meets a short file where the caller expects it.
  if (position < 0 || *size_ < static_cast<std::uint64_t>(position) + bytes) {
    ByteSource::read_exactly(buffer, bytes);
    return;
  }
  if (!helper_) helper_ = std::make_unique<CopyHelper>(fd_);
  const std::size_t first = bytes / 2;
  const auto offset = static_cast<std::uint64_t>(position);
  helper_->start(buffer + first, bytes - first, offset + first);
  const int mine = read_all_at(fd_, buffer, first, offset);
  const int theirs = helper_->wait();
  for (const int status : {mine, theirs}) {
    if (status == -1) fail(IoErrorCode::end_of_file);  // the file shrank under the run
    if (status != 0) fail(IoErrorCode::read_error, status);
  }
  if (::lseek(fd_, static_cast<off_t>(offset + bytes), SEEK_SET) < 0) fail(IoErrorCode::read_error, errno);
  bytes_read_ += bytes;
}

std::size_t PlainFileSource::read(char* buffer, std::size_t capacity) {
  for (;;) {
    const ssize_t got = ::read(fd_, buffer, std::min(capacity, kLargestRead));
    if (got >= 0) {
      bytes_read_ += static_cast<std::uint64_t>(got);
      return static_cast<std::size_t>(got);
    }
    if (errno != EINTR) fail(IoErrorCode::read_error, errno);
  }
}

void PlainFileSource::rewind() {
  if (::lseek(fd_, 0, SEEK_SET) != 0) fail(IoErrorCode::read_error, errno);
  bytes_read_ = 0;
}

void PlainFileSource::skip(std::uint64_t bytes) {
  if (!size_) {
    ByteSource::skip(bytes);
    return;
  }
  const off_t position = ::lseek(fd_, 0, SEEK_CUR);
  if (position < 0) fail(IoErrorCode::read_error, errno);
  const std::uint64_t left = *size_ > static_cast<std::uint64_t>(position) ? *size_ - position : 0;
  if (bytes > left) {
    ::lseek(fd_, 0, SEEK_END);
    fail(IoErrorCode::end_of_file);
  }
  if (::lseek(fd_, static_cast<off_t>(bytes), SEEK_CUR) < 0) fail(IoErrorCode::read_error, errno);
  bytes_read_ += bytes;
}

void PlainFileSource::advise_sequential() const { ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL); }

}  // namespace mbs
