#pragma once
// Buffered output files of the generator: text lines built in memory and written in
// large blocks, and the length-marked binary record of "ZPZZP-1.bin". Every failure
// (open, write, close) throws std::runtime_error naming the file.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace demo {

class OutputFile {
 public:
  explicit OutputFile(std::filesystem::path path);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void write(const void* data, std::size_t bytes);
  // Flushes and closes, reporting a failure (a full disk shows here at the latest).
  void close();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::FILE* file_ = nullptr;
};

class TextFile {
 public:
  explicit TextFile(std::filesystem::path path) : file_(std::move(path)) { buffer_.reserve(kFlushAt + 4096); }

  void put(char c) { buffer_.push_back(c); }
  void put(std::string_view text) { buffer_.append(text); }
  void put_integer(std::int64_t value);
  // Right-justified in `width` columns (wider values take the room they need).
  void put_integer(std::int64_t value, int width);
  void put_fixed(double value, int decimals);
  // The shortest text that reads back as exactly this double.
  void put_exact(double value);
  void end_line() {
    buffer_.push_back('\n');
    if (buffer_.size() >= kFlushAt) flush();
  }
  void close() {
    flush();
    file_.close();
  }

 private:
  static constexpr std::size_t kFlushAt = std::size_t{1} << 20;
  void flush() {
    file_.write(buffer_.data(), buffer_.size());
    buffer_.clear();
  }
  OutputFile file_;
  std::string buffer_;
};

// One record of a sequential unformatted file, written as subrecords of at most
// `max_subrecord` data bytes: a leading 4-byte little-endian length marker, negative when
// the record goes on in a further subrecord; the data; a trailing marker holding the
// length, negative for every subrecord after the first. The record's total size is
// known up front, so the data can be streamed in pieces of any size.
class RecordWriter {
 public:
  RecordWriter(OutputFile& file, std::uint64_t record_bytes, std::int32_t max_subrecord);
  void append(const void* data, std::size_t bytes);
  // Checks that exactly `record_bytes` were appended.
  void finish();

 private:
  void open_subrecord();
  void put_marker(std::int32_t value);
  OutputFile& file_;
  std::uint64_t remaining_;         // record bytes not yet written
  std::int32_t max_subrecord_;
  std::int64_t subrecord_left_ = 0; // data bytes still to go in the open subrecord
  std::int32_t subrecord_size_ = 0;
  int subrecords_ = 0;
};

}  // namespace demo
