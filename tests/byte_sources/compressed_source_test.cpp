// The gzip and zstd sources, and open_text_source's choice of source by the first bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/compress.h"
#include "support/run_program.h"
#include "byte_sources/bgzf_source.h"
#include "byte_sources/gzip_source.h"
#include "textio/input_unit.h"
#include "byte_sources/prefetch_source.h"
#include "byte_sources/zstd_source.h"

namespace mbs {
namespace {

using testing::ScratchDir;

// Genotype-like lines of pseudo-random codes: they compress, but not to nothing, so that
// the data span many deflate blocks.
std::string sample_lines(std::size_t bytes) {
  // A line takes 159 bytes: a seven-digit number, a space, 150 codes and the line feed. Lines are
  // added whole until the size is reached, so the text may be a little longer than asked for:
  // 200000 gives 1258 lines, 200022 bytes.
  std::string text;
  // The fixed start gives the same text on every run. It must not be zero, since shifts and
  // exclusive ors of zero give zero again and each code would be '0'.
  std::uint64_t state = 88172645463325252ull;
  for (int id = 1000001; text.size() < bytes; ++id) {
    text += std::to_string(id) + ' ';
    for (int locus = 0; locus < 150; ++locus) {
      state ^= state << 13, state ^= state >> 7, state ^= state << 17;
      text += static_cast<char>('0' + state % 3);
    }
    text += '\n';
  }
  return text;
}

// Says which source decompresses the data, not how the data were made: BGZF is a series of gzip
// members, so the table below has the same bytes read both as gzip and as bgzf_blocks.
enum class Kind { gzip, zstd, bgzf_blocks };

struct Format {
  const char* name;
  Kind kind;
  std::function<std::string(std::string_view)> compress;
};

// The test of the reader's passes takes entries 2 and 4 by position, BGZF read as gzip and BGZF
// read by blocks, so an entry put in before them shifts what that test runs on.
const std::vector<Format>& formats() {
  static const std::vector<Format> all = {
      {"gzip, one member", Kind::gzip, [](std::string_view t) { return testing::gzip(t); }},
      {"gzip, members of 1000 bytes", Kind::gzip, [](std::string_view t) { return testing::gzip(t, 1000); }},
      {"BGZF", Kind::gzip, [](std::string_view t) { return testing::bgzf(t); }},
      {"BGZF, blocks of 100 bytes", Kind::gzip, [](std::string_view t) { return testing::bgzf(t, 100); }},
      {"BGZF, blocks inflated on two threads", Kind::bgzf_blocks, [](std::string_view t) { return testing::bgzf(t); }},
      {"BGZF, blocks of 100 bytes inflated on two threads", Kind::bgzf_blocks,
       [](std::string_view t) { return testing::bgzf(t, 100); }},
      // Not BGZF all through: the block reader hands over to the gzip reader where it stops.
      {"BGZF, then a gzip member", Kind::bgzf_blocks,
       [](std::string_view t) {
         std::string blocks = testing::bgzf(t.substr(0, t.size() / 2), 1000);
         blocks.resize(blocks.size() - 28);  // without the empty end-of-file block
         return blocks + testing::gzip(t.substr(t.size() / 2));
       }},
      {"zstd, one frame", Kind::zstd, [](std::string_view t) { return testing::zstd(t); }},
      {"zstd, frames of 1000 bytes and skippable frames", Kind::zstd,
       [](std::string_view t) { return testing::zstd(t, 1000, true); }},
  };
  return all;
}

// Ownership of the file goes to the source that is returned. BgzfSource is given no input size, so
// for bgzf_blocks `input_bytes` has no effect and the rows of piece sizes differ only in how much
// is read at a time.
std::unique_ptr<ByteSource> decompressing(Kind kind, const std::string& path, std::size_t input_bytes) {
  auto file = std::make_unique<PlainFileSource>(12, path);
  if (kind == Kind::gzip) return std::make_unique<GzipSource>(std::move(file), input_bytes);
  if (kind == Kind::bgzf_blocks) return std::make_unique<BgzfSource>(std::move(file));
  return std::make_unique<ZstdSource>(std::move(file), input_bytes);
}

std::string read_all(ByteSource& source, std::size_t read_bytes) {
  // The buffer keeps its full size and only its first n bytes are appended, because a read may
  // return fewer bytes than asked for.
  std::string out, buffer(read_bytes, '\0');
  while (std::size_t n = source.read(buffer.data(), buffer.size())) out.append(buffer, 0, n);
  return out;
}

TEST(CompressedSource, EveryFormatReadsToTheEndWhateverThePieceSizes) {
  ScratchDir dir;
  const std::string text = sample_lines(200000);
  struct Pieces {
    std::size_t input_bytes, read_bytes;
  };
  // One-byte input pieces split every header, block and trailer at every possible byte.
  const Pieces pieces[] = {{1, 4096}, {5, 100}, {4096, 1}, {4096, 65536}, {1 << 20, 1 << 20}};
  for (const Format& format : formats()) {
    const std::string compressed = format.compress(text);
    dir.write("data", compressed);
    for (const Pieces& p : pieces) {
      SCOPED_TRACE(std::string(format.name) + ", input pieces of " + std::to_string(p.input_bytes) +
                   ", reads of " + std::to_string(p.read_bytes));
      auto source = decompressing(format.kind, (dir / "data").string(), p.input_bytes);
      EXPECT_EQ(source->size(), std::nullopt);
      const std::string got = read_all(*source, p.read_bytes);
      // The lengths are compared first and the texts as a plain truth value, so a failure does not
      // print two strings of 200 KB.
      ASSERT_EQ(got.size(), text.size());
      ASSERT_TRUE(got == text);
      // The count must reach the last byte of the compressed file, including parts that yield no
      // text, such as the empty block that ends BGZF data.
      EXPECT_EQ(source->file_bytes_read(), compressed.size()) << "compressed bytes taken from the file";
      source->rewind();
      EXPECT_EQ(source->file_bytes_read(), 0u);
      ASSERT_TRUE(read_all(*source, p.read_bytes) == text) << "again after a rewind";
    }
  }
}

TEST(CompressedSource, OpenTextSourceGoesByTheBytesNotTheName) {
  ScratchDir dir;
  const std::string text = "1000001 0120\n1000002 2210\n";
  struct Case {
    const char* name;
    std::string content;
    bool plain;  // read as stored
  };
  // The names ending in .gz or .zst all hold plain bytes and the compressed contents have other
  // names, so a choice by name would fail here. The full magic number is needed: one byte of
  // gzip's two, three of zstd's four, or gzip's two in the wrong order leave the file to be read
  // as stored. A zstd file may also begin with a skippable frame.
  const Case cases[] = {
      {"plain.gz", text, true},
      {"plain.zst", text, true},
      {"genotypes.txt", testing::gzip(text), false},
      {"bgzf", testing::bgzf(text), false},
      {"genotypes", testing::zstd(text), false},
      {"skippable-first.txt", testing::zstd(text, 10, true), false},
      {"empty.gz", "", true},
      {"gzip-first-byte.gz", "\x1f", true},
      {"zstd-first-three-bytes.zst", "\x28\xb5\x2f", true},
      {"gzip-bytes-reversed", "\x8b\x1f", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir.write(c.name, c.content);
    std::unique_ptr<ByteSource> source = open_text_source(12, (dir / c.name).string());
    // Compressed data must come through some other class, for which the cast gives null.
    EXPECT_EQ(dynamic_cast<PlainFileSource*>(source.get()) != nullptr, c.plain);
    EXPECT_EQ(source->path(), (dir / c.name).string());
    EXPECT_EQ(read_all(*source, 7), c.plain ? c.content : text);
    EXPECT_EQ(source->file_bytes_read(), c.content.size());
    EXPECT_EQ(source->size().has_value(), c.plain);
  }
}

// Every line of the file through InputUnit, as a reader above the text layer sees it;
// the diagnostic text if it fails.
std::string read_through_unit(const std::string& path, Decompression decompression = Decompression::ahead) {
  // Opening is inside the try as well, so an IoError raised there is returned just like one raised
  // while reading lines.
  try {
    InputUnit unit(open_text_source(12, path, decompression));
    std::string_view line;
    while (unit.next_line(line)) {
    }
  } catch (const IoError& error) {
    return error.what();
  }
  return "no error";
}

TEST(CompressedSource, CorruptOrTruncatedDataIsError40) {
  ScratchDir dir;
  const std::string text = sample_lines(30000);
  const std::string gz = testing::gzip(text), bgz = testing::bgzf(text, 8000), zst = testing::zstd(text);
  auto cut = [](const std::string& s, std::size_t size) { return s.substr(0, size); };
  auto flip = [](std::string s, std::size_t at) {
    // Turns over one bit, so the byte is sure to differ while the length of the data stays the
    // same.
    s[at] = static_cast<char>(s[at] ^ 0x10);
    return s;
  };
  struct Case {
    const char* title;
    std::string content;
  };
  // A gzip member ends with four bytes of CRC and four of length. So size - 6 falls in the CRC,
  // size - 2 in the length, and cutting four bytes leaves the CRC but no length. Byte 2 of the
  // header is the method, 8 for deflate, which the flip turns into 24. Bytes after a complete
  // member or frame must be refused too, not dropped as padding.
  const Case cases[] = {
      {"gzip magic only", cut(gz, 2)},
      {"gzip header only", cut(gz, 10)},
      {"gzip cut in the middle", cut(gz, gz.size() / 2)},
      {"gzip without its length", cut(gz, gz.size() - 4)},
      {"gzip without its last byte", cut(gz, gz.size() - 1)},
      {"gzip CRC wrong", flip(gz, gz.size() - 6)},
      {"gzip length wrong", flip(gz, gz.size() - 2)},
      {"gzip compressed byte changed", flip(gz, gz.size() / 2)},
      {"gzip with zero bytes after it", gz + std::string(4, '\0')},
      {"gzip with text after it", gz + "1000001 0120\n"},
      {"gzip with a second member cut short", gz + cut(gz, 20)},
      {"gzip with an unknown method", flip(gz, 2)},
      {"BGZF cut inside its second block", cut(bgz, bgz.size() / 2)},
      {"BGZF compressed byte changed", flip(bgz, bgz.size() / 3)},
      {"BGZF end-of-file block cut short", cut(bgz, bgz.size() - 3)},
      {"zstd magic only", cut(zst, 4)},
      {"zstd cut in the middle", cut(zst, zst.size() / 2)},
      {"zstd without its checksum", cut(zst, zst.size() - 4)},
      {"zstd checksum wrong", flip(zst, zst.size() - 1)},
      {"zstd compressed byte changed", flip(zst, zst.size() / 2)},
      {"zstd with zero bytes after it", zst + std::string(4, '\0')},
      {"zstd skippable frame cut short", cut(testing::zstd(text, 1000, true), 10)},
  };
  for (const Case& c : cases) {
    dir.write("genotypes.txt", c.content);
    const std::string path = (dir / "genotypes.txt").string();
    // Both modes read the same damaged file and must end in the same message, so a caller cannot
    // tell from the error how the data were decompressed.
    for (const Decompression decompression : {Decompression::ahead, Decompression::in_reader}) {
      EXPECT_EQ(read_through_unit(path, decompression),
                "error 40: corrupt or truncated compressed data, unit 12, file " + path)
          << c.title << (decompression == Decompression::in_reader ? ", BGZF blocks on two threads" : "");
    }
  }
}

// Counts what passes from a decompressing source to the read-ahead thread.
class CountingSource final : public ByteSource {
 public:
  // The base class is set up before the members, so the unit number and path are read from `inner`
  // before it is moved from.
  CountingSource(std::unique_ptr<ByteSource> inner, int& rewinds, std::uint64_t& bytes)
      : ByteSource(inner->unit_number(), inner->path()), inner_(std::move(inner)), rewinds_(rewinds), bytes_(bytes) {}
  std::size_t read(char* buffer, std::size_t capacity) override {
    // An error thrown here leaves the count as it was.
    const std::size_t n = inner_->read(buffer, capacity);
    bytes_ += n;
    return n;
  }
  void rewind() override {
    ++rewinds_;
    inner_->rewind();
  }
  std::optional<std::uint64_t> size() const override { return inner_->size(); }
  std::uint64_t file_bytes_read() const override { return inner_->file_bytes_read(); }

 private:
  std::unique_ptr<ByteSource> inner_;
  // Both counters belong to the test, which declares them before the unit that owns this source,
  // so they outlive it.
  int& rewinds_;
  std::uint64_t& bytes_;
};

// The genotype reader's passes: a look at the first lines (twice), a counting pass, a
// data pass. The early rewinds fall inside the unit's first buffer; only the one before
// the data pass restarts decompression.
TEST(CompressedSource, TheReadersPassesCostOneExtraDecompression) {
  ScratchDir dir;
  const std::string text = sample_lines(std::size_t{6} << 20);  // more than the unit's first buffer
  std::size_t text_lines = 0;
  for (char ch : text) text_lines += ch == '\n';
  for (const Format& format : {formats()[2], formats()[4]}) {
    SCOPED_TRACE(format.name);
    dir.write("genotypes.txt", format.compress(text));
    int rewinds = 0;
    std::uint64_t decompressed = 0;
    // The counter sits between decompression and read-ahead, so it sees what is really
    // decompressed and not what the unit asks for.
    InputUnit unit(std::make_unique<PrefetchSource>(std::make_unique<CountingSource>(
        decompressing(format.kind, (dir / "genotypes.txt").string(), GzipSource::default_input_bytes), rewinds,
        decompressed)));
    std::string_view line;
    ASSERT_TRUE(unit.next_line(line));
    unit.rewind();
    ASSERT_TRUE(unit.next_line(line) && unit.next_line(line));
    unit.rewind();
    std::size_t counted = 0;
    while (unit.next_line(line)) ++counted;
    EXPECT_EQ(counted, text_lines);
    unit.rewind();
    std::string again;
    while (unit.next_line(line)) (again += line) += '\n';
    EXPECT_TRUE(again == text);
    // The unit is rewound three times but the source once: had the two early rewinds reached it,
    // this would be 3.
    EXPECT_EQ(rewinds, 1);
    // The looks and the counting pass share one run through the data and the data pass makes the
    // second: 2 * 6291471 = 12582942 bytes.
    EXPECT_EQ(decompressed, 2 * text.size());
  }
}

}  // namespace
}  // namespace mbs
