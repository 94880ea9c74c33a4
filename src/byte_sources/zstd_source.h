#pragma once
// A zstd file read as the text it holds, through libzstd's streaming decoder. The file
// may hold several frames one after the other, and skippable frames among them: the data
// are every frame's text in turn, up to the end of the file. Bad data, a wrong checksum,
// or a file that ends inside a frame are error 40.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "byte_sources/byte_source.h"
#include "core/arrays.h"
#include "core/memory_plan.h"

struct ZSTD_DCtx_s;  // libzstd's; kept out of this header

namespace mbs {

class ZstdSource final : public ByteSource {
 public:
  static constexpr std::size_t default_input_bytes = kCompressedInputBytes;

  // Reads the compressed bytes from `file` (at its start) in pieces of `input_bytes`.
  explicit ZstdSource(std::unique_ptr<ByteSource> file, std::size_t input_bytes = default_input_bytes);
  ~ZstdSource() override;

  std::size_t read(char* buffer, std::size_t capacity) override;
  void rewind() override;  // starts decoding again from the file's start
  std::optional<std::uint64_t> size() const override { return std::nullopt; }
  std::uint64_t file_bytes_read() const override { return file_->file_bytes_read(); }

 private:
  struct FreeContext {
    void operator()(ZSTD_DCtx_s* context) const;
  };

  std::unique_ptr<ByteSource> file_;
  std::unique_ptr<ZSTD_DCtx_s, FreeContext> context_;
  Array1<char> input_;
  std::size_t input_bytes_;
  std::size_t input_size_ = 0;      // bytes of input_ filled
  std::size_t input_position_ = 0;  // bytes of input_ decoded
  bool file_ended_ = false;
  bool frame_complete_ = true;      // no frame begun but not ended
};

}  // namespace mbs
