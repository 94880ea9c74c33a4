#pragma once
// A source that reads another one ahead on a thread of its own, so that producing the
// bytes (decompressing them, or waiting on the disk) overlaps with parsing them.
//
// Two reused chunks take turns: the thread fills one while the consumer copies out of the
// other, so memory stays at two chunks whatever the file's size. A failure on the thread
// travels back as an std::exception_ptr in the chunk where it happened and is rethrown by
// read() once the bytes before it were delivered: errors come in file order, and only the
// consumer's thread ever throws them. rewind() and destruction stop the thread first.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "textio/byte_source.h"

namespace mbs {

class PrefetchSource final : public ByteSource {
 public:
  static constexpr std::size_t default_chunk_bytes = std::size_t{1} << 20;

  explicit PrefetchSource(std::unique_ptr<ByteSource> inner, std::size_t chunk_bytes = default_chunk_bytes);
  ~PrefetchSource() override;

  std::size_t read(char* buffer, std::size_t capacity) override;
  void rewind() override;
  std::optional<std::uint64_t> size() const override { return inner_->size(); }
  // Bytes the thread has taken from the file so far, read-ahead included.
  std::uint64_t file_bytes_read() const override;

 private:
  struct Chunk {
    std::unique_ptr<char[]> data;  // chunk_bytes_ bytes, reused
    std::size_t size = 0;          // bytes of data filled
    bool full = false;             // handed to the consumer, not yet given back
    bool last = false;             // the data end after these bytes
    std::exception_ptr error;      // raised after these bytes (implies last)
  };

  void start();
  void stop();      // asks the thread to stop and joins it
  void produce();   // the thread's loop

  std::unique_ptr<ByteSource> inner_;
  std::size_t chunk_bytes_;
  Chunk chunks_[2];
  mutable std::mutex mutex_;
  std::condition_variable changed_;  // a chunk was filled or given back, or stop_ set
  bool stop_ = false;
  std::uint64_t file_bytes_ = 0;     // inner_->file_bytes_read() after the last fill
  int current_ = 0;                  // chunk the consumer reads from
  std::size_t position_ = 0;         // consumer's offset in chunks_[current_]
  std::thread thread_;
};

}  // namespace mbs
