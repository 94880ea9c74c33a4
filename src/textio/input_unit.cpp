#include "textio/input_unit.h"

#include <algorithm>
#include <cstring>

#include "textio/fixed_text.h"
#include "textio/line_end.h"

namespace mbs {
namespace {

// A small file gets a buffer of its own size, so that opening the parameter file touches
// one page, not a thousand.
constexpr std::size_t min_capacity = 4096;
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

}  // namespace

InputUnit::InputUnit(int unit_number, std::string_view file_name)
    : InputUnit(open_text_source(unit_number, file_name)) {}

InputUnit::InputUnit(std::unique_ptr<ByteSource> source, std::size_t first_buffer_bytes)
    : source_(std::move(source)) {
  capacity_ = std::max(first_buffer_bytes, min_capacity);
  if (const std::optional<std::uint64_t> size = source_->size()) {
    capacity_ = static_cast<std::size_t>(std::clamp<std::uint64_t>(*size + 1, min_capacity, capacity_));
  }
  buffer_ = Array1<char>(static_cast<std::int64_t>(capacity_));
}

void InputUnit::fill() {
  // The line last returned stays in the buffer so that backspace() can serve it again.
  const std::size_t keep_from = has_last_line_ ? last_line_begin_ : begin_;
  if (keep_from > 0) {
    std::memmove(buffer_.data(), buffer_.data() + keep_from, end_ - keep_from);
    buffer_offset_ += static_cast<std::int64_t>(keep_from);
    begin_ -= keep_from;
    end_ -= keep_from;
    last_line_begin_ -= std::min(last_line_begin_, keep_from);
  }
  if (end_ == capacity_) {  // one line longer than the whole buffer
    const std::size_t grown = capacity_ * 2;
    Array1<char> larger(static_cast<std::int64_t>(grown));
    std::memcpy(larger.data(), buffer_.data(), end_);
    buffer_ = std::move(larger);
    capacity_ = grown;
  }
  // One read may return less than asked for; keep reading until the buffer is full.
  while (end_ < capacity_) {
    const std::size_t got = source_->read(buffer_.data() + end_, capacity_ - end_);
    if (got == 0) {
      eof_ = true;
      return;
    }
    end_ += got;
  }
}

bool InputUnit::next_line(std::string_view& line) {
  std::size_t length;
  std::size_t takes;
  while (!find_line(buffer_.data() + begin_, end_ - begin_, scanned_, eof_, length, takes)) {
    if (eof_) {
      has_last_line_ = false;  // the end was met: a backspace now leaves it in place
      return false;
    }
    fill();
  }
  std::size_t start = begin_;
  // Windows editors begin a UTF-8 file with a byte-order mark: it is not part of the
  // first line's text (a file name, a heading, an ID).
  if (line_number_ == 0 && buffer_offset_ + static_cast<std::int64_t>(begin_) == 0 && length >= kUtf8Bom.size() &&
      std::string_view(buffer_.data(), kUtf8Bom.size()) == kUtf8Bom) {
    start += kUtf8Bom.size();
    length -= kUtf8Bom.size();
  }
  line = std::string_view(buffer_.data() + start, length);
  last_line_begin_ = begin_;
  has_last_line_ = true;
  begin_ += takes;
  scanned_ = 0;
  ++line_number_;
  return true;
}

void InputUnit::backspace() {
  if (!has_last_line_) return;
  begin_ = last_line_begin_;
  scanned_ = 0;
  has_last_line_ = false;
  --line_number_;
}

void InputUnit::rewind() {
  has_last_line_ = false;
  scanned_ = 0;
  line_number_ = 0;
  if (buffer_offset_ == 0) {  // the buffer still starts at the file's start
    begin_ = 0;
    return;
  }
  source_->rewind();
  begin_ = end_ = 0;
  buffer_offset_ = 0;
  eof_ = false;
}

std::size_t InputUnit::read_rest(char* buffer, std::size_t capacity) {
  has_last_line_ = false;
  scanned_ = 0;
  // At the file's start its first bytes are buffered first, so that a byte-order mark is seen.
  const bool at_start = buffer_offset_ == 0 && begin_ == 0;
  if (at_start && end_ == 0 && !eof_) fill();
  if (at_start && end_ >= kUtf8Bom.size() && std::string_view(buffer_.data(), kUtf8Bom.size()) == kUtf8Bom) {
    begin_ = kUtf8Bom.size();
  }
  if (begin_ == end_) return eof_ ? 0 : source_->read(buffer, capacity);
  const std::size_t n = std::min(capacity, end_ - begin_);
  std::memcpy(buffer, buffer_.data() + begin_, n);
  begin_ += n;
  return n;
}

std::string InputUnit::read_line_text(std::size_t length) {
  std::string_view line;
  if (!next_line(line)) fail(IoErrorCode::end_of_file);
  return fixed_text(line, length);
}

}  // namespace mbs
