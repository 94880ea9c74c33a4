/*
 * Hands pieces from a reader thread to one consumer through two alternating buffers. Three
 * counters under one mutex carry the protocol: read_pieces() raises filled_, next() raises taken_
 * and, one call later, released_. Each side sleeps on the shared condition variable until the
 * other's counter lets it go on, and the destructor's stopping_ ends the reader's wait.
 */
#include "core/read_ahead.h"

#include <utility>

namespace mbs {

ReadAhead::ReadAhead(std::size_t buffer_bytes, std::int64_t most_pieces, Fill fill)
    : fill_(std::move(fill)), most_pieces_(most_pieces) {
  if (most_pieces <= 0) {
    ended_ = true;
    return;
  }
  const auto bytes = static_cast<std::int64_t>(buffer_bytes);
  pieces_[0].data = Array1<char>(bytes);
  if (most_pieces > 1) pieces_[1].data = Array1<char>(bytes);
  reader_ = PlannedThread(ThreadRole::reader, [this] { read_pieces(); });
}

ReadAhead::~ReadAhead() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (reader_.joinable()) reader_.join();
}

void ReadAhead::read_pieces() {
  for (std::int64_t index = 0; index < most_pieces_; ++index) {
    {
      // Piece index goes into the buffer of piece index - 2: wait until it is released.
      std::unique_lock lock(mutex_);
      // Pieces 0 and 1 start at once; piece 2 needs released_ at 1, which the second next() sets.
      changed_.wait(lock, [&] { return stopping_ || released_ >= index - 1; });
      if (stopping_) return;
    }
    // The buffer is the reader's alone until filled_ passes it.
    Piece& piece = pieces_[index % 2];
    std::size_t size = 0;
    bool last = false;
    std::exception_ptr error;
    try {
      last = fill_(index, piece.data.data(), size);
    } catch (...) {
      // size keeps what the fill counted before it threw, so those bytes are still delivered.
      error = std::current_exception();
      last = true;
    }
    {
      std::lock_guard lock(mutex_);
      piece.size = size;
      piece.last = last || index + 1 == most_pieces_;
      piece.error = error;
      filled_ = index + 1;
    }
    changed_.notify_all();
    if (piece.last) return;
  }
}

std::span<const char> ReadAhead::next() {
  std::unique_lock lock(mutex_);
  if (!ended_) {
    released_ = taken_;  // the piece handed out last is done with
    changed_.notify_all();
    changed_.wait(lock, [&] { return filled_ > taken_; });
    const Piece& piece = pieces_[taken_++ % 2];
    if (piece.last) {
      ended_ = true;
      error_ = piece.error;
    }
    // When the last piece holds both bytes and an error, the bytes go out now and the following
    // call raises the error.
    if (piece.size > 0) return {piece.data.data(), piece.size};
  }
  if (error_) std::rethrow_exception(error_);
  return {};
}

}  // namespace mbs
