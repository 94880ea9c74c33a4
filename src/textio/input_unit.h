#pragma once
// A text file open for reading on a unit number. Lines are served in place from one
// reused buffer (views stay valid until the next call), so files of many GB are read
// with no per-line allocation. Lines may end in LF or CR LF; the terminator is dropped,
// and so is a UTF-8 byte-order mark at the start of the file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <memory>
#include <string_view>

#include "byte_sources/byte_source.h"
#include "core/arrays.h"
#include "core/io_error.h"
#include "core/memory_plan.h"

namespace mbs {

class InputUnit {
 public:
  // Opens an existing file (named as it stands) through open_text_source:
  // a missing file fails with 29, any other failure with 30. Opening never creates a file.
  InputUnit(int unit_number, std::string_view file_name);
  // Large enough that a GB-sized file costs few system calls.
  static constexpr std::size_t kFirstBufferBytes = kTextBufferBytes;
  // Reads the given source, through a buffer of at most `first_buffer_bytes` until a line
  // needs more (a file smaller than that gets a buffer of its own size).
  explicit InputUnit(std::unique_ptr<ByteSource> source, std::size_t first_buffer_bytes = kFirstBufferBytes);
  InputUnit(const InputUnit&) = delete;
  InputUnit& operator=(const InputUnit&) = delete;

  int number() const { return source_->unit_number(); }
  const std::string& path() const { return source_->path(); }  // full path, for diagnostics
  const ByteSource& source() const { return *source_; }

  // The next line, without its terminator; false at the end of the file.
  bool next_line(std::string_view& line);
  // Number of the line last returned by next_line (1 for the first line of the file).
  std::int64_t line_number() const { return line_number_; }
  // The line last returned is returned again by the next call of next_line (one step
  // back only; after the end of the file was met it does nothing).
  void backspace();
  // Back to the first line.
  void rewind();
  // Line read with the format (A): the next line, blank-padded or cut to `length`.
  // The end of the file is error 24.
  std::string read_line_text(std::size_t length);

  [[noreturn]] void fail(IoErrorCode code) const { source_->fail(code); }

  // Hands the rest of the data to a reader that finds the lines itself (textio/chunk_lines.h):
  // up to `capacity` bytes, first those buffered and not yet returned as lines (a
  // byte-order mark at the file's start dropped), then the source's; 0 only at the end.
  // Lines are no longer read through next_line afterwards.
  std::size_t read_rest(char* buffer, std::size_t capacity);

 private:
  void fill();  // keeps the last line and the unread tail, reads more; sets eof_ at the end
  std::unique_ptr<ByteSource> source_;
  Array1<char> buffer_;  // from 128 KB up in huge pages: a fresh page costs ~13 us
  std::size_t capacity_ = 0;
  std::size_t begin_ = 0;           // first unread byte in buffer_
  std::size_t end_ = 0;             // one past the last valid byte in buffer_
  std::size_t scanned_ = 0;         // bytes from begin_ already searched for a line end
  std::int64_t buffer_offset_ = 0;  // file offset of buffer_[0]
  std::size_t last_line_begin_ = 0; // start of the line last returned, for backspace()
  bool has_last_line_ = false;
  std::int64_t line_number_ = 0;
  bool eof_ = false;
};

}  // namespace mbs
