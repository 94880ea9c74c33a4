#pragma once
// A source that reads another one ahead on a thread of its own (core/read_ahead.h), so
// that producing the bytes (decompressing them, or waiting on the disk) overlaps with
// parsing them. Memory stays at two chunks whatever the file's size; a failure on the
// thread is raised by read() once the bytes before it were delivered, so errors come in
// file order and only the consumer's thread ever throws them. rewind() and destruction
// stop the thread first.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <span>

#include "byte_sources/byte_source.h"
#include "core/memory_plan.h"
#include "core/read_ahead.h"

namespace mbs {

class PrefetchSource final : public ByteSource {
 public:
  static constexpr std::size_t default_chunk_bytes = kReadAheadPieceBytes;

  explicit PrefetchSource(std::unique_ptr<ByteSource> inner, std::size_t chunk_bytes = default_chunk_bytes);

  std::size_t read(char* buffer, std::size_t capacity) override;
  void rewind() override;
  std::optional<std::uint64_t> size() const override { return inner_->size(); }
  // Bytes the thread has taken from the file so far, read-ahead included.
  std::uint64_t file_bytes_read() const override { return file_bytes_.load(); }

 private:
  void start();
  // Fills one chunk from the inner source; on the thread.
  bool fill(char* buffer, std::size_t& filled);

  std::unique_ptr<ByteSource> inner_;
  std::size_t chunk_bytes_;
  std::atomic<std::uint64_t> file_bytes_{0};  // inner_->file_bytes_read() after the last fill
  std::span<const char> chunk_;               // what the consumer has not yet copied of the current chunk
  std::exception_ptr rewind_failure_;         // a failed rewind: no thread runs, reads raise it
  std::optional<ReadAhead> ahead_;            // last: its thread stops before the rest goes
};

}  // namespace mbs
