/*
 * Checks list-directed lines first as strings, built by list_line or appended to an existing one,
 * then as records written through an OutputUnit, where each list_write call must end its own line.
 */
#include "textio/list_write.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "core/pending_outputs.h"
#include "support/run_program.h"

namespace mbs {
namespace {

std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

TEST(ListLine, Table) {
  struct Case {
    std::string line;
    std::string expected;
  };
  // Numbers fill fixed widths, 12 columns for an integer, 24 for a double and 15 for a float, so
  // 42 gets ten blanks. A leading text gains one blank, but text after a number gains none: 16 and
  // " 1 1" join directly.
  const Case cases[] = {
      {list_line({"Animal", 42}), " Animal" + blanks(10) + "42"},
      {list_line({42}), blanks(10) + "42"},
      {list_line({" "}), "  "},
      {list_line({"singlsnp"}), " singlsnp"},
      {list_line({16, " 1 1"}), blanks(10) + "16 1 1"},
      {list_line({"1 1 1 ", -19.25}), " 1 1 1   -19.2500000000000     "},
      {list_line({0.001}), "  1.000000000000000E-003"},
      {list_line({0.0}), blanks(3) + "0.00000000000000" + blanks(5)},
      {list_line({1.5f}), "   1.500000    "},
      {list_line({"a", 1, "b", 2.0}), " a" + blanks(11) + "1b" + blanks(3) + "2.00000000000000" + blanks(5)},
      {list_line({std::numeric_limits<std::int32_t>::min()}), " -2147483648"},
      {list_line({}), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.line, c.expected);
}

// The line reaches 1 + 300 + 12 + 12 = 325 characters without a break.
TEST(ListLine, NeverBroken) {
  std::string long_text(300, 'x');
  EXPECT_EQ(list_line({long_text, 1, 2}), " " + long_text + blanks(11) + "1" + blanks(11) + "2");
}

TEST(ListLine, AppendsToWhatIsThere) {
  std::string out = "head:";
  append_list_line(out, {"x", 3});
  EXPECT_EQ(out, "head: x" + blanks(11) + "3");
}

TEST(ListWrite, OneLinePerWriteOnAUnit) {
  testing::ScratchDir dir;
  std::string name = (dir / "metrmul8.inp").string();
  {
    OutputUnit unit(54, name);
    list_write(unit, {" "});
    list_write(unit, {"singlsnp"});
    list_write(unit, {16, " 1 1"});
    list_write(unit, {"0.0 "});
    // Destroying an unclosed unit drops its lines, so close() must precede publish_outputs(),
    // which puts them under the target name.
    unit.close();
  }
  publish_outputs();
  EXPECT_EQ(dir.read("metrmul8.inp"), "  \n singlsnp\n          16 1 1\n 0.0 \n");
}

}  // namespace
}  // namespace mbs
