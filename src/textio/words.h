#pragma once
// The small text readers' kit: the words of a line, a word quoted in a message, a blank
// line, and whole-token numbers. The map, .bim, .fam and VCF readers and the command line
// read their tokens through it, so that they agree on what a blank and a number are.
#include <charconv>
#include <cstddef>
#include <string>
#include <string_view>
#include <system_error>

namespace mbs {

// Which bytes part words. A CR inside a line (a terminator is already dropped) is text in
// a .map, as it always was there, and a blank in a .bim and a .fam.
enum class WordBlanks { space_tab, space_tab_cr };
// Whether a number may carry a leading '+': people write one in a .map, the command line
// and a .bim's position take none.
enum class LeadingPlus { allowed, refused };

// Splits `line` into at most `most` words, views into it; returns how many. Ask for one
// more than a line may hold to tell a longer line.
int split_words(std::string_view line, std::string_view* words, int most, WordBlanks blanks);
// All the words of the line, for a message about a line longer than the words asked for.
int count_words(std::string_view line, WordBlanks blanks);
// True when the line holds nothing but blanks, tabs and CRs.
bool is_blank_line(std::string_view line);

// The word in double quotes for a message, cut after `longest` characters with "...".
std::string quoted(std::string_view word, std::size_t longest = 40);
// "Line N of WHAT", the start of a message about a line.
std::string line_of(std::int64_t line, std::string_view what);

// The whole token as a finite real; from_chars alone would stop at the first bad byte.
bool parse_real(std::string_view token, double& value, LeadingPlus plus);

// The whole token as an integer of the type of `value` (no range check beyond the type's).
template <class Integer>
bool parse_whole(std::string_view token, Integer& value, LeadingPlus plus) {
  const char* first = token.data();
  const char* last = first + token.size();
  if (plus == LeadingPlus::allowed && first != last && *first == '+') ++first;
  const auto [end, error] = std::from_chars(first, last, value);
  return error == std::errc() && end == last;
}

}  // namespace mbs
