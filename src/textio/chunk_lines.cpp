/*
 * Finds lines inside buffers the caller supplies, refilling the current one whenever it holds no
 * complete line. start() must come before next_line(), which works on the buffer set there. Bytes
 * between scanned_ and filled_ are read but not yet returned, and start() carries them into the
 * next buffer.
 */
#include "textio/chunk_lines.h"

#include <algorithm>
#include <cstring>

#include "textio/line_end.h"

namespace mbs {
namespace {

constexpr std::size_t kSmallestBuffer = 4096;

}  // namespace

void LineBuffer::reserve(std::size_t bytes) {
  if (bytes > capacity_) grow(bytes);
}

// Capacity at least doubles: a buffer of 4096 bytes asked to hold 5000 gets 8192.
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
  // The buffer before is still read here, so it must stay alive and unchanged until its rest is
  // copied.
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
  // Growing a full buffer first leaves the read some room, so zero bytes can be taken as the end
  // of the data.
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
  std::size_t searched = 0;  // bytes after the line's start that hold no line end
  std::size_t length;
  std::size_t takes;
  // After read_more() sets ended_, the search runs once more, so a last line without a terminator
  // is still found.
  while (!find_line(buffer.data_.data() + buffer.scanned_, buffer.filled_ - buffer.scanned_, searched, ended_, length,
                    takes)) {
    if (ended_) return false;
    read_more();
  }
  begin = buffer.scanned_;
  end = begin + length;
  buffer.scanned_ += takes;
  ++line_number_;
  return true;
}

}  // namespace mbs
