#pragma once
// Where the text layer's bytes come from. Every input file is read through one ByteSource:
// the text units and the matrix's record reader never open or read a file themselves, so
// a source that decompresses, or one that reads ahead on a thread of its own, slots in
// below them without any reader above the text layer knowing.
//
// A source is opened for a unit number and a file name, and every failure it meets is
// the I/O diagnostic of that unit and the file's full path.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/io_error.h"

namespace mbs {

class ByteSource {
 public:
  ByteSource(int unit_number, std::string path) : unit_number_(unit_number), path_(std::move(path)) {}
  virtual ~ByteSource() = default;
  ByteSource(const ByteSource&) = delete;
  ByteSource& operator=(const ByteSource&) = delete;

  // Up to `capacity` bytes of the data into `buffer`; 0 only at the end of the data.
  virtual std::size_t read(char* buffer, std::size_t capacity) = 0;
  // Back to the first byte of the data.
  virtual void rewind() = 0;
  // Bytes of data the source delivers in all, when known before reading them.
  virtual std::optional<std::uint64_t> size() const = 0;
  // Bytes taken from the file so far (compressed bytes for a compressed file): what a
  // progress bar counts against the file's size on disk.
  virtual std::uint64_t file_bytes_read() const = 0;

  int unit_number() const { return unit_number_; }
  const std::string& path() const { return path_; }  // full path, for diagnostics
  // os_error: the errno of a failed system call, printed as the reason (0: none).
  [[noreturn]] void fail(IoErrorCode code, int os_error = 0) const { fail_io(code, unit_number_, path_, os_error); }

  // Fills [buffer, buffer + bytes) exactly; data that end first are error 24.
  void read_exactly(char* buffer, std::size_t bytes);
  // Passes over `bytes` bytes of data; data that end first are error 24.
  virtual void skip(std::uint64_t bytes);

 private:
  int unit_number_;
  std::string path_;
};

// A file read as it is stored. Owns the one open and read loop of the program: a missing
// file is error 29, any other failure to open (a directory included) 30, a failed read 39.
class PlainFileSource final : public ByteSource {
 public:
  PlainFileSource(int unit_number, std::string_view file_name);
  ~PlainFileSource() override;

  std::size_t read(char* buffer, std::size_t capacity) override;
  void rewind() override;
  std::optional<std::uint64_t> size() const override { return size_; }
  std::uint64_t file_bytes_read() const override { return bytes_read_; }
  // A seek where the file's size is known, which tells at once whether the bytes exist.
  void skip(std::uint64_t bytes) override;

  // Tells the kernel that the file is read once from front to back.
  void advise_sequential() const;
  // Asks the kernel to start reading these bytes now, ahead of a read of them.
  void advise_will_need(std::uint64_t offset, std::uint64_t bytes) const;
  // Fills [buffer, buffer + bytes) from `offset` of the file, leaving the read position as
  // it is: safe on several threads at once. Data that end first are error 24.
  void read_at(std::uint64_t offset, char* buffer, std::size_t bytes) const;

 private:
  int fd_ = -1;
  std::optional<std::uint64_t> size_;  // known for a regular file
  std::uint64_t bytes_read_ = 0;
};

// Where a compressed text input is decompressed: on a thread of its own ahead of the
// reader (a reader that parses on the thread that reads), or on the reader's thread, into
// the reader's own buffer (a reader that hands the text to other threads to parse, and so
// already overlaps reading with parsing).
enum class Decompression { ahead, in_reader };

// The source for a text input, chosen by the file's first bytes, never by its name: a
// gzip or BGZF file (1f 8b) or a zstd file (28 b5 2f fd, or a skippable frame) is read
// as the text it holds, decompressed where `decompression` says; any other file, and
// anything not a regular file, as it is stored (a PlainFileSource).
// Defined in text_source.cpp.
std::unique_ptr<ByteSource> open_text_source(int unit_number, std::string_view file_name,
                                             Decompression decompression = Decompression::ahead);

}  // namespace mbs
