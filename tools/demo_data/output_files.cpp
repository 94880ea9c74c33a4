/*
 * Writes the generator's text and binary files, turning failures of the C library into exceptions
 * that name the path. TextFile's methods append formatted numbers to a buffer, while RecordWriter
 * sends one record of known length straight to an OutputFile, cut into subrecords framed by 32-bit
 * length markers. A record needs its constructor, then appends adding up to the announced size,
 * then one finish(), and the file is closed afterwards.
 */
#include "output_files.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace demo {
namespace {

// Takes the reason from errno, so it has to be called directly after the call that failed.
[[noreturn]] void fail(const std::filesystem::path& path, std::string_view what) {
  throw std::runtime_error("cannot " + std::string(what) + " " + path.string() + ": " + std::strerror(errno));
}

}  // namespace

OutputFile::OutputFile(std::filesystem::path path) : path_(std::move(path)) {
  file_ = std::fopen(path_.c_str(), "wb");
  if (file_ == nullptr) fail(path_, "create");
}

// Ignores the result of fclose, since a destructor should not throw; only an explicit close()
// reports data that could not be flushed.
OutputFile::~OutputFile() {
  if (file_ != nullptr) std::fclose(file_);
}

void OutputFile::write(const void* data, std::size_t bytes) {
  if (bytes > 0 && std::fwrite(data, 1, bytes, file_) != bytes) fail(path_, "write");
}

void OutputFile::close() {
  // file_ is cleared before fclose, so neither a second close() nor the destructor closes the
  // stream again, even when fail throws.
  std::FILE* file = std::exchange(file_, nullptr);
  if (file != nullptr && std::fclose(file) != 0) fail(path_, "write");
}

void TextFile::put_integer(std::int64_t value) {
  char digits[24];
  auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  buffer_.append(digits, end);
}

void TextFile::put_integer(std::int64_t value, int width) {
  char digits[24];
  auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  const auto length = static_cast<int>(end - digits);
  // Pads on the left: 1000 in width 10 gets six spaces. A longer number is written in full, not
  // cut.
  if (length < width) buffer_.append(static_cast<std::size_t>(width - length), ' ');
  buffer_.append(digits, end);
}

void TextFile::put_fixed(double value, int decimals) {
  char digits[64];
  auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals);
  if (result.ec != std::errc()) throw std::runtime_error("value too large to write: " + std::to_string(value));
  buffer_.append(digits, result.ptr);
}

// Without a precision, to_chars gives the shortest text that reads back as the same double.
void TextFile::put_exact(double value) {
  char digits[32];
  auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  buffer_.append(digits, end);
}

RecordWriter::RecordWriter(OutputFile& file, std::uint64_t record_bytes, std::int32_t max_subrecord)
    : file_(file), remaining_(record_bytes), max_subrecord_(max_subrecord) {
  // Checked before the first marker is written; with a size of zero, append could never advance.
  if (max_subrecord < 1) throw std::invalid_argument("a subrecord must hold at least one byte");
  open_subrecord();
}

void RecordWriter::put_marker(std::int32_t value) {
  static_assert(std::endian::native == std::endian::little, "the record markers are written little-endian");
  file_.write(&value, sizeof value);
}

void RecordWriter::open_subrecord() {
  subrecord_size_ = static_cast<std::int32_t>(std::min<std::uint64_t>(remaining_, max_subrecord_));
  const bool continues = remaining_ > static_cast<std::uint64_t>(subrecord_size_);
  // A negative leading marker says that another subrecord follows. Ten bytes with a limit of 4
  // give subrecords of 4, 4 and 2 with leading markers -4, -4, 2 and trailing markers 4, -4, -2.
  put_marker(continues ? -subrecord_size_ : subrecord_size_);
  subrecord_left_ = subrecord_size_;
}

void RecordWriter::append(const void* data, std::size_t bytes) {
  if (bytes > remaining_) throw std::logic_error("more data than the record holds");
  auto* at = static_cast<const char*>(data);
  while (bytes > 0) {
    // A full subrecord is closed only when more data arrives, which leaves the last one for
    // finish().
    if (subrecord_left_ == 0) {  // the open subrecord is full and the record goes on
      put_marker(subrecords_ == 0 ? subrecord_size_ : -subrecord_size_);
      ++subrecords_;
      open_subrecord();
    }
    const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(bytes, subrecord_left_));
    file_.write(at, piece);
    at += piece;
    bytes -= piece;
    subrecord_left_ -= static_cast<std::int64_t>(piece);
    remaining_ -= piece;
  }
}

void RecordWriter::finish() {
  if (remaining_ != 0 || subrecord_left_ != 0) throw std::logic_error("the record is incomplete");
  // A negative trailing marker says that a subrecord came before this one. An empty record is just
  // two zero markers.
  put_marker(subrecords_ == 0 ? subrecord_size_ : -subrecord_size_);
}

}  // namespace demo
