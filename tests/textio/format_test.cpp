/*
 * Checks formats from both ends: the text that append_formatted and internal_write produce from a
 * format and its items, and the plan that Format::parse builds. The write tests go through
 * formatted, which parses, writes into an empty string and returns it, mostly by way of
 * EXPECT_FORMAT. The parse tests look at the steps, the line length and the errors for malformed
 * text. The internal_write tests join the two: numbers written as digits are put into a format
 * template, which can then be parsed and used.
 */
#include "textio/format.h"

#include <gtest/gtest.h>

#include <string>

#include "textio/fixed_text.h"

namespace mbs {
namespace {

// Drops the result of append_formatted, so that a field filled with asterisks can be compared as
// text like any other; ReportsOverflow checks the result itself.
std::string formatted(std::string_view format, std::initializer_list<WriteItem> items) {
  std::string out;
  append_formatted(out, Format::parse(format), std::span<const WriteItem>(items.begin(), items.size()));
  return out;
}

// One line per case; a failure names the format.
#define EXPECT_FORMAT(expected, format, ...) \
  EXPECT_EQ(formatted(format, {__VA_ARGS__}), expected) << "format " << format

std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

TEST(FormatWrite, SingleDescriptors) {
  EXPECT_FORMAT("  0.500000", "(F10.6)", 0.5);
  // 12345.500000 takes 12 characters, two more than the field has, so the whole field becomes
  // asterisks.
  EXPECT_FORMAT("**********", "(F10.6)", 12345.5);
  EXPECT_FORMAT("    " " The slope for trait", "(A24)", " The slope for trait");
  EXPECT_FORMAT("Anima", "(A5)", "Animal");
  EXPECT_FORMAT("abc ", "(A)", "abc ");
  EXPECT_FORMAT("007", "(I3.3)", 7);
  EXPECT_FORMAT("123", "(I0)", 123);
  // The minimum of 66 digits is met with 65 zeros before the 7; the sign comes on top, which makes
  // 67 characters.
  EXPECT_FORMAT("-" + std::string(65, '0') + "7", "(I0.66)", -7);  // wider than the 20 columns of I0
  // The field is full at 120 columns: 9 blanks, the 10 characters of "0.100000E+" and 101 exponent
  // digits, of which 98 are leading zeros.
  EXPECT_FORMAT(blanks(9) + "0.100000E+" + std::string(98, '0') + "301", "(G120.6E101)", 1e300);  // a wide exponent
  // G writes 0.5 without an exponent and leaves four blanks where "E+00" would stand. The next
  // value, 0.001234, is below 0.1 and takes the exponent form.
  EXPECT_FORMAT(blanks(8) + "0.500000" + blanks(4), "(G20.6)", 0.5);
  EXPECT_FORMAT(blanks(8) + "0.123400E-02", "(G20.6)", 0.001234);
  EXPECT_FORMAT(blanks(19) + "1", "(G20.6)", 1);  // an integer under G is written as by Iw
  EXPECT_FORMAT("  xy", "(G4.1)", "xy");          // a text under G is written as by Aw
  // With E3 the exponent part is five characters wide, so five blanks follow the number instead of
  // four.
  EXPECT_FORMAT(blanks(9) + "1.000" + blanks(5), "(G19.4E3)", 1.0);
  EXPECT_FORMAT("   1.50000", "(F10.5)", 1.5f);
}

TEST(FormatWrite, LinesOfTheProgram) {
  // The end line of a progress step.
  EXPECT_FORMAT("             1.50000 (             2.25000)s  : Done reading in files", "(F20.5,A,F20.5,2A)", 1.5f,
                " (", 2.25, ")s  : ", "Done reading in files");
  // The validation report.
  EXPECT_FORMAT("   Correlation for trait   1, is:  1.000000", "(A24,I4,A5,F10.6)", "   Correlation for trait", 1,
                ", is:", 1.0);
  EXPECT_FORMAT("     The slope for trait   2, is:  0.999070", "(A24,I4,A5,F10.6)", " The slope for trait", 2,
                ", is:", 0.99907);
  // A line of "ase10000.sol".
  EXPECT_FORMAT("        3           6.00000             36.0000                       1                   1"
                "                   0                   1  0  1         6.00000    ",
                "(I9,2X,6G20.6,2I3,G20.6)", 3, 6.0, 36.0, 1, 1, 0, 1, 0, 1, 6.0);
  // -99 just fills its I3 field and 1000 does not fit the next one, so the columns run together as
  // "1-99***".
  EXPECT_FORMAT("        1           0.00000             0.00000                       1                   1"
                "                   0                   1-99***         0.00000    ",
                "(I9,2X,6G20.6,2I3,G20.6)", 1, 0.0, 0.0, 1, 1, 0, 1, -99, 1000, 0.0);
  // The stored-effects line and the genotype count line.
  EXPECT_FORMAT("Previously computed SNP-effects are read from effects_run1.txt" + blanks(44), "(A46,A60)",
                "Previously computed SNP-effects are read from ", fixed_text("effects_run1.txt", 60));
  // A text shorter than its A field is set to the right: 60 - 13 = 47 blanks come first. The file
  // name in the case above was padded to 60 beforehand, so there the blanks follow it.
  EXPECT_FORMAT("         8 genotypes were read from file " + blanks(47) + "genotypes.txt", "(I10,A31,A60)", 8,
                " genotypes were read from file ", "genotypes.txt");
  // A line of "SNP-effects.txt" for two traits.
  EXPECT_FORMAT("        17      0.00123456     -0.04560000", "(i10,002f16.8)", 17, 0.00123456, -0.0456);
}

TEST(FormatWrite, Reversion) {
  // Items left over at the end of the format send it back to its start, and each return begins a
  // new line.
  EXPECT_FORMAT("  1\n  2\n  3", "(I3)", 1, 2, 3);
  EXPECT_FORMAT("x 1\ny 2", "(A,I2)", "x", 1, "y", 2);
  EXPECT_FORMAT("a  1  2\na  3", "('a',2I3)", 1, 2, 3);  // literals come again; stops at I3
}

TEST(FormatWrite, StopsAtTheFirstDataDescriptorWithoutItem) {
  EXPECT_FORMAT("  1 end", "(I3,' end',I3,' tail')", 1);
  EXPECT_FORMAT("hello", "('hello')");
  EXPECT_FORMAT("hello", "('hello',I3)");
  EXPECT_FORMAT("", "()");
  EXPECT_FORMAT("  1", "(I3,2X)", 1);  // X writes blanks only before something else
  EXPECT_FORMAT("  1    2", "(I3,2X,I3)", 1, 2);
  // The blanks of 2X are held back until something follows them; here the write stops at the
  // second I3, so they are dropped.
  EXPECT_FORMAT("  1", "(I3,2X,I3)", 1);
}

TEST(FormatWrite, ReportsOverflow) {
  std::string out;
  WriteItem fits[] = {1, 0.5};
  EXPECT_TRUE(append_formatted(out, Format::parse("(I3,F5.2)"), fits));
  WriteItem too_wide[] = {1000, 0.5};
  // An overflow does not stop the write: 1000 becomes "***", 0.5 still follows, and only the
  // result tells of the failure. The text goes behind that of the first call, with no line end
  // between them.
  EXPECT_FALSE(append_formatted(out, Format::parse("(I3,F5.2)"), too_wide));
  EXPECT_EQ(out, "  1 0.50*** 0.50");
}

TEST(FormatWrite, TypeMismatches) {
  const char* formats[] = {"(I5)", "(F5.1)", "(A)", "(I5)", "(F5.1)", "(A3)"};
  const std::initializer_list<WriteItem> wrong[] = {{1.5}, {1}, {1}, {"x"}, {"x"}, {2.5}};
  for (std::size_t i = 0; i < std::size(formats); ++i) {
    EXPECT_THROW(formatted(formats[i], wrong[i]), FormatMismatchError) << formats[i];
  }
  // Returning to the start of a format that has only text and blanks would never use up the item,
  // so this must be an error.
  EXPECT_THROW(formatted("('x',2X)", {1}), FormatSyntaxError);  // no descriptor takes the item
}

TEST(FormatParse, CompactPlans) {
  struct Case {
    const char* text;
    std::size_t steps;
    std::int64_t line_length;
  };
  // Neighbouring fields of the same descriptor share a step: 0001(30000i1),24001i1 is one step of
  // 54001, and the line has 8 + 1 + 54001 = 54010 columns. Different descriptors inside a group
  // cannot be joined, so 9999(I1,I2) gives 2 * 9999 steps. An A without width adds nothing to the
  // line length, hence 40 for the row with two F20.5.
  const Case cases[] = {
      {"(i10,003f16.8)", 2, 58},
      {"(i10,000f16.8)", 1, 10},  // a zero count means no field
      {"(i08,01x,02500i1)", 3, 2509},
      {"(i08,01x,00000i1)", 2, 9},
      {"(i08,01x,0001(30000i1),24001i1)", 3, 54010},
      {"(i08,01x,0003(30000i1),00000i1)", 3, 90009},
      {"(I9,2X,6G20.6,2I3,G20.6)", 5, 157},
      {"(2(I1,3(A2)),I4)", 5, 18},
      {"(9999(I1,I2))", 19998, 29997},
      {"(F20.5,A,F20.5,2A)", 4, 40},
      {"('it''s',\"a\"\"b\")", 2, 7},
      {"( I 1 0 , F16.8 )", 2, 26},
      {"()", 0, 0},
  };
  for (const Case& c : cases) {
    Format format = Format::parse(c.text);
    EXPECT_EQ(format.plan().size(), c.steps) << c.text;
    EXPECT_EQ(format.line_length(), c.line_length) << c.text;
  }
}

TEST(FormatParse, GenotypeFormatIsThreeSteps) {
  Format format = Format::parse("(i08,01x,0001(30000i1),24001i1)");
  // Must stop the test on failure, as the steps are indexed below.
  ASSERT_EQ(format.plan().size(), 3u);
  const auto& plan = format.plan();
  EXPECT_EQ(plan[0].descriptor.kind, EditDescriptor::Kind::I);
  EXPECT_EQ(plan[0].descriptor.w, 8);
  EXPECT_EQ(plan[0].repeat, 1);
  EXPECT_EQ(plan[1].descriptor.kind, EditDescriptor::Kind::X);
  EXPECT_EQ(plan[1].descriptor.w, 1);
  EXPECT_EQ(plan[1].repeat, 1);
  EXPECT_EQ(plan[2].descriptor.kind, EditDescriptor::Kind::I);
  EXPECT_EQ(plan[2].descriptor.w, 1);
  EXPECT_EQ(plan[2].repeat, 54001);
}

TEST(FormatParse, DescriptorFields) {
  Format format = Format::parse("(g24.15e3,I5.3,a,A7,'q')");
  const auto& plan = format.plan();
  ASSERT_EQ(plan.size(), 5u);
  EXPECT_EQ(plan[0].descriptor.kind, EditDescriptor::Kind::G);
  EXPECT_EQ(plan[0].descriptor.w, 24);
  EXPECT_EQ(plan[0].descriptor.d, 15);
  EXPECT_EQ(plan[0].descriptor.e, 3);
  EXPECT_EQ(plan[1].descriptor.m, 3);
  EXPECT_EQ(plan[2].descriptor.kind, EditDescriptor::Kind::A);
  // Width 0 marks an A without a width, which takes the length of its text.
  EXPECT_EQ(plan[2].descriptor.w, 0);
  EXPECT_EQ(plan[3].descriptor.w, 7);
  EXPECT_EQ(plan[4].descriptor.kind, EditDescriptor::Kind::literal);
  EXPECT_EQ(plan[4].descriptor.literal, "q");
}

TEST(FormatParse, CaseDoesNotMatter) {
  EXPECT_FORMAT(formatted("(I3,F6.2,G12.4E2)", {1, 2.5, 0.001}), "(i3,f6.2,g12.4e2)", 1, 2.5, 0.001);
}

TEST(FormatParse, MalformedFormats) {
  // Among the less plain rows, (X) lacks its count, (I3.4) asks for more digits than the width
  // holds, (3'x') repeats a literal, and (I10) x goes on after the closing parenthesis.
  const char* bad[] = {"",        "I10",     "(I10",       "(I10,)",  "(F10)",    "(F10.)", "(Q5)",
                       "(I10 F16.8)", "('abc)", "(X)",         "(A0)",    "(G10.0)",  "(I10))", "(3'x')",
                       "(,I3)",   "(2())",   "(I3.4)",     "(I99999999999)", "(I10) x"};
  for (const char* text : bad) {
    EXPECT_THROW(Format::parse(text), FormatSyntaxError) << "[" << text << "]";
  }
}

TEST(FormatParse, SyntaxErrorNamesTheFormat) {
  try {
    Format::parse("(F10)");
    FAIL() << "no error";
  } catch (const FormatSyntaxError& error) {
    // The column counts from 1 and points at the closing parenthesis, where the '.' should have
    // stood.
    EXPECT_STREQ(error.what(), "syntax error in format (F10): '.' is expected after the width (column 5)");
  }
}

TEST(InternalWrite, FillsTemplates) {
  EXPECT_EQ(internal_write(3, "(I3.3)", {2}), "002");
  std::string line_format = "(i10,000f16.8)";
  // Offset 5 is the first digit of the count 000. I3.3 writes exactly three digits, so the
  // template keeps its length.
  line_format.replace(5, 3, internal_write(3, "(I3.3)", {3}));
  EXPECT_EQ(line_format, "(i10,003f16.8)");
  EXPECT_FORMAT("      1234     -0.50000000      0.00000000      1.25000000", line_format, 1234, -0.5, 0.0, 1.25);

  std::string genotype_format = "(i00,00x,00000i1)";
  genotype_format.replace(2, 2, internal_write(2, "(I2.2)", {8}));
  // Each replacement is as long as what it replaces, so the offsets 5 and 9 still hold after the
  // earlier ones.
  genotype_format.replace(5, 2, internal_write(2, "(I2.2)", {1}));
  genotype_format.replace(9, 5, internal_write(5, "(I5.5)", {2500}));
  EXPECT_EQ(genotype_format, "(i08,01x,02500i1)");
}

TEST(InternalWrite, PadsAndRefusesWhatDoesNotFit) {
  EXPECT_EQ(internal_write(20, "(I0,A)", {3, "/ase10000.sol"}), "3/ase10000.sol      ");
  EXPECT_EQ(internal_write(9, "(A,I3)", {"mkdir ", 1}), "mkdir   1");
  EXPECT_THROW(internal_write(2, "(I3)", {1}), std::length_error);
  // The second integer would begin a new line, which is refused although six characters would fit
  // into ten.
  EXPECT_THROW(internal_write(10, "(I3)", {1, 2}), std::length_error);  // a second record
}

}  // namespace
}  // namespace mbs
