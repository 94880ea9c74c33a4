#pragma once
// Lines read in place, for a reader that hands whole chunks of lines to other threads: the
// bytes go from the source straight into the chunk's buffer, each line is found where it
// lies, and the bytes after the last line taken move to the front of the next chunk's
// buffer. No line is copied on its own, and no buffer is touched once its chunk is done.
// The lines are InputUnit's: LF or CR LF ends a line, the last line needs no terminator.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#include "core/arrays.h"
#include "textio/input_unit.h"

namespace mbs {

// A chunk's bytes. Lines are kept as places (offsets), which stay valid when the buffer
// grows for a line longer than it.
class LineBuffer {
 public:
  // Room for `bytes` before the first growth.
  void reserve(std::size_t bytes);
  // The memory that holds the room reserved, as it stands now.
  std::pair<void*, std::size_t> block() { return {data_.data(), capacity_}; }
  std::string_view line(std::size_t begin, std::size_t end) const { return {data_.data() + begin, end - begin}; }

 private:
  friend class ChunkLines;
  void grow(std::size_t at_least);
  Array1<char> data_;  // the arrays' memory: huge pages for chunks of 128 KB and more
  std::size_t capacity_ = 0;
  std::size_t filled_ = 0;   // bytes read into it
  std::size_t scanned_ = 0;  // start of the first byte not yet returned as a line
};

class ChunkLines {
 public:
  // Takes the unit's data from where its lines stand (lines read through the unit before
  // keep their numbers).
  explicit ChunkLines(InputUnit& unit);

  // Lines now go into `buffer`; the bytes read but not returned as lines move to its
  // front from the buffer before (which may be the same one).
  void start(LineBuffer& buffer);
  // The next line of the data, as its place in the current buffer (terminator dropped);
  // false at the end of the data.
  bool next_line(std::size_t& begin, std::size_t& end);
  // Number of the line last returned (1 for the file's first line).
  std::int64_t line_number() const { return line_number_; }

 private:
  bool read_more();  // false at the end of the data

  InputUnit& unit_;
  LineBuffer* buffer_ = nullptr;
  std::int64_t line_number_;
  bool ended_ = false;
};

}  // namespace mbs
