#pragma once
// Where a line ends, for every reader that cuts lines out of large reads in place (the
// input unit, the chunked lines, the VCF reader): LF ends a line, a CR before it is
// dropped, and the last line of the data needs no terminator.
#include <cstddef>
#include <cstring>

namespace mbs {

// The next line of the bytes [first, first + available), none of whose first `searched`
// bytes is a LF. True with the line's `length` (terminator dropped) and the bytes it
// `takes` with its LF; once `ended` (no more bytes will come) the rest, if any, is the
// last line. False when more bytes are needed, or at the end: `searched` is then
// `available`. (`first` may be null when nothing is available.)
inline bool find_line(const char* first, std::size_t available, std::size_t& searched, bool ended,
                      std::size_t& length, std::size_t& takes) {
  const void* newline = available > searched ? std::memchr(first + searched, '\n', available - searched) : nullptr;
  if (newline != nullptr) {
    length = static_cast<std::size_t>(static_cast<const char*>(newline) - first);
    takes = length + 1;
  } else {
    searched = available;
    if (!ended || available == 0) return false;
    length = takes = available;
  }
  if (length > 0 && first[length - 1] == '\r') --length;
  return true;
}

}  // namespace mbs
