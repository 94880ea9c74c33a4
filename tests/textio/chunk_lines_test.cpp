#include "textio/chunk_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_program.h"

namespace mbs {
namespace {

using testing::ScratchDir;

struct NumberedLine {
  std::int64_t number;
  std::string text;
  bool operator==(const NumberedLine&) const = default;
};

// Every line of the file as InputUnit serves it, after `skip` lines read through the unit.
std::vector<NumberedLine> unit_lines(const std::string& path, int skip) {
  InputUnit unit(3, path);
  std::vector<NumberedLine> lines;
  std::string_view line;
  for (int k = 0; k < skip; ++k) unit.next_line(line);
  while (unit.next_line(line)) lines.push_back({unit.line_number(), std::string(line)});
  return lines;
}

// The same lines read in place: `per_buffer` lines into each of three buffers in turn
// (starting `room` bytes small, so that they grow and carry bytes over), as a reader
// that hands chunks to other threads does. Each chunk's lines are taken from its buffer
// only once the chunk is full, the way a worker would see them.
std::vector<NumberedLine> chunk_lines(const std::string& path, int skip, std::size_t room, int per_buffer) {
  InputUnit unit(3, path);
  std::string_view line;
  for (int k = 0; k < skip; ++k) unit.next_line(line);
  ChunkLines reader(unit);
  LineBuffer buffers[3];
  for (LineBuffer& buffer : buffers) buffer.reserve(room);
  std::vector<NumberedLine> lines;
  for (int chunk = 0;; ++chunk) {
    LineBuffer& buffer = buffers[chunk % 3];
    reader.start(buffer);
    std::vector<std::pair<std::size_t, std::size_t>> places;
    std::vector<std::int64_t> numbers;
    std::size_t begin = 0;
    std::size_t end = 0;
    while (static_cast<int>(places.size()) < per_buffer && reader.next_line(begin, end)) {
      places.emplace_back(begin, end);
      numbers.push_back(reader.line_number());
    }
    for (std::size_t k = 0; k < places.size(); ++k)
      lines.push_back({numbers[k], std::string(buffer.line(places[k].first, places[k].second))});
    if (static_cast<int>(places.size()) < per_buffer) return lines;
  }
}

// Whatever the buffers' sizes and the lines per chunk, the lines, their text and their
// numbers are the unit's own: terminators LF and CR LF, empty lines, a last line without
// terminator, a byte-order mark, a line longer than any buffer, lines read before.
TEST(ChunkLines, GiveTheUnitsLines) {
  const std::string long_line(10000, '7');
  struct Case {
    const char* title;
    std::string content;
    int skip;
  } cases[] = {
      {"LF lines", "1 0 2\n2 1 1\n3 2 0\n", 0},
      {"CR LF lines, a blank one and a last line without terminator", "10 12\r\n\r\n   \n20 21\r\n30 31", 0},
      {"a byte-order mark before line 1", "\xEF\xBB\xBF" "7 1\n8 2\n", 0},
      {"a line longer than any buffer", "1 2\n" + long_line + "\n3 4\n" + long_line, 0},
      {"two lines read through the unit first", "\xEF\xBB\xBFheading\n1 2\n3 4\n5 6\n", 2},
      {"an empty file", "", 0},
      {"only a line end", "\n", 0},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    dir.write("input.txt", c.content);
    const std::string path = (dir / "input.txt").string();
    const std::vector<NumberedLine> expected = unit_lines(path, c.skip);
    for (const std::size_t room : {std::size_t{1}, std::size_t{6}, std::size_t{1} << 16}) {
      for (const int per_buffer : {1, 2, 5}) {
        SCOPED_TRACE(std::string(c.title) + ", room " + std::to_string(room) + ", lines per buffer " +
                     std::to_string(per_buffer));
        EXPECT_EQ(chunk_lines(path, c.skip, room, per_buffer), expected);
      }
    }
  }
}

}  // namespace
}  // namespace mbs
