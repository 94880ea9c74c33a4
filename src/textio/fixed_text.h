#pragma once
// Fixed-length text, as the program reads its file names and keywords and prints names:
// a shorter value is padded with blanks on the right, a longer one is cut.
#include <cstddef>
#include <string>
#include <string_view>

namespace mbs {

// value padded with blanks or cut to exactly `length` characters.
std::string fixed_text(std::string_view value, std::size_t length);

// value without its trailing blanks (the name under which a file is opened).
std::string_view trim_trailing_blanks(std::string_view value);

// value with its leading blanks moved to its end (same length).
std::string left_justify(std::string_view value);

// Number of words: positions holding a non-blank character that are either the first
// position or follow a blank. Only the blank separates words; a tab or comma does not.
int count_blank_separated_words(std::string_view text);

}  // namespace mbs
