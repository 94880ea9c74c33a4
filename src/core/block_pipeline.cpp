/*
 * Three counters under one mutex pace the two threads: the reader raises filled_, next() raises
 * taken_ and gives back the previous block through released_, and one condition variable wakes
 * whichever side waits.
 */
#include "core/block_pipeline.h"

#include <utility>

namespace mbs {

BlockPipeline::BlockPipeline(std::size_t block_bytes, std::int64_t n_blocks, Fill fill)
    : fill_(std::move(fill)), n_blocks_(n_blocks) {
  const auto bytes = static_cast<std::int64_t>(block_bytes);
  buffers_[0] = Array1<char>(bytes);
  if (n_blocks > 1) buffers_[1] = Array1<char>(bytes);
  reader_ = std::thread([this] { read_blocks(); });
}

BlockPipeline::~BlockPipeline() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  reader_.join();
}

void BlockPipeline::read_blocks() {
  for (std::int64_t index = 0; index < n_blocks_; ++index) {
    {
      // Block index goes into the buffer of block index - 2: wait until it is released.
      std::unique_lock lock(mutex_);
      // Blocks 0 and 1 pass at once; block 2 reuses buffer 0, so it waits for released_ >= 1, when
      // block 0 is given back.
      changed_.wait(lock, [&] { return stopping_ || released_ >= index - 1; });
      if (stopping_) return;
    }
    try {
      fill_(index, buffers_[index % 2].data());
    } catch (...) {
      std::lock_guard lock(mutex_);
      failure_ = std::current_exception();
      changed_.notify_all();
      return;
    }
    {
      std::lock_guard lock(mutex_);
      filled_ = index + 1;
    }
    changed_.notify_all();
  }
}

const char* BlockPipeline::next() {
  std::unique_lock lock(mutex_);
  released_ = taken_;  // the block handed out last is done with
  changed_.notify_all();
  changed_.wait(lock, [&] { return filled_ > taken_ || failure_ != nullptr; });
  // Blocks filled before a failure are still handed out; the exception is raised only when none is
  // left.
  if (filled_ <= taken_) std::rethrow_exception(failure_);
  return buffers_[taken_++ % 2].data();
}

}  // namespace mbs
