#include "textio/record_reader.h"

#include <algorithm>
#include <bit>

#include "core/io_error.h"

namespace mbs {

static_assert(std::endian::native == std::endian::little,
              "record markers are little-endian 4-byte integers, read without conversion");

std::int32_t RecordReader::read_marker() {
  std::int32_t marker = 0;
  source_.read_exactly(reinterpret_cast<char*>(&marker), sizeof marker);
  return marker;
}

void RecordReader::take_marker(std::int32_t marker) {
  // |marker| in 64 bits: -2^31 is a valid continuation marker.
  left_in_subrecord_ = marker < 0 ? static_cast<std::uint64_t>(-static_cast<std::int64_t>(marker))
                                  : static_cast<std::uint64_t>(marker);
  continues_ = marker < 0;
}

void RecordReader::begin_record() { take_marker(read_marker()); }

template <class Take>
void RecordReader::walk_data(std::uint64_t bytes, Take take) {
  while (bytes > 0) {
    if (left_in_subrecord_ == 0) {
      if (!continues_) source_.fail(IoErrorCode::too_much_data);  // the record ended first
      read_marker();  // trailing marker: its value is not needed, its bytes must exist
      take_marker(read_marker());
      continue;
    }
    const std::uint64_t step = std::min(left_in_subrecord_, bytes);
    take(step);
    bytes -= step;
    left_in_subrecord_ -= step;
  }
}

void RecordReader::read_data(char* dest, std::uint64_t bytes) {
  walk_data(bytes, [&](std::uint64_t step) {
    source_.read_exactly(dest, static_cast<std::size_t>(step));
    dest += step;
  });
}

void RecordReader::skip_data(std::uint64_t bytes) {
  walk_data(bytes, [&](std::uint64_t step) { source_.skip(step); });
}

std::vector<RecordSegment> RecordReader::map_data(std::uint64_t bytes) {
  std::vector<RecordSegment> segments;
  std::uint64_t data_offset = 0;
  walk_data(bytes, [&](std::uint64_t step) {
    segments.push_back({data_offset, source_.file_bytes_read(), step});
    source_.skip(step);
    data_offset += step;
  });
  return segments;
}

std::uint64_t RecordReader::rest_of_record() {
  std::uint64_t rest = left_in_subrecord_;
  try {
    while (continues_) {
      source_.skip(left_in_subrecord_);
      read_marker();  // trailing marker
      take_marker(read_marker());
      rest += left_in_subrecord_;
    }
  } catch (const IoError&) {
    // the record's end is missing: its data are never used, so this is no failure
  }
  left_in_subrecord_ = 0;
  continues_ = false;
  return rest;
}

}  // namespace mbs
