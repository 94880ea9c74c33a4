#pragma once
// Reading overlapped with computing: a reader thread fills the next of two reused buffers
// while the consumer works on the current one. The buffers are reused for every block, so
// their pages stay warm and memory stays bounded whatever the size of the data.
//
// An exception thrown by the fill function on the reader thread travels back as an
// std::exception_ptr and is raised by next(), on the consumer's thread, in block order:
// the consumer alone prints, so messages keep their order.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

#include "core/arrays.h"

namespace mbs {

class BlockPipeline {
 public:
  // Fills block `index` into `buffer` (of block_bytes bytes); runs on the reader thread.
  using Fill = std::function<void(std::int64_t index, char* buffer)>;

  BlockPipeline(std::size_t block_bytes, std::int64_t n_blocks, Fill fill);
  ~BlockPipeline();  // stops the reader and waits for it
  BlockPipeline(const BlockPipeline&) = delete;
  BlockPipeline& operator=(const BlockPipeline&) = delete;

  // The next block, filled; valid until the following call. Raises the reader's exception.
  const char* next();

 private:
  void read_blocks();

  Fill fill_;
  std::int64_t n_blocks_;
  Array1<char> buffers_[2];
  std::mutex mutex_;
  std::condition_variable changed_;
  std::int64_t filled_ = 0;    // blocks the reader has finished
  std::int64_t released_ = 0;  // blocks the consumer is done with
  std::int64_t taken_ = 0;     // blocks handed to the consumer
  std::exception_ptr failure_;
  bool stopping_ = false;
  std::thread reader_;  // last: started when everything else exists
};

}  // namespace mbs
