/*
 * Presents the data of a record's subrecords as one run of bytes. begin_record() loads the first
 * marker, then walk_data() hands each contiguous piece to a callback that reads, skips or maps it.
 * It stops once the requested bytes are done, before the trailing marker, so rest_of_record() has
 * to finish a record before the next begin_record().
 */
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

namespace {
// |marker| in 64 bits: -2^31 is a valid continuation marker.
std::uint64_t magnitude(std::int32_t marker) {
  // Widened before negating, since 2^31 does not fit in 32 signed bits.
  return marker < 0 ? static_cast<std::uint64_t>(-static_cast<std::int64_t>(marker)) : static_cast<std::uint64_t>(marker);
}
}  // namespace

void RecordReader::take_marker(std::int32_t marker) {
  left_in_subrecord_ = magnitude(marker);
  subrecord_bytes_ = left_in_subrecord_;
  continues_ = marker < 0;
}

void RecordReader::begin_record() {
  leading_offset_ = source_.file_bytes_read();
  take_marker(read_marker());
}

// Writers differ in the sign of a trailing marker, never in its length: a length that
// differs means that these are not 4-byte little-endian markers at all.
void RecordReader::pass_trailing_marker() {
  const std::uint64_t offset = source_.file_bytes_read();
  const std::int32_t trailing = read_marker();
  if (magnitude(trailing) != subrecord_bytes_) {
    throw RecordMarkerMismatch(leading_offset_, subrecord_bytes_, offset, trailing);
  }
}

// With subrecords of 4 and 2 bytes (markers -4 and 2), a request for 6 calls take(4), crosses two
// markers and calls take(2). A request for 7 then fails, or returns 6 when within_record is set.
template <class Take>
std::uint64_t RecordReader::walk_data(std::uint64_t bytes, bool within_record, Take take) {
  std::uint64_t taken = 0;
  while (bytes > 0) {
    if (left_in_subrecord_ == 0) {
      if (!continues_) {
        if (within_record) break;
        source_.fail(IoErrorCode::too_much_data);  // the record ended first
      }
      pass_trailing_marker();
      leading_offset_ = source_.file_bytes_read();
      take_marker(read_marker());
      continue;
    }
    const std::uint64_t step = std::min(left_in_subrecord_, bytes);
    take(step);
    bytes -= step;
    taken += step;
    left_in_subrecord_ -= step;
  }
  return taken;
}

void RecordReader::read_data(char* dest, std::uint64_t bytes) {
  walk_data(bytes, false, [&](std::uint64_t step) {
    source_.read_exactly(dest, static_cast<std::size_t>(step));
    dest += step;
  });
}

void RecordReader::skip_data(std::uint64_t bytes) {
  walk_data(bytes, false, [&](std::uint64_t step) { source_.skip(step); });
}

std::uint64_t RecordReader::skip_data_within(std::uint64_t bytes) {
  return walk_data(bytes, true, [&](std::uint64_t step) { source_.skip(step); });
}

std::vector<RecordSegment> RecordReader::map_data(std::uint64_t bytes) {
  std::vector<RecordSegment> segments;
  std::uint64_t data_offset = 0;
  walk_data(bytes, false, [&](std::uint64_t step) {
    // The offset must be read before the skip. In the same example, with the record at offset 0,
    // the segments are {0, 4, 4} and {4, 16, 2}.
    segments.push_back({data_offset, source_.file_bytes_read(), step});
    source_.skip(step);
    data_offset += step;
  });
  return segments;
}

// Only IoError is swallowed below: a RecordMarkerMismatch is not one and reaches the caller.
std::uint64_t RecordReader::rest_of_record() {
  std::uint64_t rest = left_in_subrecord_;
  try {
    while (continues_) {
      source_.skip(left_in_subrecord_);
      pass_trailing_marker();
      leading_offset_ = source_.file_bytes_read();
      take_marker(read_marker());
      // Added before the data are skipped, so a subrecord cut short still counts in full.
      rest += left_in_subrecord_;
    }
    source_.skip(left_in_subrecord_);
    pass_trailing_marker();
  } catch (const IoError&) {
    // the record's end is missing: its data are never used, so this is no failure
  }
  // With both cleared, asking for data before begin_record() fails as too much data instead of
  // consuming the next record's marker.
  left_in_subrecord_ = 0;
  continues_ = false;
  return rest;
}

}  // namespace mbs
