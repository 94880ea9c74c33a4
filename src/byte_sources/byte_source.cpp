/*
 * Reads stored files through a POSIX descriptor and turns short reads, interrupted calls and early
 * ends into either exact fills or I/O errors. The base class's read_exactly and skip rest on the
 * virtual read alone, so they serve any source. In PlainFileSource, read, rewind and skip share
 * the kernel's file position and bytes_read_, while read_at touches neither.
 */
#include "byte_sources/byte_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>


namespace mbs {
namespace {

// Linux moves at most this many bytes in one read(2) (2 GiB minus one page).
constexpr std::size_t kLargestRead = 0x7ffff000;

}  // namespace

void ByteSource::read_exactly(char* buffer, std::size_t bytes) {
  while (bytes > 0) {
    const std::size_t got = read(buffer, bytes);
    // A short read is normal and just goes round again: 60 bytes of 100 leave 40 to ask for. Only
    // 0 means the end.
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
  // Opening a directory read-only succeeds, so it has to be turned away here.
  if (!stated || S_ISDIR(info.st_mode)) {
    // The reason is taken before close, which may overwrite errno. The close is needed because a
    // constructor that throws never runs its destructor.
    const int reason = stated ? EISDIR : errno;
    ::close(fd_);
    fail(IoErrorCode::open_failure, reason);
  }
  if (S_ISREG(info.st_mode)) size_ = static_cast<std::uint64_t>(info.st_size);
}

PlainFileSource::~PlainFileSource() { ::close(fd_); }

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
  // Without a known size, as for a pipe, the bytes have to be read to pass over them; read then
  // does the counting.
  if (!size_) {
    ByteSource::skip(bytes);
    return;
  }
  const off_t position = ::lseek(fd_, 0, SEEK_CUR);
  if (position < 0) fail(IoErrorCode::read_error, errno);
  // lseek goes past the end without an error, so the size is checked first: at position 900 of
  // 1000, skipping 100 lands on the end and skipping 101 fails.
  const std::uint64_t left = *size_ > static_cast<std::uint64_t>(position) ? *size_ - position : 0;
  if (bytes > left) {
    ::lseek(fd_, 0, SEEK_END);
    fail(IoErrorCode::end_of_file);
  }
  if (::lseek(fd_, static_cast<off_t>(bytes), SEEK_CUR) < 0) fail(IoErrorCode::read_error, errno);
  bytes_read_ += bytes;
}

void PlainFileSource::advise_sequential() const { ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL); }

void PlainFileSource::advise_will_need(std::uint64_t offset, std::uint64_t bytes) const {
  ::posix_fadvise(fd_, static_cast<off_t>(offset), static_cast<off_t>(bytes), POSIX_FADV_WILLNEED);
}

void PlainFileSource::read_at(std::uint64_t offset, char* buffer, std::size_t bytes) const {
  while (bytes > 0) {
    const ssize_t got = ::pread(fd_, buffer, std::min(bytes, kLargestRead), static_cast<off_t>(offset));
    // Nothing was transferred, so the same range is asked for again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) fail(IoErrorCode::read_error, errno);
    if (got == 0) fail(IoErrorCode::end_of_file);
    buffer += got;
    offset += static_cast<std::uint64_t>(got);
    bytes -= static_cast<std::size_t>(got);
  }
}

}  // namespace mbs
