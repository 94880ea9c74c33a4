/*
 * Checks the text helpers that take a line apart: splitting it into words, telling blank lines,
 * quoting a word for a message, parsing numbers, and cutting lines out of a buffer. Each test
 * walks a table or a short list of literal inputs, and most loops set a trace so that a failure
 * shows the input that caused it. The tests share no state. Rejected input is reported by a false
 * result, which is all that the number tests check in that case.
 */
#include "textio/words.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "textio/line_end.h"

namespace mbs {
namespace {

// Copies the views into strings so that they compare with the expected words by content. The array
// has exactly `most` slots and only the returned count of them is copied, so that count must not
// exceed `most`, and `most` must not be negative.
std::vector<std::string> words_of(std::string_view line, int most, WordBlanks blanks) {
  std::vector<std::string_view> words(static_cast<std::size_t>(most));
  const int count = split_words(line, words.data(), most, blanks);
  return {words.begin(), words.begin() + count};
}

using Words = std::vector<std::string>;

TEST(Words, SplitTheLineOnItsBlanks) {
  struct Case {
    std::string line;
    int most;
    WordBlanks blanks;
    Words words;
    // Not capped by `most`: for the eight letters with room for 7, split_words stores a to g while
    // count_words still gives 8.
    int all;  // count_words
  };
  const WordBlanks st = WordBlanks::space_tab, cr = WordBlanks::space_tab_cr;
  const Case cases[] = {
      {"", 7, st, {}, 0},
      {"   \t ", 7, st, {}, 0},
      {"1 rs1 0 100", 7, st, {"1", "rs1", "0", "100"}, 4},
      {"\t1\trs1  0\t\t100 ", 7, st, {"1", "rs1", "0", "100"}, 4},
      {"a b c d e f g h", 7, st, {"a", "b", "c", "d", "e", "f", "g"}, 8},
      {"a b c", 1, st, {"a"}, 3},
      // A CR inside a line: a byte of the word in a .map, a blank in a .bim or .fam.
      {"1 rs1\r 0", 7, st, {"1", "rs1\r", "0"}, 3},
      {"1 rs1\r 0", 7, cr, {"1", "rs1", "0"}, 3},
      {"1 rs1 0\r", 7, cr, {"1", "rs1", "0"}, 3},
      {"\r", 7, st, {"\r"}, 1},
      {"\r", 7, cr, {}, 0},
      {"\"a b\" c", 7, st, {"\"a", "b\"", "c"}, 3},  // quotes are no part of the syntax
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("line \"" + c.line + "\"");
    EXPECT_EQ(words_of(c.line, c.most, c.blanks), c.words);
    EXPECT_EQ(count_words(c.line, c.blanks), c.all);
  }
}

TEST(Words, BlankLinesHoldOnlyBlanksTabsAndCrs) {
  for (const std::string& line : std::vector<std::string>{"", " ", "\t", "\r", " \t\r ", "\t \r"}) {
    EXPECT_TRUE(is_blank_line(line)) << ::testing::PrintToString(line);
  }
  // The NUL line needs its explicit length, since a plain "\0" literal would make an empty string,
  // which counts as blank.
  for (const std::string& line : std::vector<std::string>{"x", "0", ",", " \t.", "\t#", "\r\n", std::string("\0", 1)}) {
    EXPECT_FALSE(is_blank_line(line)) << ::testing::PrintToString(line);
  }
}

TEST(Words, AWordIsQuotedAndCutForAMessage) {
  EXPECT_EQ(mbs::quoted("abc"), "\"abc\"");
  EXPECT_EQ(mbs::quoted(""), "\"\"");
  // The limit counts the word's own characters, not the quotes or dots: 40 pass whole, and 41 are
  // cut to 40 plus the dots. The mbs:: prefix keeps std::quoted from being considered for a
  // std::string argument.
  EXPECT_EQ(mbs::quoted(std::string(40, 'x')), "\"" + std::string(40, 'x') + "\"");
  EXPECT_EQ(mbs::quoted(std::string(41, 'x')), "\"" + std::string(40, 'x') + "...\"");
  EXPECT_EQ(mbs::quoted("abcdef", 6), "\"abcdef\"");
  EXPECT_EQ(mbs::quoted("abcdefg", 6), "\"abcdef...\"");
  EXPECT_EQ(line_of(12, "chip.bim"), "Line 12 of chip.bim");
}

TEST(Words, RealsAreWholeFiniteTokens) {
  struct Case {
    std::string token;
    LeadingPlus plus;
    bool ok;
    double value;
  };
  const LeadingPlus yes = LeadingPlus::allowed, no = LeadingPlus::refused;
  // At most one leading plus is dropped and the rest must parse by itself, so with the plus
  // allowed "+-1.5" gives -1.5 but "++1" fails.
  const Case cases[] = {
      {"0", no, true, 0.0},         {"1.5", no, true, 1.5},         {"-2.25", no, true, -2.25},
      {"1e3", no, true, 1000.0},    {".5", no, true, 0.5},          {"0x1p3", no, false, 0},
      {"+1.5", no, false, 0},       {"+1.5", yes, true, 1.5},       {"+-1.5", yes, true, -1.5},
      {"+", yes, false, 0},         {"++1", yes, false, 0},         {"", no, false, 0},
      {"1.5x", no, false, 0},       {" 1.5", no, false, 0},         {"1.5 ", no, false, 0},
      {"1.5\r", yes, false, 0},     {"1.5\t", yes, false, 0},       {"\"1.5\"", yes, false, 0},
      {"1.5D+3", no, false, 0},     {"nan", yes, false, 0},         {"inf", yes, false, 0},
      {"1e400", yes, false, 0},     {"-infinity", no, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("token \"" + c.token + "\"");
    // No case expects -7, so a parser that returned true without storing a value would be caught.
    double value = -7.0;
    EXPECT_EQ(parse_real(c.token, value, c.plus), c.ok);
    if (c.ok) {
      EXPECT_EQ(value, c.value);
    }
  }
}

TEST(Words, WholeNumbersAreWholeTokensOfTheirType) {
  struct Case {
    std::string token;
    LeadingPlus plus;
    bool ok;
    std::int64_t value;
  };
  const LeadingPlus yes = LeadingPlus::allowed, no = LeadingPlus::refused;
  const Case cases[] = {
      {"0", no, true, 0},        {"123", no, true, 123},  {"-5", no, true, -5},     {"+5", no, false, 0},
      {"+5", yes, true, 5},      {"+-5", yes, true, -5},  {"+", yes, false, 0},     {"", yes, false, 0},
      {"12a", no, false, 0},     {"1.0", no, false, 0},   {"1\r", yes, false, 0},   {" 1", no, false, 0},
      {"2147483647", no, true, 2147483647}, {"2147483648", no, false, 0},  // beyond 32 bits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("token \"" + c.token + "\"");
    std::int32_t value = -7;
    EXPECT_EQ(parse_whole(c.token, value, c.plus), c.ok);
    if (c.ok) {
      EXPECT_EQ(value, c.value);
    }
  }
  // The type of the output variable sets the range: the token refused above for 32 bits fits here.
  std::int64_t wide = 0;
  EXPECT_TRUE(parse_whole("2147483648", wide, LeadingPlus::refused));
  EXPECT_EQ(wide, 2147483648);
}

// The lines find_line cuts out of data, as (length, bytes taken) until it asks for more.
TEST(LineEnd, FindsLinesAndDropsTheirTerminators) {
  struct Case {
    std::string data;
    bool ended;
    std::vector<std::string> lines;
  };
  // Only one CR before the newline goes, so "a\r\r\n" keeps a CR; a CR in mid-line ends nothing.
  // At the end of the data a last line needs no newline, and its final CR is dropped too.
  const Case cases[] = {
      {"", true, {}},
      {"a\nb\n", false, {"a", "b"}},
      {"a\nb", false, {"a"}},  // more may follow the b
      {"a\nb", true, {"a", "b"}},
      {"a\r\nb\r", true, {"a", "b"}},
      {"a\r\r\n", true, {"a\r"}},
      {"\n\r\n\n", true, {"", "", ""}},
      {"a\rb\n", true, {"a\rb"}},
      {"a\t \n", true, {"a\t "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.data));
    std::vector<std::string> lines;
    std::size_t at = 0, searched = 0, length = 0, takes = 0;
    while (find_line(c.data.data() + at, c.data.size() - at, searched, c.ended, length, takes)) {
      lines.emplace_back(c.data.data() + at, length);
      // `takes` includes the terminator that `length` leaves out: the first line of "a\r\nb\r" has
      // length 1 but takes 3 bytes.
      at += takes;
      // The count is relative to the pointer passed in, which has just moved, so it starts again
      // at zero.
      searched = 0;
    }
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(searched, c.data.size() - at);  // all the rest was searched
  }
}

}  // namespace
}  // namespace mbs
