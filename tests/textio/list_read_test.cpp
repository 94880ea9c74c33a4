/*
 * Checks list-directed reads, where values are split by blanks, commas and slashes instead of
 * columns. Reads through an InputUnit may go on over several lines and leave the unit at the line
 * after the last one used; list_read_line stays within one line and also reports how many values
 * it stored and whether more were left. Items are preset to a recognisable value, because a null
 * value, a slash or a failure must leave them as they were. A long random test compares reals with
 * strtod bit by bit, and the last test checks the value count against list_value_text.
 */
#include "textio/list_read.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "textio/fixed_text.h"
#include "support/read_status_name.h"

namespace mbs {
namespace {

using testing::ScratchDir;

// A unit reading `content` from a scratch file.
class TextFile {
 public:
  // The file must be written before the unit is made, since InputUnit opens it at once and fails
  // if it is missing.
  explicit TextFile(const std::string& content) {
    dir_.write("input.txt", content);
    unit_ = std::make_unique<InputUnit>(3, (dir_ / "input.txt").string());
  }
  InputUnit& unit() { return *unit_; }
  std::string path() const { return (dir_ / "input.txt").string(); }
  // Takes the next line from the same unit as the reads under test, so it shows where they left
  // off, and moves the unit on by one line.
  std::string next_line() {
    std::string_view line;
    return unit_->next_line(line) ? std::string(line) : "<end of file>";
  }

 private:
  // Declared before the unit, so that the unit is destroyed first and the directory after it.
  ScratchDir dir_;
  std::unique_ptr<InputUnit> unit_;
};

using testing::status_name;

TEST(ListRead, ThreeIntegers) {
  // Three integers, each -1 before the read; then the line that the next read would get.
  struct Case {
    const char* content;
    ReadStatus status;
    std::vector<std::int32_t> values;
    const char* next_line;
  };
  // Two commas with nothing between them, even across a line end, make a null value that uses up
  // an item without changing it; a comma followed by a line end makes none. r*c stands for r
  // copies, so "1 2*9 4" gives 1, 9, 9 and the 4 is skipped with the rest of its line. A slash
  // ends the read with status ok and leaves the remaining items alone. Values read before an error
  // or the end of the file stay stored.
  const Case cases[] = {
      {"1 2 3 4\nnext\n", ReadStatus::ok, {1, 2, 3}, "next"},      // fourth value skipped
      {"1 2\n3 4\nnext\n", ReadStatus::ok, {1, 2, 3}, "next"},     // third from the next line
      {"1\n\n\n2 3\nnext\n", ReadStatus::ok, {1, 2, 3}, "next"},   // blank lines between
      {"\t1\t2 ,\t3\nnext\n", ReadStatus::ok, {1, 2, 3}, "next"},  // tabs count as blanks
      {"1 2 3\r\nnext\r\n", ReadStatus::ok, {1, 2, 3}, "next"},
      {"+1 -2 0003\n", ReadStatus::ok, {1, -2, 3}, "<end of file>"},
      {"1,2,3,4\nnext\n", ReadStatus::ok, {1, 2, 3}, "next"},
      {"1 , 2 ,3\n", ReadStatus::ok, {1, 2, 3}, "<end of file>"},
      {"1,,3\n", ReadStatus::ok, {1, -1, 3}, "<end of file>"},        // null value
      {", 2, 3\n", ReadStatus::ok, {-1, 2, 3}, "<end of file>"},      // initial comma: null
      {" , , 3\n", ReadStatus::ok, {-1, -1, 3}, "<end of file>"},
      {"1,\n2,\n3\nnext\n", ReadStatus::ok, {1, 2, 3}, "next"},       // a line end is no null
      {"1,\n,3\n", ReadStatus::ok, {1, -1, 3}, "<end of file>"},      // comma, line end, comma
      {"1 2/\nnext\n", ReadStatus::ok, {1, 2, -1}, "next"},           // trailing slash
      {"1 / 5 6\nnext\n", ReadStatus::ok, {1, -1, -1}, "next"},
      {"/\n1 2 3\n", ReadStatus::ok, {-1, -1, -1}, "1 2 3"},
      {"3*7\n", ReadStatus::ok, {7, 7, 7}, "<end of file>"},
      {"1 2*9 4\nnext\n", ReadStatus::ok, {1, 9, 9}, "next"},
      {"2*9\n4\n", ReadStatus::ok, {9, 9, 4}, "<end of file>"},
      {"5*9\nnext\n", ReadStatus::ok, {9, 9, 9}, "next"},             // copies beyond the items unused
      {"2* 5\n", ReadStatus::ok, {-1, -1, 5}, "<end of file>"},       // r* alone: r nulls
      {"2*,5\n", ReadStatus::ok, {-1, -1, 5}, "<end of file>"},
      {"1 2 3,\nnext\n", ReadStatus::ok, {1, 2, 3}, "next"},
      {"2147483647 -2147483648 0\n", ReadStatus::ok, {2147483647, -2147483648, 0}, "<end of file>"},
      {"1 2\n", ReadStatus::end_of_file, {1, 2, -1}, "<end of file>"},
      {"", ReadStatus::end_of_file, {-1, -1, -1}, "<end of file>"},
      {"\n\n", ReadStatus::end_of_file, {-1, -1, -1}, "<end of file>"},
      {"1 x 3\n", ReadStatus::conversion_error, {1, -1, -1}, "<end of file>"},
      {"1 2.0 3\n", ReadStatus::conversion_error, {1, -1, -1}, "<end of file>"},
      {"1 2e1 3\n", ReadStatus::conversion_error, {1, -1, -1}, "<end of file>"},
      {"2147483648\n", ReadStatus::conversion_error, {-1, -1, -1}, "<end of file>"},
      {"-2147483649\n", ReadStatus::conversion_error, {-1, -1, -1}, "<end of file>"},
      {"99999999999999999999\n", ReadStatus::conversion_error, {-1, -1, -1}, "<end of file>"},
      {"+ 1 2\n", ReadStatus::conversion_error, {-1, -1, -1}, "<end of file>"},
      {"1 '2' 3\n", ReadStatus::conversion_error, {1, -1, -1}, "<end of file>"},
      {"0*5\n", ReadStatus::syntax_error, {-1, -1, -1}, "<end of file>"},
      {"1 '2 3\n", ReadStatus::syntax_error, {1, -1, -1}, "<end of file>"},
  };
  for (const Case& c : cases) {
    TextFile file(c.content);
    std::vector<std::int32_t> values{-1, -1, -1};
    // The items refer to the elements of the vector, so the vector must not be resized before they
    // are compared.
    const ReadStatus status = list_read_status(file.unit(), {values[0], values[1], values[2]});
    const std::string where = "content: " + ::testing::PrintToString(std::string(c.content));
    EXPECT_EQ(status_name(status), status_name(c.status)) << where;
    EXPECT_EQ(values, c.values) << where;
    // After an error the position of the unit is left open, so the last column of the failing rows
    // is not compared.
    if (status == ReadStatus::ok) {
      EXPECT_EQ(file.next_line(), c.next_line) << where;
    }
  }
}

// One real from a line, as list_read_line reads it.
TEST(ListRead, RealForms) {
  struct Case {
    const char* text;
    ReadStatus status;
    double value;
  };
  // Not a result of any row that reads a number, so finding it afterwards proves that the item was
  // not written.
  const double untouched = -777.0;
  // A number too small for a double reads as 0, but one too large is an error: compare 1e-400 with
  // 1e400. An exponent letter needs digits after it, while a sign alone can introduce the
  // exponent, so 2.5-3 is 0.0025. An empty line is short_line because a value is missing, whereas
  // a lone comma or slash is ok: it gives a null value or ends the read.
  const Case cases[] = {
      {"1.5", ReadStatus::ok, 1.5},
      {"+2.5", ReadStatus::ok, 2.5},
      {"-.5", ReadStatus::ok, -0.5},
      {"5.", ReadStatus::ok, 5.0},
      {"7", ReadStatus::ok, 7.0},
      {"-0", ReadStatus::ok, -0.0},
      {"1.5e-3", ReadStatus::ok, 1.5e-3},
      {"1.5E3", ReadStatus::ok, 1500.0},
      {"1.5E+03", ReadStatus::ok, 1500.0},
      {"1.5D+3", ReadStatus::ok, 1500.0},
      {"1.5d3", ReadStatus::ok, 1500.0},
      {"+.25D-1", ReadStatus::ok, 0.025},
      // An exponent may also be introduced by its sign alone, as a field with a
      // three-digit exponent is written.
      {"1+4", ReadStatus::ok, 1e4},
      {"0.123456789012345-100", ReadStatus::ok, 0.123456789012345e-100},
      {"2.5-3", ReadStatus::ok, 2.5e-3},
      {"1e-400", ReadStatus::ok, 0.0},
      {"0.1000000000000000055511151231257827021181583404541015625", ReadStatus::ok, 0.1},
      {"1.5,9", ReadStatus::ok, 1.5},
      {"  1.5  ", ReadStatus::ok, 1.5},
      {"inf", ReadStatus::ok, HUGE_VAL},
      {"-Infinity", ReadStatus::ok, -HUGE_VAL},
      {"1e400", ReadStatus::conversion_error, untouched},
      {"1.5D", ReadStatus::conversion_error, untouched},
      {"1.5e", ReadStatus::conversion_error, untouched},
      {"1.5e+", ReadStatus::conversion_error, untouched},
      {"1.5q3", ReadStatus::conversion_error, untouched},
      {"1.5.2", ReadStatus::conversion_error, untouched},
      {".", ReadStatus::conversion_error, untouched},
      {"+", ReadStatus::conversion_error, untouched},
      {"+-1", ReadStatus::conversion_error, untouched},
      {"--1", ReadStatus::conversion_error, untouched},
      {"0x10", ReadStatus::conversion_error, untouched},
      {"1e5x", ReadStatus::conversion_error, untouched},
      {"abc", ReadStatus::conversion_error, untouched},
      {"'1.5'", ReadStatus::conversion_error, untouched},
      {"", ReadStatus::short_line, untouched},
      {",", ReadStatus::ok, untouched},
      {"/", ReadStatus::ok, untouched},
  };
  for (const Case& c : cases) {
    double value = untouched;
    const LineReadResult result = list_read_line(c.text, {value});
    EXPECT_EQ(status_name(result.status), status_name(c.status)) << "text: " << c.text;
    EXPECT_EQ(value, c.value) << "text: " << c.text;
    // 0.0 and -0.0 compare equal, so only the sign bit shows that "-0" kept its sign.
    EXPECT_EQ(std::signbit(value), std::signbit(c.value)) << "text: " << c.text;
  }
}

TEST(ListRead, FloatItemsRoundOnceFromTheText) {
  // Rounding through double first would give a different float for this value.
  const char* text = "1.00000005960464477550";
  float direct = -1.0f;
  float with_d = -1.0f;
  EXPECT_EQ(list_read_line(text, {direct}).status, ReadStatus::ok);
  // The text lies just above 1 + 2^-24 (1.000000059604644775390625), the midpoint between the
  // floats 1 and 1 + 2^-23. A double cannot hold the small excess and lands on the midpoint, which
  // then rounds to the even neighbour, 1. Read directly, the value rounds up to about 1.00000012.
  EXPECT_EQ(direct, std::strtof(text, nullptr));
  EXPECT_EQ(list_read_line("0.1D0", {with_d}).status, ReadStatus::ok);
  EXPECT_EQ(with_d, 0.1f);
}

TEST(ListRead, TextItems) {
  struct Case {
    const char* text;
    ReadStatus status;
    const char* value;  // the 6-character item after the read
  };
  // Unquoted text ends at a blank, tab, comma or slash; inside quotes these belong to the value,
  // and a doubled quote stands for one. The result is then cut or padded to 6 characters: say "hi"
  // becomes say "h. A closing quote must be followed by a separator, so 'abc'x is a syntax error
  // and the item keeps its old text.
  const Case cases[] = {
      {"abc", ReadStatus::ok, "abc   "},
      {"abcdefgh", ReadStatus::ok, "abcdef"},
      {"  name.txt  RP", ReadStatus::ok, "name.t"},
      {"ab,cd", ReadStatus::ok, "ab    "},
      {"ab/cd", ReadStatus::ok, "ab    "},
      {"ab\tcd", ReadStatus::ok, "ab    "},
      {"'a b,c/'", ReadStatus::ok, "a b,c/"},
      {"\"it's\"", ReadStatus::ok, "it's  "},
      {"'it''s'", ReadStatus::ok, "it's  "},
      {"\"say \"\"hi\"\"\"", ReadStatus::ok, "say \"h"},
      {"''", ReadStatus::ok, "      "},
      {"12.5", ReadStatus::ok, "12.5  "},
      {",", ReadStatus::ok, "before"},
      {"/", ReadStatus::ok, "before"},
      {"'abc", ReadStatus::syntax_error, "before"},
      {"'abc'x", ReadStatus::syntax_error, "before"},
      {"", ReadStatus::short_line, "before"},
  };
  for (const Case& c : cases) {
    std::string value = "before";
    // The length is given apart from the string, so it is the 6 and not the present size that
    // rules cutting and padding.
    const LineReadResult result = list_read_line(c.text, {ReadItem::text(value, 6)});
    EXPECT_EQ(status_name(result.status), status_name(c.status)) << "text: " << c.text;
    EXPECT_EQ(value, c.value) << "text: " << c.text;
  }
}

TEST(ListRead, RepeatedTextAndMixedItems) {
  std::string first = "x", second = "x";
  std::int32_t count = 0;
  double weight = 0.0;
  const LineReadResult result =
      list_read_line("2*'a b' 17 2.5D0 extra", {ReadItem::text(first, 4), ReadItem::text(second, 2), count, weight});
  EXPECT_EQ(result.status, ReadStatus::ok);
  // Both copies of the repeated text count, so 2 + 1 + 1 = 4 values; "extra" is left over and sets
  // more_values, although the read as a whole is ok.
  EXPECT_EQ(result.values_read, 4u);
  EXPECT_TRUE(result.more_values);
  // Each copy is fitted to the length of its own item: "a b" is padded to 4 characters in the
  // first and cut to 2 in the second.
  EXPECT_EQ(first, "a b ");
  EXPECT_EQ(second, "a ");
  EXPECT_EQ(count, 17);
  EXPECT_EQ(weight, 2.5);
}

TEST(ListRead, ArraysOfCodes) {
  // The bulk of a genotype line: one-digit codes, with other reals among them.
  std::vector<double> codes(12, -1.0);
  std::int32_t id = 0;
  // One value for the id and twelve for the array; the line mixes plain digits, signs, E and D
  // exponents and a comma, so that the forms are tested next to each other.
  const LineReadResult result = list_read_line("  42 0 1 2 9 10 2.5 -1 1e2 1D2 +3 0.5,5", {id, std::span<double>(codes)});
  EXPECT_EQ(result.status, ReadStatus::ok);
  EXPECT_EQ(id, 42);
  EXPECT_EQ(codes, (std::vector<double>{0, 1, 2, 9, 10, 2.5, -1, 100, 100, 3, 0.5, 5}));

  std::vector<std::int8_t> small(4, 0);
  EXPECT_EQ(list_read_line("1 -2 -128 127", {std::span<std::int8_t>(small)}).status, ReadStatus::ok);
  EXPECT_EQ(small, (std::vector<std::int8_t>{1, -2, -128, 127}));
  // 128 is one above the int8 range and is refused, not wrapped round to -128.
  EXPECT_EQ(list_read_line("1 2 3 128", {std::span<std::int8_t>(small)}).status, ReadStatus::conversion_error);

  std::vector<std::int32_t> counts(3, -1);
  // A null value skips one element of an array just as it skips a single item, so the middle
  // element keeps its -1.
  EXPECT_EQ(list_read_line("4,,6", {std::span<std::int32_t>(counts)}).status, ReadStatus::ok);
  EXPECT_EQ(counts, (std::vector<std::int32_t>{4, -1, 6}));
}

TEST(ListRead, OneLineReadsReportWhatTheLineHeld) {
  struct Case {
    const char* line;
    ReadStatus status;
    std::size_t values_read;
    bool more_values;
  };
  // Each read asks for four values, the id and three codes. A null uses up an item but is not
  // counted, so "7 1,,3" is ok with 3 values read, while "7 1 2" also has 3 but is short_line
  // because the line ran out. In "7 1 3*2" two copies fill the items and the third is left, which
  // sets more_values. What follows a slash is not counted as more.
  const Case cases[] = {
      {"7 1 2 3", ReadStatus::ok, 4, false},
      {"7 1 2 3   ", ReadStatus::ok, 4, false},
      {"7 1 2 3 4", ReadStatus::ok, 4, true},
      {"7 1 2 3 ,", ReadStatus::ok, 4, false},
      {"7 1 2 3 / 4", ReadStatus::ok, 4, false},
      {"7 1 3*2", ReadStatus::ok, 4, true},
      {"7 1 2", ReadStatus::short_line, 3, false},
      {"7 1,,3", ReadStatus::ok, 3, false},
      {"7 1 2/", ReadStatus::ok, 3, false},
      {"7 1 x 3", ReadStatus::conversion_error, 2, false},
      {"", ReadStatus::short_line, 0, false},
  };
  for (const Case& c : cases) {
    std::int32_t id = 0;
    std::vector<double> codes(3, 0.0);
    const LineReadResult result = list_read_line(c.line, {id, std::span<double>(codes)});
    EXPECT_EQ(status_name(result.status), status_name(c.status)) << "line: " << c.line;
    EXPECT_EQ(result.values_read, c.values_read) << "line: " << c.line;
    EXPECT_EQ(result.more_values, c.more_values) << "line: " << c.line;
  }
}

TEST(ListRead, ReadsFollowOneAnotherLineByLine) {
  // A parameter file: a name with a trailing comment, a name and a code, a blank line
  // skipped by a read of no items, an integer read again after a step back.
  TextFile file("dgv.txt  the DGVs\ngeno.txt RP\n\n  12 , 13\n");
  std::string dgv(60, ' '), genotypes(60, ' '), code(2, ' ');
  std::int32_t column = 0;
  // The name ends at the first blank, and the rest of the line is dropped when the read is done,
  // which is why a comment may follow it.
  list_read(file.unit(), {ReadItem::text(dgv, 60)});
  list_read(file.unit(), {ReadItem::text(genotypes, 60), ReadItem::text(code, 2)});
  // A read without items still uses up one line. Without this call the next read would pass over
  // the blank line by itself, so the test would not show it.
  list_read(file.unit(), {});
  list_read(file.unit(), {column});
  EXPECT_EQ(dgv, fixed_text("dgv.txt", 60));
  EXPECT_EQ(genotypes, fixed_text("geno.txt", 60));
  EXPECT_EQ(code, "RP");
  EXPECT_EQ(column, 12);
  // The previous read took only the 12 from its line; after the step back the same line is served
  // from its start, and the 13 can be read too.
  file.unit().backspace();
  std::int32_t again = 0, next = 0;
  list_read(file.unit(), {again, next});
  EXPECT_EQ(again, 12);
  EXPECT_EQ(next, 13);
  // Even a read that wants no values needs a line, so at the end of the file it reports the end.
  EXPECT_EQ(list_read_status(file.unit(), {}), ReadStatus::end_of_file);
}

TEST(ListRead, UnhandledFailuresEndTheRunWithTheUnitsDiagnostic) {
  struct Case {
    const char* content;
    std::function<void(InputUnit&)> read;
    const char* message;  // before the file's full path
  };
  // The reads in the table store into these by reference, so they must be declared before it;
  // their values are not checked, only the error is.
  std::int32_t value = 0;
  std::string text;
  const Case cases[] = {
      {"x\n", [&](InputUnit& unit) { list_read(unit, {value}); }, "error 64: input conversion error, unit 3, file "},
      {"1\n", [&](InputUnit& unit) { list_read(unit, {value, value}); },
       "error 24: end-of-file during read, unit 3, file "},
      {"'open\n", [&](InputUnit& unit) { list_read(unit, {ReadItem::text(text, 4)}); },
       "error 59: list-directed I/O syntax error, unit 3, file "},
  };
  for (const Case& c : cases) {
    TextFile file(c.content);
    // Stays in place if the read does not throw, so a missing error shows up as a mismatch of the
    // messages.
    std::string message = "no error";
    try {
      c.read(file.unit());
    } catch (const IoError& error) {
      message = error.what();
    }
    EXPECT_EQ(message, c.message + file.path());
  }
}

// Reals in many spellings, read in long lines and compared bit for bit with strtod.
TEST(ListRead, RealsMatchStrtodOverAMillionValues) {
  // The fixed seed makes every run test the same values, so a mismatch can be repeated.
  std::mt19937_64 random(20240611);
  constexpr std::size_t per_line = 100000;
  std::vector<double> expected(per_line), read(per_line);
  char number[64];
  // Counts over all rounds; only the first five mismatches are printed, and the total is checked
  // at the end.
  std::size_t mismatches = 0;
  for (int round = 0; round < 10; ++round) {
    std::string line;
    for (std::size_t i = 0; i < per_line; ++i) {
      const std::uint64_t bits = random();
      double value;
      // One random word picks the form, and other bits of it give the digits, the exponent, the
      // spelling and the separator. Only the first form draws further words.
      switch (bits % 6) {
        case 0:  // any finite double, shortest exact form
          // Bit patterns with all exponent bits set are infinities or NaNs, so the draw is
          // repeated until the value is finite.
          do {
            std::uint64_t pattern = random();
            std::memcpy(&value, &pattern, sizeof value);
          } while (!std::isfinite(value));
          std::snprintf(number, sizeof number, "%.17g", value);
          break;
        // The top four bits give 0 to 15, and the remainder by 10 makes a single digit, as in a
        // genotype line.
        case 1: std::snprintf(number, sizeof number, "%u", static_cast<unsigned>(bits >> 60) % 10); break;
        case 2: std::snprintf(number, sizeof number, "%.*f", static_cast<int>(bits >> 59) % 12, (bits >> 20) * 1e-9); break;
        // Shifting by 11 leaves 53 bits, which a double holds exactly, so the conversion itself
        // does not round. The remainder can be negative, as the cast to int may give a negative
        // number; the power of two then lies between -349 and 49.
        case 3: std::snprintf(number, sizeof number, "%.15E", std::ldexp(static_cast<double>(bits >> 11), static_cast<int>(bits >> 3) % 200 - 150)); break;
        case 4: std::snprintf(number, sizeof number, "%.8e", -std::ldexp(static_cast<double>(bits >> 11), -60)); break;
        // Here bits % 6 is 5, so bits % 600 runs from 5 to 599 and the exponent from -325 to 269.
        // With at most seven digits before the point the value cannot overflow, which would be a
        // conversion error, but at the low end it reaches subnormal numbers and zero.
        default: std::snprintf(number, sizeof number, "%lld.%llde%d", static_cast<long long>(bits >> 44),
                               static_cast<long long>((bits >> 8) % 100000), static_cast<int>(bits % 600) - 330);
      }
      // Taken before the text is respelled, because strtod does not know the D exponent and would
      // stop in front of it.
      expected[i] = std::strtod(number, nullptr);
      std::string text = number;
      // Other spellings of the same value: D exponent, explicit plus sign.
      const std::size_t e = text.find_first_of("eE");
      if (e != std::string::npos && (bits >> 7) % 3 == 0) text[e] = (bits >> 9) % 2 ? 'D' : 'd';
      // A second sign in front of a negative number would make it invalid, so only unsigned texts
      // get a plus.
      if (text[0] != '-' && (bits >> 13) % 4 == 0) text = "+" + text;
      line += text;
      // A comma with blanks around it is one separator, so no null values arise; after the last
      // number it adds no value either.
      line += (bits >> 17) % 5 == 0 ? " , " : " ";
    }
    const LineReadResult result = list_read_line(line, {std::span<double>(read)});
    ASSERT_EQ(result.status, ReadStatus::ok);
    // Must hold before the comparison: after a short read the rest of the array would still have
    // values from the round before.
    ASSERT_EQ(result.values_read, per_line);
    for (std::size_t i = 0; i < per_line; ++i) {
      // Compares bytes, so 0.0 and -0.0 count as different. The counter goes up only when the
      // bytes differ, since && skips its right side otherwise.
      if (std::memcmp(&read[i], &expected[i], sizeof(double)) != 0 && ++mismatches <= 5) {
        ADD_FAILURE() << "value " << i << " of round " << round << ": read " << read[i] << ", strtod "
                      << expected[i];
      }
    }
  }
  EXPECT_EQ(mismatches, 0u);
}

}  // namespace
}  // namespace mbs

namespace mbs {
namespace {

// The count in one pass agrees with the values list_value_text finds before the first
// that starts with a slash.
TEST(ListValueCount, ValuesBeforeASlash) {
  // Nulls are not counted, so "1,,2" has 2 values, and a repeated value such as 7*1.5 counts once.
  // Only a slash at the start of a value ends the count: in "1 2/3 4" the text 2/3 is one value
  // and the result is 3.
  const std::pair<const char*, std::size_t> cases[] = {
      {"", 0},         {"   ", 0},          {"1 2 3", 3},         {" 1\t2 ,3 ", 3},  {"1,,2", 2},
      {"1 2 / 3 4", 2}, {"/ comment", 0},   {"1 2/3 4", 3},       {"7*1.5 2", 2},    {"1 2\r", 2},
  };
  for (const auto& [line, want] : cases) {
    SCOPED_TRACE(line);
    EXPECT_EQ(list_value_count(line), want);
    std::size_t by_text = 0;
    // Asks for value 0, 1, 2 and so on until the text is empty, past the last value, or begins
    // with a slash. The test for empty must come first, as front() may not be called on an empty
    // view.
    for (std::string_view value; !(value = list_value_text(line, by_text)).empty() && value.front() != '/';) ++by_text;
    EXPECT_EQ(by_text, want);
  }
}

}  // namespace
}  // namespace mbs
