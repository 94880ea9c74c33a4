/*
 * Checks how a file is read through a ByteSource, opened directly as a PlainFileSource or through
 * open_text_source. A typical test writes a file into a scratch directory, opens it by its
 * relative name and compares the bytes, size, unit number and full path that come back. Reading
 * goes on until a read returns 0, and a rewind has to make the same source deliver the same bytes
 * again. Expected failures run inside run_phase, which hands back how the phase ended and its
 * message.
 */
#include "byte_sources/byte_source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/phase_run.h"

namespace mbs {
namespace {

using testing::PhaseEnd;
using testing::run_phase;
using testing::WorkingScratchDir;

// Everything a source delivers, read in pieces of at most `piece` bytes.
std::string read_all(ByteSource& source, std::size_t piece) {
  std::string all;
  // A read may return fewer bytes than asked for, so only the first `got` bytes of the buffer are
  // appended.
  std::vector<char> buffer(piece);
  while (std::size_t got = source.read(buffer.data(), buffer.size())) all.append(buffer.data(), got);
  return all;
}

TEST(PlainFileSource, ReadsTheFileAsStoredAndRewinds) {
  WorkingScratchDir dir;
  std::string content;
  for (int i = 0; i < 5000; ++i) content += std::to_string(i) + (i % 7 == 0 ? "\r\n" : "\n");
  content.push_back('\0');  // bytes, not text: nothing is translated
  dir.write("data.txt", content);
  PlainFileSource source(7, "data.txt");
  EXPECT_EQ(source.unit_number(), 7);
  EXPECT_EQ(source.path(), dir.full_path("data.txt"));
  EXPECT_EQ(source.size(), content.size());
  // The content is 24606 bytes: 18890 digits, 5000 line feeds, 715 carriage returns and the zero
  // byte. That is six pieces of 4096 and 30 bytes more, while 1 << 20 has room for all of it at
  // once.
  for (std::size_t piece : {1u, 3u, 4096u, 1u << 20}) {
    SCOPED_TRACE(piece);
    EXPECT_EQ(read_all(source, piece), content);
    EXPECT_EQ(source.file_bytes_read(), content.size());
    char byte = 'x';
    EXPECT_EQ(source.read(&byte, 1), 0u);  // the end stays the end
    // Without this the next piece size would start at the end and read nothing.
    source.rewind();
    EXPECT_EQ(source.file_bytes_read(), 0u);
  }
}

TEST(PlainFileSource, EmptyFileHasSizeZeroAndEndsAtOnce) {
  WorkingScratchDir dir;
  dir.write("empty.txt", "");
  PlainFileSource source(3, "empty.txt");
  EXPECT_EQ(source.size(), 0u);
  char byte = 'x';
  EXPECT_EQ(source.read(&byte, 1), 0u);
}

TEST(PlainFileSource, ReadExactlyLoopsAndFailsWithError24WhenTheDataEndFirst) {
  WorkingScratchDir dir;
  dir.write("six.bin", "abcdef");
  PlainFileSource source(4, "six.bin");
  char four[4];
  source.read_exactly(four, 4);
  EXPECT_EQ(std::string(four, 4), "abcd");
  const auto run = run_phase([&] {
    char three[3];
    // Only "ef" is left, so three bytes cannot be filled.
    source.read_exactly(three, 3);
  });
  ASSERT_EQ(run.end, PhaseEnd::io_error) << run;
  EXPECT_EQ(run.message, io_error_text(IoErrorCode::end_of_file, 4, dir.full_path("six.bin")));
}

// A missing file is 29, anything else that cannot be opened for reading 30; a source is
// never a way to create a file.
TEST(PlainFileSource, OpenFailuresNameTheUnitAndTheFullPath) {
  struct Case {
    const char* title;
    const char* name;
    IoErrorCode code;
  } cases[] = {
      {"missing file", "absent.txt", IoErrorCode::file_not_found},
      {"missing directory on the way", "no_dir/absent.txt", IoErrorCode::file_not_found},
      {"a directory", "sub", IoErrorCode::open_failure},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    WorkingScratchDir dir;
    std::filesystem::create_directory(dir / "sub");
    const auto run = run_phase([&] { PlainFileSource source(9, c.name); });
    ASSERT_EQ(run.end, PhaseEnd::io_error) << run;
    EXPECT_EQ(run.message, io_error_text(c.code, 9, dir.full_path(c.name)));
    // The directory case is left out, as `sub` was created above and does exist.
    if (c.code == IoErrorCode::file_not_found) {
      EXPECT_FALSE(std::filesystem::exists(dir / c.name));
    }
  }
}

TEST(OpenTextSource, GivesTheFileAsStored) {
  WorkingScratchDir dir;
  dir.write("in.txt", "line 1\nline 2\n");
  std::unique_ptr<ByteSource> source = open_text_source(2, "in.txt");
  EXPECT_EQ(source->unit_number(), 2);
  EXPECT_EQ(source->size(), 14u);
  EXPECT_EQ(read_all(*source, 5), "line 1\nline 2\n");
  source->rewind();
  EXPECT_EQ(read_all(*source, 64), "line 1\nline 2\n");
}

}  // namespace
}  // namespace mbs
