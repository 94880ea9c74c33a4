#pragma once
// A BGZF file (bgzip's: gzip members of at most 64 KiB, each naming its compressed size in
// a 'BC' extra field and its text size in its last four bytes) read as the text it holds,
// its blocks inflated on two threads at once. The blocks are independent and the sizes
// say where each block's text goes, so the two threads inflate straight into the caller's
// buffer, in file order, with nothing copied after them.
//
// The data and the errors are GzipSource's: a member that is not a BGZF block (another
// gzip member, bytes that are not gzip) hands the rest over to a GzipSource, which reads
// the file again from its start and passes over the text already given.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/arrays.h"
#include "byte_sources/byte_source.h"
#include "byte_sources/gzip_source.h"

namespace mbs {

class BgzfSource final : public ByteSource {
 public:
  // Reads the compressed bytes from `file` (at its start).
  explicit BgzfSource(std::unique_ptr<ByteSource> file);
  ~BgzfSource() override;

  std::size_t read(char* buffer, std::size_t capacity) override;
  void rewind() override;
  std::optional<std::uint64_t> size() const override { return std::nullopt; }
  std::uint64_t file_bytes_read() const override;

  // True when `start` (at least 18 bytes) begins a BGZF block.
  static bool starts_block(const unsigned char* start, std::size_t size);

 private:
  struct Block {
    const unsigned char* data;
    std::size_t size;      // compressed, the whole member
    char* text;            // where its text goes
    std::uint32_t text_size;
  };
  class Inflater;  // the second thread

  // The next whole block in the input (reading more of the file when `may_read`); false
  // when none is there. A member that is not a block sets switch_to_gzip_.
  bool next_block(Block& block, bool may_read);
  void switch_to_gzip();

  std::unique_ptr<ByteSource> file_;
  Array1<unsigned char> input_;  // compressed bytes, touched only as far as read
  std::size_t input_begin_ = 0, input_end_ = 0;
  bool file_ended_ = false;
  bool switch_to_gzip_ = false;
  std::uint64_t delivered_ = 0;           // text bytes given so far
  std::vector<char> spill_;               // a block's text larger than the caller's room
  std::size_t spill_begin_ = 0;
  std::vector<Block> blocks_;             // of one read
  std::unique_ptr<GzipSource> gzip_;      // after a member that is not a block
  std::unique_ptr<Inflater> inflater_;    // started at the first read with two blocks
};

}  // namespace mbs
