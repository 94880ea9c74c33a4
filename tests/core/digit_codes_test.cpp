/*
 * Checks count_missing_digits on strings of digit codes against a count made one code at a time,
 * in which every code above 2 is missing.
 */
#include "core/digit_codes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace mbs {
namespace {

// Codes written as a string of digits.
struct Case {
  const char* title;
  std::string codes;
};

TEST(DigitCodes, MissingCodesAreCountedWhereverTheyStand) {
  const Case cases[] = {
      {"none missing", "0120120120120120121"},
      {"every code from 3 to 9 once", "3456789"},
      {"missing in the first word, the second word and the tail", "0930000200800000129"},
      {"all missing, longer than two words", "99999999999999999999"},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    const auto n = static_cast<std::int64_t>(c.codes.size());
    std::vector<std::int8_t> codes;
    std::int64_t expected_missing = 0;
    for (std::int64_t s = 0; s < n; ++s) {
      const int code = c.codes[s] - '0';
      codes.push_back(static_cast<std::int8_t>(code));
      // In the third string, 0930000200800000129, the codes 9, 3, 8 and 9 exceed 2, so 4 are
      // expected; 0, 1 and 2 add nothing.
      expected_missing += code > 2 ? 1 : 0;
    }
    EXPECT_EQ(count_missing_digits(codes.data(), n), expected_missing);
  }
}

}  // namespace
}  // namespace mbs
