#include "byte_sources/prefetch_source.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

namespace mbs {
namespace {

// What the inner source saw, kept beyond its life.
struct Log {
  std::atomic<std::size_t> delivered{0};  // bytes handed out since the last rewind
  std::atomic<int> rewinds{0};
  std::atomic<bool> destroyed{false};
};

// An in-memory source that hands out at most `step` bytes a call and, when asked, fails
// with error 39 once `fail_at` bytes were delivered.
class MemorySource final : public ByteSource {
 public:
  MemorySource(std::string text, std::size_t step, Log& log, std::size_t fail_at = std::string::npos)
      : ByteSource(7, "/data/memory.txt"), text_(std::move(text)), step_(step), fail_at_(fail_at), log_(log) {}
  ~MemorySource() override { log_.destroyed = true; }

  std::size_t read(char* buffer, std::size_t capacity) override {
    if (position_ >= fail_at_) fail(IoErrorCode::read_error);
    std::size_t n = std::min({capacity, step_, text_.size() - position_, fail_at_ - position_});
    text_.copy(buffer, n, position_);
    position_ += n;
    log_.delivered = position_;
    return n;
  }
  void rewind() override {
    position_ = 0;
    log_.delivered = 0;
    ++log_.rewinds;
  }
  std::optional<std::uint64_t> size() const override { return std::nullopt; }
  std::uint64_t file_bytes_read() const override { return position_ * 2; }  // "compressed" = twice

 private:
  std::string text_;
  std::size_t step_;
  std::size_t position_ = 0;
  std::size_t fail_at_;
  Log& log_;
};

std::string sample_text(std::size_t size) {
  std::string text(size, '\0');
  for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + (i * 7 + i / 26) % 26);
  return text;
}

// Reads everything in reads of at most `read_bytes`.
std::string read_all(ByteSource& source, std::size_t read_bytes) {
  std::string out, buffer(read_bytes, '\0');
  while (std::size_t n = source.read(buffer.data(), buffer.size())) out.append(buffer, 0, n);
  return out;
}

TEST(PrefetchSource, DeliversEveryByteInOrder) {
  struct Case {
    std::size_t size, step, chunk, read_bytes;
  };
  const Case cases[] = {
      {0, 5, 16, 3},              // empty
      {1, 1, 1, 1},               // one byte, one-byte chunks
      {1000, 1, 1, 7},            // a hand-off per byte
      {1000, 13, 64, 1000},       // inner reads shorter than a chunk
      {100000, 4096, 1000, 333},  // reads shorter than a chunk, chunks shorter than inner reads
      {100000, 100000, 1 << 20, 1 << 16},  // one chunk holds everything
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("size " + std::to_string(c.size) + ", step " + std::to_string(c.step) + ", chunk " +
                 std::to_string(c.chunk) + ", read " + std::to_string(c.read_bytes));
    Log log;
    const std::string text = sample_text(c.size);
    PrefetchSource source(std::make_unique<MemorySource>(text, c.step, log), c.chunk);
    EXPECT_EQ(source.unit_number(), 7);
    EXPECT_EQ(source.path(), "/data/memory.txt");
    EXPECT_EQ(read_all(source, c.read_bytes), text);
    char byte;
    EXPECT_EQ(source.read(&byte, 1), 0u) << "the end stays the end";
    EXPECT_EQ(source.file_bytes_read(), 2 * c.size);
  }
}

TEST(PrefetchSource, ErrorOnTheThreadIsRaisedAfterTheBytesBeforeIt) {
  for (std::size_t fail_at : {std::size_t{0}, std::size_t{1}, std::size_t{999}, std::size_t{5000}}) {
    SCOPED_TRACE("fails at " + std::to_string(fail_at));
    Log log;
    const std::string text = sample_text(10000);
    PrefetchSource source(std::make_unique<MemorySource>(text, 100, log, fail_at), 256);
    std::string got, buffer(64, '\0');
    int code = 0;
    for (int attempt = 0; attempt < 2; ++attempt) {  // raised again on a later call
      try {
        while (std::size_t n = source.read(buffer.data(), buffer.size())) got.append(buffer, 0, n);
      } catch (const IoError& error) {
        code = static_cast<int>(error.code());
        EXPECT_STREQ(error.what(), "error 39: error during read, unit 7, file /data/memory.txt");
      }
      EXPECT_EQ(code, 39);
      EXPECT_EQ(got, text.substr(0, fail_at));
    }
  }
}

TEST(PrefetchSource, RewindRestartsTheInnerSourceOnce) {
  Log log;
  const std::string text = sample_text(50000);
  PrefetchSource source(std::make_unique<MemorySource>(text, 1000, log), 4096);
  char head[10];
  ASSERT_EQ(source.read(head, sizeof head), sizeof head);
  source.rewind();
  EXPECT_EQ(log.rewinds, 1);
  EXPECT_EQ(read_all(source, 777), text);
  source.rewind();
  EXPECT_EQ(read_all(source, 50000), text);
  EXPECT_EQ(log.rewinds, 2);
}

TEST(PrefetchSource, ReadsAtMostTwoChunksAheadAndStopsWhenDestroyed) {
  Log log;
  {
    PrefetchSource source(std::make_unique<MemorySource>(sample_text(1 << 20), 10, log), 1000);
    char buffer[1500];
    ASSERT_EQ(source.read(buffer, sizeof buffer), 1000u);
    ASSERT_EQ(source.read(buffer, sizeof buffer), 1000u);
    // The thread may fill the chunk given back (bytes 2000 to 3000), but no more.
    for (int i = 0; i < 100 && log.delivered < 3000; ++i) std::this_thread::yield();
    EXPECT_LE(log.delivered, 3000u);
  }  // destroyed mid-stream: the thread stops and the inner source goes with it
  EXPECT_TRUE(log.destroyed);
  EXPECT_LT(log.delivered, std::size_t{1} << 20);
}

}  // namespace
}  // namespace mbs
