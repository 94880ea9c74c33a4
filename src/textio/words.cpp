/*
 * Cuts text lines into words, parses reals and builds pieces of messages. The words are views into
 * the caller's line, so they are valid only as long as its characters are.
 */
#include "textio/words.h"

#include <cmath>

namespace mbs {
namespace {

bool is_blank(char c, WordBlanks blanks) {
  return c == ' ' || c == '\t' || (c == '\r' && blanks == WordBlanks::space_tab_cr);
}

}  // namespace

// Words beyond the first `most` are ignored: "a b c" with most 2 stores a and b and returns 2.
// count_words() has no such limit.
int split_words(std::string_view line, std::string_view* words, int most, WordBlanks blanks) {
  int count = 0;
  std::size_t i = 0;
  while (count < most) {
    while (i < line.size() && is_blank(line[i], blanks)) ++i;
    if (i == line.size()) break;
    const std::size_t start = i;
    while (i < line.size() && !is_blank(line[i], blanks)) ++i;
    words[count++] = line.substr(start, i - start);
  }
  return count;
}

int count_words(std::string_view line, WordBlanks blanks) {
  int count = 0;
  // Counts word starts: a non-blank at the line's start or right after a blank.
  for (std::size_t i = 0; i < line.size(); ++i)
    if (!is_blank(line[i], blanks) && (i == 0 || is_blank(line[i - 1], blanks))) ++count;
  return count;
}

bool is_blank_line(std::string_view line) { return line.find_first_not_of(" \t\r") == std::string_view::npos; }

std::string quoted(std::string_view word, std::size_t longest) {
  std::string text = "\"";
  text += word.substr(0, longest);
  if (word.size() > longest) text += "...";
  return text + "\"";
}

std::string line_of(std::int64_t line, std::string_view what) {
  return "Line " + std::to_string(line) + " of " + std::string(what);
}

// The whole token must be a finite number, so "1.5x" and "inf" are refused. value may change even
// then: "1.5x" leaves 1.5 in it.
bool parse_real(std::string_view token, double& value, LeadingPlus plus) {
  const char* first = token.data();
  const char* last = first + token.size();
  // std::from_chars itself accepts no plus sign.
  if (plus == LeadingPlus::allowed && first != last && *first == '+') ++first;
  const auto [end, error] = std::from_chars(first, last, value);
  return error == std::errc() && end == last && first != last && std::isfinite(value);
}

}  // namespace mbs
