// The map file reader, in process: files written to a scratch directory, the stop's console
// lines compared whole.
#include "inputs/map_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/io_error.h"
#include "core/run_stop.h"
#include "support/arrays_of.h"
#include "support/phase_run.h"

namespace mbs {
namespace {

using testing::WorkingScratchDir;

// The stop's lines joined with line ends, or "" when the file read through.
std::string stop_text(const std::string& content, std::int64_t n_loci) {
  // The file is written and then read under the bare name chip.map, so the scratch directory has
  // to be in place before either step. The expected stop lines contain that bare name too.
  WorkingScratchDir scratch;
  scratch.write("chip.map", content);
  try {
    // The returned map is dropped, because only the stop matters here. An exception of an
    // unrelated type, such as one for a file that cannot be opened, is not turned into text but
    // leaves the helper and fails the calling test.
    read_map_file("chip.map", n_loci);
  } catch (const RunStop& stop) {
    std::string text;
    // A line end after each line, the last included, makes the text match expected strings that
    // all close with kStopped.
    for (const auto& line : stop.lines()) text += line + "\n";
    return text;
  }
  return "";
}

// As a std::string it can be appended with + to the expected texts; the adjacent literals before
// it are joined first.
const std::string kStopped = " Program is stopped!\n";

TEST(ReadMapFile, MapAndBimLinesGiveChromosomeNameAndPositions) {
  WorkingScratchDir scratch;
  // The three lines mix separators and line ends on purpose. With the \r of the first line left
  // in, allele2 would be "G\r" rather than "G". The second line has an explicit plus sign on its
  // position, the third an exponent.
  scratch.write("chip.bim", "1\trs1\t0\t1500\tA\tG\r\n"
                                  "1 rs2 0.25 +2600 C T\n"
                                  "X  chrX_1   1e-2   100\n"  // a .map line among .bim lines
                                  "\n  \n");                  // blank lines after the last locus
  const std::vector<MapLocus> map = read_map_file("chip.bim", 3);
  // The indexing below needs three elements, so a wrong size ends the test here.
  ASSERT_EQ(map.size(), 3u);
  EXPECT_EQ(map[0].chromosome, "1");
  EXPECT_EQ(map[0].name, "rs1");
  EXPECT_EQ(map[0].genetic_position, 0.0);
  EXPECT_EQ(map[0].position, 1500);
  EXPECT_EQ(map[1].genetic_position, 0.25);
  EXPECT_EQ(map[1].position, 2600);
  EXPECT_EQ(map[2].chromosome, "X");
  // The alleles of a .bim line, the first the counted one; a .map line has none.
  EXPECT_EQ(map[0].allele1, "A");
  EXPECT_EQ(map[0].allele2, "G");
  EXPECT_EQ(map[1].allele1, "C");
  EXPECT_EQ(map[1].allele2, "T");
  EXPECT_EQ(map[2].allele1, "");
  EXPECT_EQ(map[2].name, "chrX_1");
  // Compared without a tolerance: 1e-2 in the file must give the same double as the literal 0.01.
  EXPECT_EQ(map[2].genetic_position, 0.01);
  EXPECT_EQ(map[2].position, 100);
}

// Zero lines meet a run of zero loci, so no stop is raised. The same empty file with one locus
// stops in the next test.
TEST(ReadMapFile, NoLociAndAnEmptyFileAgree) { EXPECT_EQ(stop_text("", 0), ""); }

TEST(ReadMapFile, BadInputsStopNamingTheFileAndTheLine) {
  const std::string good = "1 a 0 100\n1 b 0 200\n";
  struct Case {
    const char* title;
    std::string content;
    std::int64_t n_loci;
    // The whole console text. For the long token, 50 sevens and an x make 51 characters, of which
    // the message keeps 40 and then "...".
    std::string expected;
  } cases[] = {
      {"one locus short", good, 3,
       " The map file chip.map ends after 2 loci, but the run has 3;\n"
       " it needs one line per locus, in locus order.\n" + kStopped},
      {"empty file", "", 1,
       " The map file chip.map ends after 0 loci, but the run has 1;\n"
       " it needs one line per locus, in locus order.\n" + kStopped},
      {"two loci too many, a blank line between", good + "2 c 0 5\n\n2 d 0 6\n", 2,
       " The map file chip.map holds 4 loci, but the run has 2;\n"
       " line 3 is the first too many (one line per locus, in locus order).\n" + kStopped},
      {"three columns", "1 a 100\n", 1,
       " Line 1 of the map file chip.map has 3 columns,\n"
       " but a .map line has 4 (chromosome, SNP name, genetic position, base-pair position) and a .bim line 6.\n" +
           kStopped},
      {"five columns", good + "1 c 0 300 A\n", 3,
       " Line 3 of the map file chip.map has 5 columns,\n"
       " but a .map line has 4 (chromosome, SNP name, genetic position, base-pair position) and a .bim line 6.\n" +
           kStopped},
      {"eight columns", "1 a 0 100 A G x y\n", 1,
       " Line 1 of the map file chip.map has 8 columns,\n"
       " but a .map line has 4 (chromosome, SNP name, genetic position, base-pair position) and a .bim line 6.\n" +
           kStopped},
      {"genetic position not a number", "1 a 0 100\n1 b 0,5 200\n", 2,
       " Line 2 of the map file chip.map: the genetic position \"0,5\" (column 3) is not a number.\n" + kStopped},
      {"genetic position not finite", "1 a nan 100\n", 1,
       " Line 1 of the map file chip.map: the genetic position \"nan\" (column 3) is not a number.\n" + kStopped},
      {"base-pair position negative", "1 a 0 -100\n", 1,
       " Line 1 of the map file chip.map: the base-pair position \"-100\" (column 4) is not a whole number of 0 or "
       "more.\n" + kStopped},
      {"base-pair position with decimals", "1 a 0 100.5\n", 1,
       " Line 1 of the map file chip.map: the base-pair position \"100.5\" (column 4) is not a whole number of 0 or "
       "more.\n" + kStopped},
      {"base-pair position past 64 bits", "1 a 0 99999999999999999999\n", 1,
       " Line 1 of the map file chip.map: the base-pair position \"99999999999999999999\" (column 4) is not a whole "
       "number of 0 or more.\n" + kStopped},
      {"a long token is cut in the message", "1 a 0 " + std::string(50, '7') + "x\n", 1,
       " Line 1 of the map file chip.map: the base-pair position \"" + std::string(40, '7') +
           "...\" (column 4) is not a whole number of 0 or more.\n" + kStopped},
      {"blank line before loci", "1 a 0 100\n\t\n1 b 0 200\n", 2,
       " Line 2 of the map file chip.map is blank, but loci follow it.\n" + kStopped},
  };
  // The title is printed with a mismatch, since the cases share one loop.
  for (const Case& c : cases) EXPECT_EQ(stop_text(c.content, c.n_loci), c.expected) << c.title;
}

TEST(ReadMapFile, AMissingFileIsIoError29) {
  WorkingScratchDir scratch;
  try {
    read_map_file("absent.map", 1);
    // Reached only if the read returns, which would otherwise let the test pass without checking
    // anything.
    ADD_FAILURE() << "no error";
  } catch (const IoError& e) {
    EXPECT_EQ(e.code(), IoErrorCode::file_not_found);
    // Only the unit is looked for, so the rest of the message may change without breaking this
    // test.
    EXPECT_NE(std::string(e.what()).find("unit 55"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace mbs
