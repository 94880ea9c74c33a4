/*
 * Reads a byte source ahead on a worker thread. A chunk's full flag, changed under mutex_ and
 * announced through changed_, decides who owns the chunk: the thread fills it while the flag is
 * clear, then read() drains it and clears the flag. Both sides start at chunk 0 and alternate, so
 * bytes stay in order without a queue. With 4-byte chunks, a 10-byte source arrives as 4, 4 and 2
 * bytes.
 */
#include "textio/prefetch_source.h"

#include <algorithm>
#include <cstring>

namespace mbs {

// The base class is initialised before the members, so its arguments still see inner before it is
// moved from.
PrefetchSource::PrefetchSource(std::unique_ptr<ByteSource> inner, std::size_t chunk_bytes)
    : ByteSource(inner->unit_number(), inner->path()),
      inner_(std::move(inner)),
      chunk_bytes_(std::max<std::size_t>(chunk_bytes, 1)) {
  for (Chunk& chunk : chunks_) chunk.data = std::make_unique_for_overwrite<char[]>(chunk_bytes_);
  start();
}

PrefetchSource::~PrefetchSource() { stop(); }

void PrefetchSource::start() {
  for (Chunk& chunk : chunks_) {
    chunk.size = 0;
    chunk.full = chunk.last = false;
    chunk.error = nullptr;
  }
  current_ = 0;
  position_ = 0;
  stop_ = false;
  file_bytes_ = inner_->file_bytes_read();
  thread_ = std::thread([this] { produce(); });
}

void PrefetchSource::stop() {
  {
    // Set under the lock, so the thread cannot miss it between testing its condition and going to
    // sleep.
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void PrefetchSource::produce() {
  for (int next = 0;; next ^= 1) {
    Chunk& chunk = chunks_[next];
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return stop_ || !chunk.full; });
      if (stop_) return;
    }
    // The chunk is the thread's alone until it is marked full.
    std::size_t size = 0;
    bool last = false;
    std::exception_ptr error;
    try {
      // A short read is not the end, only 0 is. Bytes gathered before a failure stay in the chunk.
      while (size < chunk_bytes_) {
        const std::size_t got = inner_->read(chunk.data.get() + size, chunk_bytes_ - size);
        if (got == 0) {
          last = true;
          break;
        }
        size += got;
      }
    } catch (...) {
      error = std::current_exception();
      last = true;
    }
    {
      std::lock_guard lock(mutex_);
      chunk.size = size;
      chunk.last = last;
      chunk.error = error;
      chunk.full = true;
      // Copied under the lock because inner_ is the thread's to use while it runs.
      file_bytes_ = inner_->file_bytes_read();
    }
    changed_.notify_all();
    if (last) return;
  }
}

std::size_t PrefetchSource::read(char* buffer, std::size_t capacity) {
  for (;;) {
    Chunk& chunk = chunks_[current_];
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return chunk.full; });
    }
    if (position_ < chunk.size) {
      const std::size_t n = std::min(capacity, chunk.size - position_);
      std::memcpy(buffer, chunk.data.get() + position_, n);
      position_ += n;
      return n;
    }
    // Drained: the end stays the end (and an error stays raised) on every later call.
    if (chunk.error) std::rethrow_exception(chunk.error);
    // The last chunk keeps its full flag, so later calls get here without waiting for a thread
    // that has ended.
    if (chunk.last) return 0;
    {
      std::lock_guard lock(mutex_);
      chunk.full = false;
    }
    changed_.notify_all();
    current_ ^= 1;
    position_ = 0;
  }
}

void PrefetchSource::rewind() {
  stop();
  try {
    inner_->rewind();
  } catch (...) {
    // No thread runs now: later reads raise the same failure instead of waiting.
    chunks_[0] = Chunk{std::move(chunks_[0].data), 0, true, true, std::current_exception()};
    current_ = 0;
    position_ = 0;
    throw;
  }
  start();
}

std::uint64_t PrefetchSource::file_bytes_read() const {
  std::lock_guard lock(mutex_);
  return file_bytes_;
}

}  // namespace mbs
