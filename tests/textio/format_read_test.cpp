/*
 * Feeds single lines and a format to formatted_read_line and compares the returned status and the
 * stored values with tables. Fields are cut by column, not by separators, so blanks, short lines
 * and repeat counts decide what lands where. Items are mostly preset to -1, which shows the ones a
 * read did not reach. The tests go from pairs of integers to byte and integer arrays, where one
 * run of fields may cross from one item to the next, and end with lines of up to 60000 codes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "textio/format.h"
#include "support/read_status_name.h"

namespace mbs {
namespace {

using testing::status_name;

TEST(FormattedRead, IntegerFields) {
  // Two integers, each -1 before the read.
  struct Case {
    const char* format;
    const char* line;
    ReadStatus status;
    std::int32_t first, second;
  };
  // With (2I3), columns 1-3 and 4-6 are the two fields: "1 2 3 " is cut into "1 2" and " 3 ",
  // which read 12 and 3 without their blanks. A field that fails leaves its own item and the later
  // ones at -1, while items already stored keep their values. The lowest int32 is spelled
  // -2147483647 - 1 because 2147483648 does not fit an int.
  const Case cases[] = {
      {"(2I3)", "  7 12", ReadStatus::ok, 7, 12},
      {"(2I3)", " 7  1 ", ReadStatus::ok, 7, 1},       // blanks inside a field are ignored
      {"(2I3)", "1 2 3 ", ReadStatus::ok, 12, 3},
      {"(2I3)", "   -12", ReadStatus::ok, 0, -12},     // an all-blank field reads 0
      {"(2I3)", " +5- 5", ReadStatus::ok, 5, -5},
      {"(2I3)", "  9", ReadStatus::ok, 9, 0},          // past the line's end: blanks
      {"(2I3)", "", ReadStatus::ok, 0, 0},
      {"(I2,2X,I2)", "12ab34", ReadStatus::ok, 12, 34},
      {"(i2,1x,i2)", "12 345", ReadStatus::ok, 12, 34},  // case does not matter
      {"(I2,00000I1,I2)", "1234", ReadStatus::ok, 12, 34},  // a repeat count of 0: no field
      {"(I11,I1)", "-2147483648", ReadStatus::ok, -2147483647 - 1, 0},
      {"(I11,I1)", " 2147483648", ReadStatus::conversion_error, -1, -1},
      {"(2I3)", "1-2  3", ReadStatus::conversion_error, -1, -1},
      {"(2I3)", "  1 x3", ReadStatus::conversion_error, 1, -1},
      {"(2I3)", "  1 - ", ReadStatus::conversion_error, 1, -1},
      {"(2I3)", "1.5  3", ReadStatus::conversion_error, -1, -1},
      {"(2I3)", "\t 1  3", ReadStatus::conversion_error, -1, -1},
      {"(I3)", "  1  3", ReadStatus::short_line, 1, -1},  // the format ends before the items
  };
  for (const Case& c : cases) {
    std::int32_t first = -1, second = -1;
    const ReadStatus status = formatted_read_line(c.line, Format::parse(c.format), {first, second});
    const std::string where = std::string("format ") + c.format + ", line \"" + c.line + "\"";
    EXPECT_EQ(status_name(status), status_name(c.status)) << where;
    EXPECT_EQ(first, c.first) << where;
    EXPECT_EQ(second, c.second) << where;
  }
}

TEST(FormattedRead, OneDigitCodes) {
  struct Case {
    const char* line;
    ReadStatus status;
    std::vector<std::int8_t> codes;  // five codes, each -1 before the read
  };
  const Case cases[] = {
      {"  1234 01209", ReadStatus::ok, {0, 1, 2, 0, 9}},
      {"  1234 01 09", ReadStatus::ok, {0, 1, 0, 0, 9}},  // a blank column reads 0
      {"  1234 012", ReadStatus::ok, {0, 1, 2, 0, 0}},    // columns past the end read 0
      {"  1234", ReadStatus::ok, {0, 0, 0, 0, 0}},
      {"  1234 01a09", ReadStatus::conversion_error, {}},
      {"  1234 01-09", ReadStatus::conversion_error, {}},
      {"  1234 0120\t", ReadStatus::conversion_error, {}},
  };
  // Columns 1-6 hold the id, column 7 is skipped and columns 8-12 hold one code each; the leading
  // zeros in counts and widths change nothing.
  const Format format = Format::parse("(i06,01x,00005i1)");
  for (const Case& c : cases) {
    std::int32_t id = -1;
    std::vector<std::int8_t> codes(5, -1);
    const ReadStatus status = formatted_read_line(c.line, format, {id, std::span<std::int8_t>(codes)});
    EXPECT_EQ(status_name(status), status_name(c.status)) << "line \"" << c.line << "\"";
    EXPECT_EQ(id, 1234) << "line \"" << c.line << "\"";
    // A failing row lists no codes, so what the array holds after an error is left open. The id is
    // checked in every row, because its field comes before the one that fails.
    if (c.status == ReadStatus::ok) {
      EXPECT_EQ(codes, c.codes) << "line \"" << c.line << "\"";
    }
  }
}

TEST(FormattedRead, GroupedRunsAcrossItems) {
  // Codes split over two arrays, wider fields into bytes, an int32 array under I1.
  std::vector<std::int8_t> head(2, -1), tail(3, -1);
  EXPECT_EQ(formatted_read_line("90210", Format::parse("(5I1)"), {std::span<std::int8_t>(head), std::span<std::int8_t>(tail)}),
            ReadStatus::ok);
  EXPECT_EQ(head, (std::vector<std::int8_t>{9, 0}));
  EXPECT_EQ(tail, (std::vector<std::int8_t>{2, 1, 0}));

  std::vector<std::int8_t> bytes(2, -1);
  // Four columns each give " 127" and "-128", the two ends of the int8 range; the 128 of the next
  // read is one too many.
  EXPECT_EQ(formatted_read_line(" 127-128", Format::parse("(2I4)"), {std::span<std::int8_t>(bytes)}), ReadStatus::ok);
  EXPECT_EQ(bytes, (std::vector<std::int8_t>{127, -128}));
  EXPECT_EQ(formatted_read_line(" 128", Format::parse("(2I4)"), {std::span<std::int8_t>(bytes)}),
            ReadStatus::conversion_error);

  std::vector<std::int32_t> wide(3, -1);
  EXPECT_EQ(formatted_read_line("4 6", Format::parse("(3i1)"), {std::span<std::int32_t>(wide)}), ReadStatus::ok);
  EXPECT_EQ(wide, (std::vector<std::int32_t>{4, 0, 6}));
}

TEST(FormattedRead, GenotypeLinesOfMoreThan30000Codes) {
  // The fixed layout's formats above 30000 codes per line: groups of 30000 one-digit
  // fields, then the rest, which may be a repeat count of 0.
  struct Case {
    const char* format;
    std::size_t codes;
  };
  // In the third row one full group and the rest give 30000 + 24001 = 54001 codes; in the last,
  // two groups give 60000 and the count 00000 adds nothing.
  const Case cases[] = {
      {"(i08,01x,00001i1)", 1},
      {"(i08,01x,30000i1)", 30000},
      {"(i08,01x,0001(30000i1),24001i1)", 54001},
      {"(i08,01x,0002(30000i1),00000i1)", 60000},
  };
  std::mt19937 random(5);
  for (const Case& c : cases) {
    // Three blanks and five digits fill the eight columns of i08; the last blank is the column
    // that 01x skips.
    std::string line = "   98765 ";
    std::vector<std::int8_t> expected(c.codes);
    for (std::int8_t& code : expected) {
      code = static_cast<std::int8_t>(random() % 10);
      line += static_cast<char>('0' + code);
    }
    std::int32_t id = 0;
    std::vector<std::int8_t> codes(c.codes, -1);
    EXPECT_EQ(formatted_read_line(line, Format::parse(c.format), {id, std::span<std::int8_t>(codes)}), ReadStatus::ok)
        << c.format;
    EXPECT_EQ(id, 98765) << c.format;
    EXPECT_EQ(codes, expected) << c.format;
  }
}

}  // namespace
}  // namespace mbs
