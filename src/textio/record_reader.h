#pragma once
// Records of a sequential unformatted file, as "ZPZZP-1.bin" is written: a record is one
// or more subrecords, each a 4-byte length marker, the data, and a trailing marker. A
// negative leading marker says that the record goes on in the next subrecord, which is how
// records above 2^31 - 1 bytes are stored. The reader hands out a record's data as one
// run of bytes, whatever its subrecords, so that a caller may take it all at once or in
// blocks.
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "byte_sources/byte_source.h"

namespace mbs {

// A contiguous run of a record's data in the file.
struct RecordSegment {
  std::uint64_t data_offset = 0;  // of its first byte within the record's data
  std::uint64_t file_offset = 0;  // of its first byte within the file
  std::uint64_t bytes = 0;
};

// A trailing marker whose length is not its leading marker's: the file's markers are not the
// 4-byte little-endian lengths read here (8-byte markers, or another byte order, read as
// these would give lengths that disagree). Thrown for the caller, which knows what the
// file should hold, to say so.
class RecordMarkerMismatch : public std::runtime_error {
 public:
  RecordMarkerMismatch(std::uint64_t leading_offset, std::uint64_t leading_bytes, std::uint64_t trailing_offset,
                       std::int32_t trailing)
      : std::runtime_error("record markers disagree"), leading_offset(leading_offset), leading_bytes(leading_bytes),
        trailing_offset(trailing_offset), trailing(trailing) {}
  std::uint64_t leading_offset;   // of the subrecord's leading marker in the file
  std::uint64_t leading_bytes;    // the data bytes it announces
  std::uint64_t trailing_offset;  // of the trailing marker
  std::int32_t trailing;          // its value
};

class RecordReader {
 public:
  explicit RecordReader(ByteSource& source) : source_(source) {}

  // Reads the leading marker of the next record. A file that ends first is error 24.
  void begin_record();
  // The next `bytes` of the record's data into dest. A record that ends first is error 67,
  // a file that ends first error 24.
  void read_data(char* dest, std::uint64_t bytes);
  // Passes over the next `bytes` of the record's data, with the same checks as read_data:
  // the record's structure is proved without reading its data.
  void skip_data(std::uint64_t bytes);
  // skip_data up to the record's end: returns the bytes passed over, fewer than `bytes`
  // when the record ends first (no failure then). A file that ends first is error 24.
  std::uint64_t skip_data_within(std::uint64_t bytes);
  // skip_data that also tells where the bytes lie in the file, one segment per subrecord
  // they touch, so that they can be read later in any order. The source counts its bytes
  // from the file's start (a PlainFileSource opened for this reader).
  std::vector<RecordSegment> map_data(std::uint64_t bytes);
  // The data bytes the record holds beyond those read or skipped, with every further
  // subrecord its markers announce; for a reader done with the record. A rest cut short
  // counts what its markers promise as far as they can be read, and a file that ends
  // before the record's last trailing marker is no failure.
  std::uint64_t rest_of_record();

  // Every trailing marker passed, the record's last one included, must give the length of
  // its leading marker, whatever its sign: RecordMarkerMismatch otherwise.

 private:
  std::int32_t read_marker();
  void take_marker(std::int32_t marker);
  void pass_trailing_marker();
  template <class Take>
  std::uint64_t walk_data(std::uint64_t bytes, bool within_record, Take take);

  ByteSource& source_;
  std::uint64_t left_in_subrecord_ = 0;  // data bytes of the current subrecord not yet read
  std::uint64_t subrecord_bytes_ = 0;    // data bytes of the current subrecord, its leading marker's length
  std::uint64_t leading_offset_ = 0;     // of the current subrecord's leading marker in the file
  bool continues_ = false;               // another subrecord follows the current one
};

}  // namespace mbs
