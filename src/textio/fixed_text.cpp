/*
 * Pads, cuts, trims and shifts text, and counts its words, with the blank as the only filler and
 * separator.
 */
#include "textio/fixed_text.h"

namespace mbs {

std::string fixed_text(std::string_view value, std::size_t length) {
  std::string text(value.substr(0, length));
  text.resize(length, ' ');
  return text;
}

std::string_view trim_trailing_blanks(std::string_view value) {
  std::size_t end = value.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : value.substr(0, end + 1);
}

std::string left_justify(std::string_view value) {
  std::size_t start = value.find_first_not_of(' ');
  // An empty or all-blank value has nothing to move and keeps its length.
  if (start == std::string_view::npos) return std::string(value);
  std::string text(value.substr(start));
  text.resize(value.size(), ' ');
  return text;
}

int count_blank_separated_words(std::string_view text) {
  int words = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Counting only word starts makes runs of blanks harmless: " a  bc" gives 2.
    if (text[i] != ' ' && (i == 0 || text[i - 1] == ' ')) ++words;
  }
  return words;
}

}  // namespace mbs
