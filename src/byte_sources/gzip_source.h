#pragma once
// A gzip file read as the text it holds, inflated with ISA-L's igzip (several times
// zlib's speed on this kind of CPU; figures in docs/PERFORMANCE.md).
//
// A gzip file may hold several members one after the other, and BGZF files are exactly
// that (many members of at most 64 KiB, then an empty one): the data are every member's
// text in turn, up to the end of the file. Bad data, a wrong checksum or length, bytes
// after a member that do not start another one, or a file that ends inside a member are
// error 40.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "byte_sources/byte_source.h"
#include "core/arrays.h"
#include "core/memory_plan.h"

struct inflate_state;  // ISA-L's; kept out of this header

namespace mbs {

class GzipSource final : public ByteSource {
 public:
  static constexpr std::size_t default_input_bytes = kCompressedInputBytes;

  // Reads the compressed bytes from `file` (at its start) in pieces of `input_bytes`.
  explicit GzipSource(std::unique_ptr<ByteSource> file, std::size_t input_bytes = default_input_bytes);
  ~GzipSource() override;

  std::size_t read(char* buffer, std::size_t capacity) override;
  void rewind() override;  // starts inflating again from the file's start
  std::optional<std::uint64_t> size() const override { return std::nullopt; }
  std::uint64_t file_bytes_read() const override { return file_->file_bytes_read(); }

 private:
  void start_member();
  bool refill();  // more compressed bytes; false at the end of the file

  std::unique_ptr<ByteSource> file_;
  std::unique_ptr<inflate_state> state_;
  Array1<char> input_;
  std::size_t input_bytes_;
  bool file_ended_ = false;
  bool between_members_ = false;  // a member ended; the next byte starts another or the end
};

}  // namespace mbs
