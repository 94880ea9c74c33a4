// The record reader on bytes in memory, handed out in pieces of a chosen size so that
// every short read a file can give is met.
#include "textio/record_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/phase_run.h"

namespace mbs {
namespace {

using testing::matrix_record;
using testing::PhaseEnd;
using testing::run_phase;

class MemorySource final : public ByteSource {
 public:
  MemorySource(std::string bytes, std::size_t piece)
      : ByteSource(4, "/memory/ZPZZP-1.bin"), bytes_(std::move(bytes)), piece_(piece) {}
  std::size_t read(char* buffer, std::size_t capacity) override {
    const std::size_t n = std::min({capacity, piece_, bytes_.size() - at_});
    std::memcpy(buffer, bytes_.data() + at_, n);
    at_ += n;
    return n;
  }
  void rewind() override { at_ = 0; }
  std::optional<std::uint64_t> size() const override { return bytes_.size(); }
  std::uint64_t file_bytes_read() const override { return at_; }

 private:
  std::string bytes_;
  std::size_t piece_;
  std::size_t at_ = 0;
};

std::vector<double> values(std::size_t count) {
  std::vector<double> v;
  for (std::size_t i = 0; i < count; ++i) v.push_back(0.5 + static_cast<double>(i));
  return v;
}

// The record's first `count` values, taken in blocks of `block` values.
std::vector<double> read_values(ByteSource& source, std::size_t count, std::size_t block) {
  RecordReader reader(source);
  reader.begin_record();
  std::vector<double> out(count);
  for (std::size_t at = 0; at < count; at += block) {
    const std::size_t n = std::min(block, count - at);
    reader.read_data(reinterpret_cast<char*>(out.data() + at), n * sizeof(double));
  }
  return out;
}

TEST(RecordReader, SubrecordsShortReadsAndBlocksGiveTheSameData) {
  const std::vector<double> twelve = values(12);
  const std::vector<std::vector<std::int64_t>> splits = {{}, {48}, {5, 37, 1, 30}, {8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8}};
  for (const auto& split : splits) {
    for (std::size_t piece : {1u, 3u, 4096u}) {
      for (std::size_t block : {1u, 5u, 12u}) {
        SCOPED_TRACE(::testing::Message() << "split " << ::testing::PrintToString(split) << ", pieces of " << piece
                                          << ", blocks of " << block);
        MemorySource source(matrix_record(twelve, split), piece);
        EXPECT_EQ(read_values(source, 12, block), twelve);
      }
    }
  }
}

// Titled failures built from one small record: 12 values in two subrecords of 20 and 76
// bytes, markers at bytes 0, 24, 28 and 108.
TEST(RecordReader, FailuresAreError67InsideTheFileAnd24AtItsEnd) {
  const std::string whole = matrix_record(values(12), {20});
  struct Case {
    const char* title;
    std::string bytes;
    IoErrorCode code;
  };
  const Case cases[] = {
      {"one element too short", matrix_record(values(11)), IoErrorCode::too_much_data},
      {"too short, split", matrix_record(values(11), {9, 9}), IoErrorCode::too_much_data},
      {"ends inside a subrecord", whole.substr(0, 60), IoErrorCode::end_of_file},
      {"ends inside the first subrecord", whole.substr(0, 10), IoErrorCode::end_of_file},
      {"no trailing marker after a continued subrecord", whole.substr(0, 24), IoErrorCode::end_of_file},
      {"no leading marker promised by a negative one", whole.substr(0, 28), IoErrorCode::end_of_file},
      {"half a leading marker", whole.substr(0, 30), IoErrorCode::end_of_file},
      {"half the first marker", whole.substr(0, 2), IoErrorCode::end_of_file},
      {"empty", "", IoErrorCode::end_of_file},
  };
  for (const Case& c : cases) {
    for (std::size_t piece : {1u, 4096u}) {
      SCOPED_TRACE(::testing::Message() << c.title << ", pieces of " << piece);
      MemorySource source(c.bytes, piece);
      const auto run = run_phase([&] { read_values(source, 12, 12); });
      ASSERT_EQ(run.end, PhaseEnd::io_error) << run;
      EXPECT_EQ(run.message, io_error_text(c.code, 4, "/memory/ZPZZP-1.bin"));
    }
  }
}

// What a record holds beyond the data taken: the whole rest, across its subrecords, and
// as much of it as the markers promise when the file ends inside it (never a failure).
TEST(RecordReader, RestOfRecordCountsEverySubrecordLeft) {
  const std::string whole = matrix_record(values(12), {20, 36});  // 20 + 36 + 40 data bytes
  struct Case {
    const char* title;
    std::string bytes;
    std::size_t taken;  // values read before the rest is counted
    std::uint64_t rest;
  };
  const Case cases[] = {
      {"nothing left in one subrecord", matrix_record(values(12)), 12, 0},
      {"one value left in one subrecord", matrix_record(values(12)), 11, 8},
      {"all left, three subrecords", whole, 0, 96},
      {"the rest of the second and the third", whole, 3, 72},
      {"a value more than a subrecord", whole, 12, 0},
      {"the file ends inside the last subrecord", whole.substr(0, whole.size() - 10), 3, 72},
      {"the file ends inside the last leading marker", whole.substr(0, 74), 3, 32},
  };
  for (const Case& c : cases) {
    for (std::size_t piece : {1u, 4096u}) {
      SCOPED_TRACE(::testing::Message() << c.title << ", pieces of " << piece);
      MemorySource source(c.bytes, piece);
      RecordReader reader(source);
      reader.begin_record();
      std::vector<double> taken(c.taken);
      reader.read_data(reinterpret_cast<char*>(taken.data()), c.taken * sizeof(double));
      EXPECT_EQ(reader.rest_of_record(), c.rest);
    }
  }
}

// Skipping up to the record's end takes what the record holds, across its subrecords,
// and never more.
TEST(RecordReader, SkipWithinTheRecordStopsAtItsEnd) {
  const std::string record = matrix_record(values(12), {20, 36}) + matrix_record(values(3));
  for (const std::uint64_t asked : {0u, 50u, 96u, 97u, 500u}) {
    SCOPED_TRACE(asked);
    MemorySource source(record, 4096);
    RecordReader reader(source);
    reader.begin_record();
    const std::uint64_t skipped = reader.skip_data_within(asked);
    EXPECT_EQ(skipped, std::min<std::uint64_t>(asked, 96));
    EXPECT_EQ(reader.rest_of_record(), 96 - skipped);
  }
}

// A trailing marker is checked by its length alone (writers differ in its sign): another
// length is thrown with both markers' places, from a read and from the rest of a record.
TEST(RecordReader, ATrailingMarkerOfAnotherLengthIsThrown) {
  std::string record = matrix_record(values(12), {20, 36});  // markers at 0, 24, 28, 68, 72, 116
  const std::int32_t wrong = 35;
  for (const std::size_t at : {24u, 68u, 116u}) {
    SCOPED_TRACE(at);
    std::string bytes = record;
    bytes.replace(at, 4, reinterpret_cast<const char*>(&wrong), 4);
    MemorySource source(bytes, 3);
    RecordReader reader(source);
    reader.begin_record();
    try {
      char data[96];
      reader.read_data(data, 8);
      reader.rest_of_record();
      ADD_FAILURE() << "no mismatch thrown";
    } catch (const RecordMarkerMismatch& mismatch) {
      EXPECT_EQ(mismatch.trailing_offset, at);
      EXPECT_EQ(mismatch.leading_offset, at == 24 ? 0u : at == 68 ? 28u : 72u);
      EXPECT_EQ(mismatch.leading_bytes, at == 24 ? 20u : at == 68 ? 36u : 40u);
      EXPECT_EQ(mismatch.trailing, 35);
    }
  }
}

// A split record: the reader follows a continuation marker of any size, the largest
// negative 32-bit value included, reading its magnitude without overflow.
TEST(RecordReader, ContinuationMarkerOfMinusTwoToThe31) {
  std::string bytes;
  auto marker = [&bytes](std::int32_t v) { bytes.append(reinterpret_cast<const char*>(&v), 4); };
  marker(INT32_MIN);
  bytes.append("abcdefgh");  // only the first 8 of its 2^31 bytes are present
  MemorySource source(bytes, 4096);
  RecordReader reader(source);
  reader.begin_record();
  char data[8];
  reader.read_data(data, 8);
  EXPECT_EQ(std::string(data, 8), "abcdefgh");
  const auto run = run_phase([&] { reader.read_data(data, 1); });
  ASSERT_EQ(run.end, PhaseEnd::io_error) << run;
  EXPECT_EQ(run.error, IoErrorCode::end_of_file);  // the subrecord promised more: not 67
}

}  // namespace
}  // namespace mbs
