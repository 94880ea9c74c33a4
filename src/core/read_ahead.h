#pragma once
// Reading overlapped with using what was read: a reader thread fills the next of two
// reused buffers while the consumer works on the current one. The buffers are reused for
// every piece, so their pages stay warm and memory stays at two buffers whatever the size
// of the data. The matrix blocks and the decompressed text inputs are read this way.
//
// An exception thrown by the fill function on the reader thread travels back as an
// std::exception_ptr and is raised by next(), on the consumer's thread, after the pieces
// and the bytes filled before it: errors come in data order, and the consumer alone
// prints, so messages keep their order. Destruction stops the reader and waits for it.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <mutex>
#include <span>

#include "core/arrays.h"
#include "core/thread_plan.h"

namespace mbs {

class ReadAhead {
 public:
  // Fills piece `index` into `buffer` (of buffer_bytes bytes), keeping `filled` at the
  // bytes put in so far; returns true when the data end with this piece. Runs on the
  // reader thread. An exception ends the data after the bytes filled before it.
  using Fill = std::function<bool(std::int64_t index, char* buffer, std::size_t& filled)>;
  static constexpr std::int64_t kUnknownCount = std::numeric_limits<std::int64_t>::max();

  // most_pieces: the data end after this many pieces at the latest (none: no thread runs).
  ReadAhead(std::size_t buffer_bytes, std::int64_t most_pieces, Fill fill);
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // The next piece, valid until the following call; empty once the data ended (and on
  // every later call), or where the fill put nothing in. Raises the reader's exception,
  // again on every later call.
  std::span<const char> next();

 private:
  struct Piece {
    Array1<char> data;
    std::size_t size = 0;      // bytes filled
    bool last = false;         // the data end after these bytes
    std::exception_ptr error;  // raised after these bytes (implies last)
  };
  void read_pieces();

  Fill fill_;
  std::int64_t most_pieces_;
  Piece pieces_[2];
  std::mutex mutex_;
  std::condition_variable changed_;
  std::int64_t filled_ = 0;    // pieces the reader has finished
  std::int64_t released_ = 0;  // pieces the consumer is done with
  std::int64_t taken_ = 0;     // pieces handed to the consumer
  bool ended_ = false;         // the consumer was handed the last piece
  std::exception_ptr error_;   // of the last piece, raised from then on
  bool stopping_ = false;
  PlannedThread reader_;  // last: started when everything else exists
};

}  // namespace mbs
