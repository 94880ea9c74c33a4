// The checks of single genotype lines, apart from any file: what a line reads as, or the
// fault in the words the stop message gives.
#include "inputs/genotype_lines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "textio/format.h"

namespace mbs {
namespace {

// The fixed layout that line 1 sets for `k` codes per line.
GenotypeLayout fixed_layout(const std::string& first_line, std::int64_t k) {
  GenotypeLayout layout;
  layout.fixed = true;
  // All k codes stand on one line, so both counts are k; the codes vector a test passes in has k
  // elements too.
  layout.n_snps = layout.codes_per_line = k;
  layout.columns = measure_fixed_columns(first_line);
  // Columns and format both come from the same first line and k, so the two descriptions of the
  // layout agree with each other.
  layout.format = Format::parse(build_genotype_format(first_line, k));
  return layout;
}

// One line and what is expected of it. A case with a fault leaves out id and codes, whose defaults
// are then not compared.
struct LineCase {
  const char* title;
  std::string line;
  std::string fault;  // empty: the line reads as id and codes
  std::int32_t id = 0;
  // Plain int, so that one case type serves both the int8_t codes of fixed lines and the double
  // codes of separated ones.
  std::vector<int> codes = {};
};

// Line 1 "  1234 0120": the ID field is columns 1 to 6, the codes start in column 8.
TEST(ReadFixedLine, ColumnsOfLineOneOrTheFault) {
  const GenotypeLayout layout = fixed_layout("  1234 0120", 4);
  const LineCase cases[] = {
      {"line 1 itself", "  1234 0120", "", 1234, {0, 1, 2, 0}},
      {"ID anywhere in its field", "56     9012", "", 56, {9, 0, 1, 2}},
      {"trailing blanks and a carriage return", "    56 3592  \r", "", 56, {3, 5, 9, 2}},
      {"a blank code column reads as 0", "    56 1 21", "", 56, {1, 0, 2, 1}},
      {"one column short", "    56 012",
       "the line is 10 columns long, but 11 are expected (ID in columns 1 to 6, 4 codes from column 8)."},
      {"one column long", "    56 01201",
       "the line is 12 columns long, but 11 are expected (ID in columns 1 to 6, 4 codes from column 8)."},
      {"codes start early", "12345 01200", "its codes start in column 7, but in column 8 on line 1."},
      {"codes start late", "   12   120", "its codes start in column 9, but in column 8 on line 1."},
      {"a letter among the codes", "    56 01x0", "column 10 holds \"x\", which is not a digit."},
      {"a sign among the codes", "    56 -120", "column 8 holds \"-\", which is not a digit."},
      {"no integer in the ID field", "   1x2 0120", "its ID field, columns 1 to 6, does not hold an integer."},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.title);
    std::int32_t id = -1;
    // No digit gives -1, so a code that is left unwritten shows up in the comparison.
    std::vector<std::int8_t> codes(4, -1);
    const std::optional<std::string> fault = read_fixed_line(c.line, layout, id, codes);
    if (c.fault.empty()) {
      // The streamed *fault is evaluated only when the assertion fails, which is when fault holds
      // a text.
      ASSERT_EQ(fault, std::nullopt) << *fault;
      EXPECT_EQ(id, c.id);
      // Widened to int to match the expected vector; int8_t would also be printed as a character
      // on failure.
      EXPECT_EQ(std::vector<int>(codes.begin(), codes.end()), c.codes);
    } else {
      EXPECT_EQ(fault.value_or("(no fault)"), c.fault) << c.line;
    }
  }
}

TEST(ReadFixedLine, IdBeyondItsField) {
  const GenotypeLayout layout = fixed_layout("1234  0120", 4);
  std::int32_t id = 0;
  std::vector<std::int8_t> codes(4);
  EXPECT_EQ(read_fixed_line("12345 0120", layout, id, codes).value_or("(no fault)"),
            "its ID reaches column 5, beyond the ID field of columns 1 to 4 set by line 1.");
}

TEST(ReadSeparatedLine, TheIdAndExactlyTheCodesOrTheFault) {
  // 25 characters long: the message keeps the x and 19 digits, then adds three dots.
  const std::string long_word = "x123456789012345678901234";
  // Messages count in two ways: "value 3" takes the ID as value 1, while "code 2" starts after the
  // ID, so both mean the third word. The column is that of the word's first character, and a tab
  // is one column: in "2\t0\t1\t-0.5" the minus sign is character 7.
  const LineCase cases[] = {
      {"blanks", "5 0 1 2", "", 5, {0, 1, 2}},
      {"tabs, commas and a carriage return", "6\t2,1 ,0 \r", "", 6, {2, 1, 0}},
      {"one code too few", "2 0 1", "the line holds 2 codes after the ID, but 3 are expected."},
      {"only the ID", "2", "the line holds 0 codes after the ID, but 3 are expected."},
      {"one code too many", "2 0 1 2 0", "the line holds 4 codes after the ID, but 3 are expected."},
      {"many codes too many", "2 0 1 2 0 1 2 0 1", "the line holds 8 codes after the ID, but 3 are expected."},
      {"a word among the codes", "2 0 x2 1", "value 3 of the line, \"x2\", is not a number."},
      {"a word for the ID", "ID 0 1 2", "value 1 of the line, \"ID\", is not a number."},
      {"a long word is cut to 20 characters", "2 0 1 " + long_word,
       "value 4 of the line, \"x1234567890123456789...\", is not a number."},
      {"another tool's missing code -9", "2 0 -9 1",
       "code 2, \"-9\" in column 5, is negative: a code above 2.9999 (such as 5 or 9) marks a missing genotype."},
      {"a negative fraction after tabs", "2\t0\t1\t-0.5",
       "code 3, \"-0.5\" in column 7, is negative: a code above 2.9999 (such as 5 or 9) marks a missing genotype."},
      {"minus zero is zero", "2 -0 1 2", "", 2, {0, 1, 2}},
      {"NaN", "2 0 NaN 1", "code 2, \"NaN\" in column 5, is not a finite number."},
      {"infinity", "2 inf 0 1", "code 1, \"inf\" in column 3, is not a finite number."},
      {"negative infinity", "2 0 1 -Infinity", "code 3, \"-Infinity\" in column 7, is not a finite number."},
      {"9 marks a missing genotype", "2 9 1 2", "", 2, {9, 1, 2}},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.title);
    std::int32_t id = -1;
    // The reader gets no layout here: the size of codes tells it how many to expect.
    std::vector<double> codes(3, -1.0);
    // With false the codes are genotypes, for which a negative value is a fault.
    const std::optional<std::string> fault = read_separated_line(c.line, id, codes, false);
    if (c.fault.empty()) {
      ASSERT_EQ(fault, std::nullopt) << *fault;
      EXPECT_EQ(id, c.id);
      // The accepted lines hold whole numbers, so the conversion to int loses nothing.
      EXPECT_EQ(std::vector<int>(codes.begin(), codes.end()), c.codes);
    } else {
      EXPECT_EQ(fault.value_or("(no fault)"), c.fault) << c.line;
    }
  }
}

// Allele codes are compared with the locus's largest code: a negative one is merely not
// that code, but one that is not finite is no code at all.
TEST(ReadSeparatedLine, AlleleCodesMayBeNegativeButNotInfinite) {
  std::int32_t id = 0;
  std::vector<double> codes(3);
  // With true, -1 passes and is stored as it stands.
  EXPECT_EQ(read_separated_line("7 -1 2 1", id, codes, true), std::nullopt);
  EXPECT_EQ(codes, (std::vector<double>{-1, 2, 1}));
  EXPECT_EQ(read_separated_line("7 1 nan 1", id, codes, true).value_or("(no fault)"),
            "code 2, \"nan\" in column 5, is not a finite number.");
}

}  // namespace
}  // namespace mbs
