/*
 * Hands the inner source's bytes to the consumer in order while a ReadAhead thread fetches the
 * next chunk. The inner source belongs to that thread while it runs, so it is touched from outside
 * only before the thread starts or after it stops.
 */
#include "byte_sources/prefetch_source.h"

#include <algorithm>
#include <cstring>

namespace mbs {

PrefetchSource::PrefetchSource(std::unique_ptr<ByteSource> inner, std::size_t chunk_bytes)
    : ByteSource(inner->unit_number(), inner->path()),
      inner_(std::move(inner)),
      chunk_bytes_(std::max<std::size_t>(chunk_bytes, 1)) {
  start();
}

void PrefetchSource::start() {
  chunk_ = {};
  rewind_failure_ = nullptr;
  file_bytes_ = inner_->file_bytes_read();
  // Comes last because the thread calls fill() on this object, so the state above must be set
  // first.
  ahead_.emplace(chunk_bytes_, ReadAhead::kUnknownCount,
                 [this](std::int64_t, char* buffer, std::size_t& filled) { return fill(buffer, filled); });
}

bool PrefetchSource::fill(char* buffer, std::size_t& filled) {
  try {
    while (filled < chunk_bytes_) {
      const std::size_t got = inner_->read(buffer + filled, chunk_bytes_ - filled);
      if (got == 0) {
        file_bytes_ = inner_->file_bytes_read();
        return true;
      }
      filled += got;
    }
  } catch (...) {
    // The count is kept current even when the inner read fails partway through a chunk.
    file_bytes_ = inner_->file_bytes_read();
    throw;
  }
  file_bytes_ = inner_->file_bytes_read();
  return false;
}

std::size_t PrefetchSource::read(char* buffer, std::size_t capacity) {
  // Must precede any use of ahead_, which is empty after a failed rewind.
  if (rewind_failure_) std::rethrow_exception(rewind_failure_);
  // An empty chunk comes only at the end (and the end stays the end).
  if (chunk_.empty()) chunk_ = ahead_->next();
  const std::size_t n = std::min(capacity, chunk_.size());
  if (n == 0) return 0;  // the end: an empty chunk may have no bytes behind it at all
  std::memcpy(buffer, chunk_.data(), n);
  chunk_ = chunk_.subspan(n);
  return n;
}

void PrefetchSource::rewind() {
  ahead_.reset();
  try {
    inner_->rewind();
  } catch (...) {
    rewind_failure_ = std::current_exception();
    throw;
  }
  start();
}

}  // namespace mbs
