#include "textio/chunk_lines.h"

#include <algorithm>
#include <cstring>

namespace mbs {
namespace {

constexpr std::size_t kSmallestBuffer = 4096;

}  // namespace

void LineBuffer::reserve(std::size_t bytes) {
  if (bytes > capacity_) grow(bytes);
}

void LineBuffer::grow(std::size_t at_least) {
  const std::size_t capacity = std::max({at_least, capacity_ * 2, kSmallestBuffer});
  Array1<char> larger(static_cast<std::int64_t>(capacity));
  if (filled_ > 0) std::memcpy(larger.data(), data_.data(), filled_);
  data_ = std::move(larger);
  capacity_ = capacity;
}

ChunkLines::ChunkLines(InputUnit& unit) : unit_(unit), line_number_(unit.line_number()) {}

void ChunkLines::start(LineBuffer& buffer) {
  if (&buffer == buffer_) {  // the same buffer again: its unread bytes move to its front
    const std::size_t rest = buffer.filled_ - buffer.scanned_;
    // With nothing left the buffer may not even exist yet.
    if (rest > 0) std::memmove(buffer.data_.data(), buffer.data_.data() + buffer.scanned_, rest);
    buffer.filled_ = rest;
    buffer.scanned_ = 0;
    return;
  }
  const LineBuffer* before = buffer_;
  buffer.filled_ = 0;
  buffer.scanned_ = 0;
  if (before != nullptr && before->scanned_ < before->filled_) {
    const std::size_t rest = before->filled_ - before->scanned_;
    buffer.reserve(rest);
    std::memcpy(buffer.data_.data(), before->data_.data() + before->scanned_, rest);
    buffer.filled_ = rest;
  }
  buffer_ = &buffer;
}

bool ChunkLines::read_more() {
  LineBuffer& buffer = *buffer_;
  if (ended_) return false;
  if (buffer.filled_ == buffer.capacity_) buffer.grow(buffer.capacity_ * 2);
  const std::size_t got = unit_.read_rest(buffer.data_.data() + buffer.filled_, buffer.capacity_ - buffer.filled_);
  if (got == 0) {
    ended_ = true;
    return false;
  }
  buffer.filled_ += got;
  return true;
}

bool ChunkLines::next_line(std::size_t& begin, std::size_t& end) {
  LineBuffer& buffer = *buffer_;
  std::size_t searched = buffer.scanned_;  // bytes before it hold no line end
  for (;;) {
    const char* data = buffer.data_.data();
    const void* newline =
        buffer.filled_ > searched ? std::memchr(data + searched, '\n', buffer.filled_ - searched) : nullptr;
    if (newline != nullptr) {
      end = static_cast<std::size_t>(static_cast<const char*>(newline) - data);
      begin = buffer.scanned_;
      buffer.scanned_ = end + 1;
      break;
    }
    searched = buffer.filled_;
    if (!read_more()) {
      if (buffer.scanned_ == buffer.filled_) return false;
      begin = buffer.scanned_;  // a last line without terminator
      end = buffer.scanned_ = buffer.filled_;
      break;
    }
  }
  if (end > begin && buffer.data_[end - 1] == '\r') --end;
  ++line_number_;
  return true;
}

}  // namespace mbs
