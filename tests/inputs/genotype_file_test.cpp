// The genotype reader, in process: a scratch directory as the working directory, the
// console captured. Expected texts are written out by hand. The start, end and count
// lines around the read are the driver's (tests/app/run_driver_test.cpp).
#include "inputs/genotype_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/validation_report.h"
#include "core/digit_codes.h"
#include "support/arrays_of.h"
#include "support/compress.h"
#include "support/phase_run.h"
#include "textio/fixed_text.h"

namespace mbs {
namespace {

using testing::column_of;
using testing::PhaseEnd;
using testing::PhaseRun;
using testing::run_phase;
using testing::ScratchDir;
using testing::values_of;
using testing::vector_of;
using testing::WorkingScratchDir;

// The line for a file whose first line is two words, an ID and a block of one-digit codes. Files
// with separated values print no such line, so their tests expect an empty console.
const std::string kFixedGenotypes = "  Fixed format without spaces between genotypes is assumed.\n";
const std::string kFixedAlleles = "  Fixed format without spaces between alleles is assumed.\n";

// What a pass of the reader hands out, gathered: the genotypes one column per animal.
struct GenotypeFileContents {
  // In file order; entry a belongs to column a of genotypes.
  Array1<std::int32_t> ids;
  Array2<double> genotypes;
  // Summed over the chunks. Alleles coded 0 are not counted here, as the allele tests show.
  std::int64_t missing_replaced = 0;
};

// Animal a's genotype values (n_snps), its missing digit codes as their locus mean: what
// the run's breeding values are computed from.
void genotype_values(const GenotypeChunk& chunk, std::int64_t a, const double* mean, double* values) {
  const std::int64_t n_snps = chunk.digits.rows();  // values are held only where some animal needs them
  // Animals of one chunk can be held in two ways, so the choice is made per animal. Digit codes
  // are still as read and need the mean put in here: codes 3592 with means 0.25, 0.5, 0.75 and
  // 1.25 become 0.25, 0.5, 0.75 and 2. The other form already has the means in place and is copied
  // as it stands.
  if (chunk.is_digits[a]) {
    const std::int8_t* codes = chunk.digits.column(a);
    for (std::int64_t s = 0; s < n_snps; ++s) values[s] = codes[s] > 2 ? mean[s] : codes[s];
  } else {
    std::copy(chunk.genotypes.column(a), chunk.genotypes.column(a) + n_snps, values);
  }
}

// A whole pass as the run makes it, with the count banner the run prints. `working_memory`
// 1 gives one-animal chunks; `workers` above 1 parses on threads.
GenotypeFileContents read_genotype_file(const RunParameters& parameters, const LocusTable& loci,
                                        const MatrixDimensions& dimensions, bool& count_matches_matrix,
                                        std::uint64_t working_memory = RunOptions::kDefaultWorkingMemory,
                                        int workers = 1) {
  // The calls have a fixed order: construct the reader, which settles the layout, print its layout
  // line if there is one, start it, then take chunks until next() returns null. If any of them
  // stops the run, nothing is returned and the caller's contents stay as they were.
  GenotypeFileReader reader(parameters.genotype_file, loci, dimensions.n_snps);
  if (!reader.layout_line().empty()) OutputUnit::console().write_line(reader.layout_line());
  reader.start(working_memory, workers, [&](std::int64_t n_animals) {
    // The result is recorded whether or not validation was asked for; the request decides only
    // about the banner.
    count_matches_matrix = n_animals == dimensions.n_matrix_animals;
    if (parameters.validation_requested && !count_matches_matrix) print_count_mismatch();
  });
  std::vector<std::int32_t> ids;
  std::vector<double> genotypes;
  GenotypeFileContents contents;
  // Everything needed from a chunk is copied out before next() is called again, so nothing here
  // depends on how long a chunk stays valid.
  while (const GenotypeChunk* chunk = reader.next()) {
    ids.insert(ids.end(), chunk->ids.begin(), chunk->ids.end());
    for (std::int64_t a = 0; a < chunk->n_animals; ++a) {
      // The offset is kept rather than a pointer, because the resize may move the storage. The
      // address is formed from data() afterwards.
      const std::size_t at = genotypes.size();
      genotypes.resize(at + static_cast<std::size_t>(dimensions.n_snps));
      genotype_values(*chunk, a, loci.mean.data(), genotypes.data() + at);
    }
    contents.missing_replaced += chunk->missing_replaced;
  }
  contents.ids = vector_of(ids);
  contents.genotypes = Array2<double>(dimensions.n_snps, static_cast<std::int64_t>(ids.size()));
  // The values were gathered animal after animal, n_snps at a time, which is the column order of
  // the array, so one straight copy fills it.
  std::copy(genotypes.begin(), genotypes.end(), contents.genotypes.data());
  return contents;
}

// A run of the reader on `content` as "genotypes.txt" in a fresh working directory.
class GenotypeFileTest : public ::testing::Test {
 protected:
  // One mean per locus also fixes the number of loci the reader expects. Giving largest allele
  // codes switches the run to allele coding; leaving them out means genotype codes.
  void set_loci(std::vector<double> means, std::vector<std::int32_t> max_allele = {}) {
    dimensions_.n_snps = static_cast<std::int32_t>(means.size());
    loci_.mean = vector_of(means);
    // Must be settled before the next line fills an empty list with ones, or every run would count
    // as allele coded.
    loci_.allele_coding = !max_allele.empty();
    if (max_allele.empty()) max_allele.assign(means.size(), 1);
    loci_.max_allele_code = vector_of(max_allele);
  }

  // Writes over the file of an earlier call, so a test can run through many contents in one
  // directory.
  PhaseRun read(const std::string& content) {
    dir_.write("genotypes.txt", content);
    return read_file("genotypes.txt");
  }
  // Reads the file twice, once with the default memory on one worker and once in the smallest
  // chunks on two, and requires the same outcome. Each test thus also covers chunk borders and the
  // order of messages between threads. The first pass is the one returned and kept.
  PhaseRun read_file(const std::string& name) {
    parameters_.genotype_file = name;
    // Cleared first, because a pass that stops assigns nothing and would otherwise leave the
    // previous case's animals to be compared.
    contents_ = GenotypeFileContents{};
    count_matches_matrix_ = false;
    PhaseRun whole = run_phase(
        [&] { contents_ = read_genotype_file(parameters_, loci_, dimensions_, count_matches_matrix_); });
    // One-animal chunks parsed on two threads: the same animals, lines and messages.
    GenotypeFileContents chunked;
    // Starts as false like the member, so the two also agree when both passes stop before the
    // animals are counted.
    bool chunked_count_matches = false;
    PhaseRun in_chunks = run_phase([&] {
      chunked = read_genotype_file(parameters_, loci_, dimensions_, chunked_count_matches, 1, 2);
    });
    // Not fatal, so that the differences in text and values below are reported as well. After a
    // stop both contents are empty, and the end and the console text carry the comparison.
    EXPECT_EQ(in_chunks.end, whole.end) << in_chunks;
    EXPECT_EQ(in_chunks.out, whole.out);
    EXPECT_EQ(chunked_count_matches, count_matches_matrix_);
    EXPECT_EQ(values_of(chunked.ids), values_of(contents_.ids));
    EXPECT_EQ(values_of(chunked.genotypes), values_of(contents_.genotypes));
    return whole;
  }

  // Columns count from 0 in file order, so column(1) is the second animal whatever its ID.
  std::vector<double> column(int a) const { return column_of(contents_.genotypes, a); }
  std::vector<std::int32_t> ids() const { return values_of(contents_.ids); }

  WorkingScratchDir dir_;
  RunParameters parameters_;
  MatrixDimensions dimensions_;
  LocusTable loci_;
  GenotypeFileContents contents_;
  bool count_matches_matrix_ = false;
};

// The format must not be longer than 33 characters, since the unsigned subtraction would wrap.
// "(i06,01x,00004i1)" has 17 and gets 16 blanks.
std::string pad33(const std::string& format) { return format + std::string(33 - format.size(), ' '); }

// The ID field runs from column 1 to the end of the ID, leading blanks included, so "  1234" gives
// i06. The number of codes comes from k and not from the line. Up to 30000 codes stand in one
// group; above that, whole groups of 30000 are followed by the rest: 54001 is 1 group and 24001,
// and 60000 is 2 groups and a rest of 0 that is still written.
TEST(BuildGenotypeFormat, FillsTheTemplateFromLineOneAndTheCodeCount) {
  const std::string codes(2500, '1');
  struct Case {
    std::string first_line;
    std::int64_t k;
    std::string format;
  } cases[] = {
      {"  1234 0120", 4, "(i06,01x,00004i1)"},
      {"12345678 " + codes, 2500, "(i08,01x,02500i1)"},
      {"7   " + codes, 30000, "(i01,03x,30000i1)"},
      {"12345678 " + codes, 54001, "(i08,01x,0001(30000i1),24001i1)"},
      {"12345678 " + codes, 60000, "(i08,01x,0002(30000i1),00000i1)"},
      {"12345678 " + codes, 60001, "(i08,01x,0002(30000i1),00001i1)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(build_genotype_format(c.first_line, c.k), pad33(c.format)) << c.first_line.substr(0, 12) << " k=" << c.k;
  }
}

TEST_F(GenotypeFileTest, FixedLayoutReplacesCodesAboveTwoByTheLocusMean) {
  set_loci({0.25, 0.5, 0.75, 1.25});
  PhaseRun o = read("  1234 0120\n    56 3592  \r\n");
  ASSERT_EQ(o.end, PhaseEnd::completed) << o;
  EXPECT_EQ(o.out, kFixedGenotypes);
  EXPECT_EQ(contents_.missing_replaced, 3);
  EXPECT_EQ(ids(), (std::vector<std::int32_t>{1234, 56}));
  EXPECT_EQ(column(0), (std::vector<double>{0, 1, 2, 0}));
  EXPECT_EQ(column(1), (std::vector<double>{0.25, 0.5, 0.75, 2}));
}

TEST_F(GenotypeFileTest, FixedLayoutFindsMissingCodesAnywhereOnALongLine) {
  // The mean of locus s, counted from 0, is s + 0.5, so a mean taken from the wrong locus would
  // show. The codes run 0 to 9 and then 0 to 8, which leaves 7 + 6 = 13 above 2.
  set_loci({0.5, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5, 9.5, 10.5, 11.5, 12.5, 13.5, 14.5, 15.5, 16.5, 17.5, 18.5});
  PhaseRun o = read("42 0123456789012345678\n");
  ASSERT_EQ(o.end, PhaseEnd::completed) << o;
  EXPECT_EQ(o.out, kFixedGenotypes);
  EXPECT_EQ(contents_.missing_replaced, 13);
  EXPECT_EQ(column(0), (std::vector<double>{0, 1, 2, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5, 9.5, 0, 1, 2, 13.5, 14.5, 15.5, 16.5,
                                            17.5, 18.5}));
}

TEST_F(GenotypeFileTest, FixedLayoutLinesOfMoreThan30000Codes) {
  // Exactly one full group of 30000, one group with a rest, and two full groups without one.
  for (int k : {30000, 54001, 60000}) {
    std::vector<double> means(k, 0.0);
    means[k - 1] = 0.75;
    set_loci(means);
    std::string codes(k, '1');
    std::vector<double> expected(k, 1.0);
    codes[29999] = '2';  // the last code of the first group of 30000
    expected[29999] = 2.0;
    if (k > 30000) {
      codes[30000] = '0';  // the first code after it
      expected[30000] = 0.0;
    }
    // Set last on purpose: with k = 30000 this is the same place as the '2' above, and both the
    // code and its expected value are then the missing one.
    codes[k - 1] = '9';
    expected[k - 1] = 0.75;
    PhaseRun o = read("  7 " + codes + "\n  8 " + std::string(k, '2') + "\n");
    ASSERT_EQ(o.end, PhaseEnd::completed) << k << o;
    EXPECT_EQ(o.out, kFixedGenotypes) << k;
    EXPECT_EQ(contents_.missing_replaced, 1) << k;
    EXPECT_EQ(ids(), (std::vector<std::int32_t>{7, 8})) << k;
    EXPECT_EQ(column(0), expected) << k;
    // A second animal of nothing but 2s shows that the reader found the start of the next line
    // after such a long one.
    EXPECT_EQ(column(1), std::vector<double>(k, 2.0)) << k;
  }
}

TEST_F(GenotypeFileTest, FixedLayoutTakesTheIdAnywhereInItsField) {
  set_loci({0, 0, 0});
  PhaseRun o = read("123456  012\n    7   210\n 89     111\n");
  ASSERT_EQ(o.end, PhaseEnd::completed) << o;
  EXPECT_EQ(ids(), (std::vector<std::int32_t>{123456, 7, 89}));
  EXPECT_EQ(column(1), (std::vector<double>{2, 1, 0}));
}

// A code is missing if it is above 2.9999 held in single precision, which is 2.9999001026153564 as
// a double. That value itself is kept and the slightly larger 2.999900102615357 is replaced. With
// 2.99995, 3 and 1e9 this makes 4 replacements. On the second line a tab, a comma with a blank,
// trailing blanks and a carriage return do not add values.
TEST_F(GenotypeFileTest, SeparatedLayoutMissingThresholdIsSinglePrecision2_9999) {
  set_loci({0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8});
  PhaseRun o = read(
      "31 2.9999 2.99995 3 0.25 2.9999001026153564 2.999900102615357 1.5 1e9\n"
      "32\t0, 1 2 0 1 2 0 1  \r\n");
  ASSERT_EQ(o.end, PhaseEnd::completed) << o;
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(contents_.missing_replaced, 4);
  EXPECT_EQ(column(0), (std::vector<double>{2.9999, 0.2, 0.3, 0.25, 2.9999001026153564, 0.6, 1.5, 0.8}));
  EXPECT_EQ(column(1), (std::vector<double>{0, 1, 2, 0, 1, 2, 0, 1}));
}

// Another tool's missing code, -9 or -1, is not a genotype: the run stops and says which
// code marks a missing genotype here.
TEST_F(GenotypeFileTest, SeparatedLayoutNegativeCodeStops) {
  // The threshold alone would let -9 through as a genotype, since it lies below 2.9999. The
  // message gives the place in two ways: the third code after the ID, and column 8, where its
  // minus sign stands.
  set_loci({0.1, 0.2, 0.3, 0.4});
  PhaseRun o = read("31 0 1 2 1\n32 2 1 -9 0\n");
  EXPECT_EQ(o.end, PhaseEnd::stopped) << o;
  EXPECT_EQ(o.out,
            " Genotype file genotypes.txt, line 2 (animal 2):\n"
            "  code 3, \"-9\" in column 8, is negative: a code above 2.9999 (such as 5 or 9) marks a missing "
            "genotype.\n"
            " Program is stopped!\n");
}

TEST_F(GenotypeFileTest, SeparatedLayoutReplacesMissingCodesInLongLines) {
  std::vector<double> means(2050, 0.25);
  set_loci(means);
  std::vector<std::string> codes(2050, "1");
  // One missing code near the start and one in the very last place, the latter with a decimal
  // part, so it is not a one-digit code.
  codes[5] = "6";
  codes[2049] = "9.5";
  std::string line = "3";
  for (const std::string& c : codes) line += " " + c;
  PhaseRun o = read(line + "\n");
  ASSERT_EQ(o.end, PhaseEnd::completed) << o;
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(contents_.missing_replaced, 2);
  std::vector<double> expected(2050, 1.0);
  expected[5] = 0.25;
  expected[2049] = 0.25;
  EXPECT_EQ(column(0), expected);
}

// 3000000000 is above 2147483647, the largest 32-bit integer, so that line has no valid ID. Like
// END it is passed over here because no animal line comes after it; the next test puts the same
// lines between animals.
TEST_F(GenotypeFileTest, LinesWithoutAnIdAfterTheLastAnimalAreIgnoredAndBlankLinesSkipped) {
  set_loci({0, 0, 0});
  PhaseRun o = read("5 0 1 2\n\n6 2 1 0\nEND\n\n3000000000 1 1 1\n");
  ASSERT_EQ(o.end, PhaseEnd::completed) << o;
  EXPECT_EQ(ids(), (std::vector<std::int32_t>{5, 6}));
  EXPECT_EQ(column(1), (std::vector<double>{2, 1, 0}));
}

TEST_F(GenotypeFileTest, ALineWithoutAnIdBeforeOrBetweenTheAnimalsStopsTheRun) {
  const std::string between =
      "  the line does not begin with an animal ID (an integer within 32 bits), but animal lines follow it: every "
      "line between the animals must be an animal's.\n";
  struct Case {
    const char* title;
    std::string content;
    std::string out;
  } cases[] = {
      {"a word between animals", "5 0 1 2\n\n6 2 1 0\nEND\n7 1 1 1\n",
       " Genotype file genotypes.txt, line 4:\n" + between},
      {"an ID beyond 32 bits between animals", "5 0 1 2\n3000000000 1 1 1\n7 1 1 1\n",
       " Genotype file genotypes.txt, line 2:\n" + between},
      {"a heading", "ID genotypes\n5 0 1 2\n",
       kFixedGenotypes + " Genotype file genotypes.txt, line 1:\n  the line does not begin with an animal ID (an "
                         "integer within 32 bits): genotype files have no heading line.\n"},
      {"bytes that are not text", std::string("\x7f" "ELF\x02\x01\x00 x\n5 0 1 2\n", 17),
       kFixedGenotypes + " Genotype file genotypes.txt, line 1:\n  the line holds bytes that are not text: is this a "
                         "binary file, or a compressed one in a format not read here?\n"},
  };
  // The binary content is built with an explicit length because it holds a zero byte, at which a
  // plain C string would end.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    set_loci({0, 0, 0});
    PhaseRun o = read(c.content);
    ASSERT_EQ(o.end, PhaseEnd::stopped) << o;
    EXPECT_EQ(o.out, c.out + " Program is stopped!\n");
  }
}

// A genotype is the number of the pair's alleles that equal the locus's largest code. For animal
// 12 the pairs 0 2, 0 0, 2 0, 0 1 and 2 4 give 1, 0, 1, 0 and 1: at the last locus the largest
// code is 4, so the 2 does not count. An allele 0 just fails to match and no mean is put in.
TEST_F(GenotypeFileTest, AllelePairsOnOneLineCountCopiesOfTheLargestAllele) {
  set_loci({0, 0, 0, 0, 0}, {2, 2, 2, 2, 4});
  PhaseRun o = read("11 2 2 1 2 2 1 1 1 4 4\n12 0 2 0 0 2 0 0 1 2 4\n");
  ASSERT_EQ(o.end, PhaseEnd::completed) << o;
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(contents_.missing_replaced, 0);
  EXPECT_EQ(column(0), (std::vector<double>{2, 1, 1, 0, 2}));
  EXPECT_EQ(column(1), (std::vector<double>{1, 0, 1, 0, 1}));
}

// The first line of an animal holds one allele per locus and the second line the other, so locus 2
// of animal 11 is the pair 1 and 2, which gives 1. Animal 13 has a single line and is left out of
// the result without a message.
TEST_F(GenotypeFileTest, AllelesOnTwoLinesPerAnimalWhenTheFirstTwoIdsMatch) {
  set_loci({0, 0, 0, 0}, {2, 2, 2, 2});
  PhaseRun o = read("11 2 1 1 0\n11 2 2 1 1\n12 1 1 2 2\n12 1 2 2 1\n13 2 2 2 2\n");
  ASSERT_EQ(o.end, PhaseEnd::completed) << o;
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(contents_.missing_replaced, 0);
  EXPECT_EQ(ids(), (std::vector<std::int32_t>{11, 12}));
  EXPECT_EQ(column(0), (std::vector<double>{2, 1, 0, 0}));
  EXPECT_EQ(column(1), (std::vector<double>{0, 1, 2, 1}));
}

// The layout is decided from the first two lines through a buffer of 256 KB, which grows
// for longer ones; the chunks then go on from the third line. Allele pairs on two lines of
// 300 KB each, stored plain and gzipped (whose data can only be read again from the start).
TEST_F(GenotypeFileTest, AllelePairLinesLongerThanTheLayoutBuffer) {
  // Each locus takes two bytes, a blank and a digit, so a line has about 300,000 bytes against the
  // buffer's 262,144.
  constexpr int kLoci = 150'000;
  set_loci(std::vector<double>(kLoci, 0.0), std::vector<std::int32_t>(kLoci, 2));
  std::string text;
  std::vector<std::vector<double>> expected(3, std::vector<double>(kLoci, 0.0));
  for (int a = 0; a < 3; ++a) {
    for (int part = 0; part < 2; ++part) {
      text += std::to_string(11 + a);
      for (int s = 0; s < kLoci; ++s) {
        // The remainders spread the alleles so that all three genotypes occur and the animals
        // differ. For the first animal, locus 0 gives remainders 0 and 1, both the second allele,
        // so 2; locus 1 gives 2 and 3, so 0; locus 2 gives 4 and 0, so 1.
        const bool second_allele = (s * 7 + a * 3 + part) % 5 < 2;
        text += second_allele ? " 2" : " 1";
        expected[a][s] += second_allele ? 1.0 : 0.0;
      }
      text += '\n';
    }
  }
  dir_.write("genotypes.txt", text);
  dir_.write("genotypes.gz", testing::gzip(text));
  // The same expected values serve both files, so compression must not change what is read.
  for (const std::string name : {"genotypes.txt", "genotypes.gz"}) {
    PhaseRun o = read_file(name);
    ASSERT_EQ(o.end, PhaseEnd::completed) << name << o;
    EXPECT_EQ(ids(), (std::vector<std::int32_t>{11, 12, 13})) << name;
    for (int a = 0; a < 3; ++a) EXPECT_EQ(column(a), expected[a]) << name << ", animal " << a;
  }
}

// The same pairing across two lines, with one digit per allele in the fixed layout. Animal 11 has
// the pairs 2 2, 1 2 and 3 3, and with 3 as the largest code of the last locus these give 2, 1 and
// 2. The console line speaks of alleles, not genotypes.
TEST_F(GenotypeFileTest, FixedLayoutAllelesOnTwoLines) {
  set_loci({0, 0, 0}, {2, 2, 3});
  PhaseRun o = read("11 213\n11 223\n12 111\n12 121\n");
  ASSERT_EQ(o.end, PhaseEnd::completed) << o;
  EXPECT_EQ(o.out, kFixedAlleles);
  EXPECT_EQ(contents_.missing_replaced, 0);
  EXPECT_EQ(column(0), (std::vector<double>{2, 1, 2}));
  EXPECT_EQ(column(1), (std::vector<double>{0, 1, 0}));
}

// The genotype file always has two animals, so 3 matrix animals are a mismatch and 2 are not. The
// banner needs both the mismatch and the request for validation, and it does not stop the run: the
// animals are read in all four cases.
TEST_F(GenotypeFileTest, BannerWhenTheAnimalCountDiffersFromTheMatrix) {
  std::string plus = " ";  // one blank, 74 plus signs
  plus.append(74, '+').append("\n");
  const std::string banner = plus + " + The number of animals in the genotype file \n" +
                             " +  is different from the number of animals used to compute the GRM \n" +
                             " + Therefore, DGV computed from SNP-effects will not be compared\n" +
                             " +  to DGV computed by Quellix!\n" + plus;
  struct Case {
    bool validation_requested;
    int matrix_animals;
    bool banner;
  } cases[] = {{true, 3, true}, {true, 2, false}, {false, 3, false}, {false, 2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "validation " << c.validation_requested << ", " << c.matrix_animals
                                      << " matrix animals");
    set_loci({0, 0, 0});
    parameters_.validation_requested = c.validation_requested;
    dimensions_.n_matrix_animals = c.matrix_animals;
    PhaseRun o = read("1 0 1 2\n2 2 1 0\n");
    ASSERT_EQ(o.end, PhaseEnd::completed) << o;
    EXPECT_EQ(o.out, c.banner ? banner : "");
    // Must be right without validation too, when nothing is printed about it.
    EXPECT_EQ(count_matches_matrix_, c.matrix_animals == 2);
    EXPECT_EQ(ids(), (std::vector<std::int32_t>{1, 2}));
  }
}

TEST_F(GenotypeFileTest, LinesThatWouldBeMisreadStopTheRun) {
  struct Case {
    std::string content;
    std::string message;  // the stop's lines before the last one
  } cases[] = {
      {"  1234 0120\n    56 012\n",
       " Genotype file genotypes.txt, line 2 (animal 2):\n"
       "  the line is 10 columns long, but 11 are expected (ID in columns 1 to 6, 4 codes from column 8).\n"},
      {"  1234 0120\n    56 01201\n",
       " Genotype file genotypes.txt, line 2 (animal 2):\n"
       "  the line is 12 columns long, but 11 are expected (ID in columns 1 to 6, 4 codes from column 8).\n"},
      {"  1234 0120\n12345 01200\n",
       " Genotype file genotypes.txt, line 2 (animal 2):\n"
       "  its codes start in column 7, but in column 8 on line 1.\n"},
      {"1234  0120\n12345 0120\n",
       " Genotype file genotypes.txt, line 2 (animal 2):\n"
       "  its ID reaches column 5, beyond the ID field of columns 1 to 4 set by line 1.\n"},
      {"  1234 0120\n\n    56 01x0\n",
       " Genotype file genotypes.txt, line 3 (animal 2):\n"
       "  column 10 holds \"x\", which is not a digit.\n"},
      {std::string(98, ' ') + "12 0120\n",
       " Genotype file genotypes.txt, line 1:\n"
       "  its ID field (leading blanks included) is 100 columns wide; the fixed layout allows at most 99.\n"},
      {"12" + std::string(100, ' ') + "0120\n",
       " Genotype file genotypes.txt, line 1:\n"
       "  the gap between its ID and its codes is 100 columns wide; the fixed layout allows at most 99.\n"},
      {"1 0 1 2 0\n2 0 1 2\n3 0 1 2 0\n",
       " Genotype file genotypes.txt, line 2 (animal 2):\n"
       "  the line holds 3 codes after the ID, but 4 are expected.\n"},
      {"1 0 1 2 0\n2 0 1 2 0 1 1\n",
       " Genotype file genotypes.txt, line 2 (animal 2):\n"
       "  the line holds 6 codes after the ID, but 4 are expected.\n"},
      {"1 0 1 2 0\n2 0 1 x2 0\n",
       " Genotype file genotypes.txt, line 2 (animal 2):\n"
       "  value 4 of the line, \"x2\", is not a number.\n"},
      {"1 0 1 2 0\n2 0 1 2 0\n3 0 1\n",
       " Genotype file genotypes.txt, line 3 (animal 3):\n"
       "  the line holds 2 codes after the ID, but 4 are expected.\n"},
      // An ID on a second line, also across blank lines and chunks, and before a faulty
      // line (the first fault in file order is the one reported), but not after one.
      {"1 0 1 2 0\n2 0 1 2 0\n3 0 1 2 0\n2 1 1 1 1\n",
       " Genotype file genotypes.txt, line 4 (animal 4):\n"
       "  its ID, 2, is also that of line 2: every animal is listed once.\n"},
      {"  1234 0120\n\n    56 0120\n  1234 0000\n",
       " Genotype file genotypes.txt, line 4 (animal 3):\n"
       "  its ID, 1234, is also that of line 1: every animal is listed once.\n"},
      {"1 0 1 2 0\n2 0 1 2 0\n1 0 1 2 0\n3 0 x\n",
       " Genotype file genotypes.txt, line 3 (animal 3):\n"
       "  its ID, 1, is also that of line 1: every animal is listed once.\n"},
      {"1 0 1 2 0\n2 0 x\n1 0 1 2 0\n",
       " Genotype file genotypes.txt, line 2 (animal 2):\n"
       "  value 3 of the line, \"x\", is not a number.\n"},
      // Allele codes on two lines per animal, read as genotype codes.
      {"7 1 2 1 2\n7 2 2 1 1\n8 1 1 1 1\n8 2 2 2 2\n",
       " Genotype file genotypes.txt, line 2 (animal 2):\n"
       "  its ID, 7, is also that of line 1: the first two lines under one ID are allele codes, two lines per "
       "animal, which need the two allele columns of genotype_statistics.txt (5 columns); with its 3 columns every "
       "line is read as one animal's genotype codes.\n"},
      {"   7 1212\n   7 2211\n",
       " Genotype file genotypes.txt, line 2 (animal 2):\n"
       "  its ID, 7, is also that of line 1: the first two lines under one ID are allele codes, two lines per "
       "animal, which need the two allele columns of genotype_statistics.txt (5 columns); with its 3 columns every "
       "line is read as one animal's genotype codes.\n"},
      // Allele codes on one line per animal, read as genotype codes: twice the codes.
      {"1 1 2 1 2 2 2 1 1\n",
       " Genotype file genotypes.txt, line 1 (animal 1):\n"
       "  the line holds 8 codes after the ID, but 4 are expected. Two codes per locus are allele codes, which "
       "need the two allele columns of genotype_statistics.txt (5 columns); with its 3 columns, genotype codes are "
       "read.\n"},
      {"  1234 12122211\n",
       " Genotype file genotypes.txt, line 1 (animal 1):\n"
       "  the line is 15 columns long, but 11 are expected (ID in columns 1 to 6, 4 codes from column 8). Two "
       "codes per locus are allele codes, which need the two allele columns of genotype_statistics.txt (5 "
       "columns); with its 3 columns, genotype codes are read.\n"},
      // An ID run into its codes: a whole file (one word on line 1, so not the fixed
      // layout), as an ID that fits 32 bits and as one that does not, and a line of a
      // fixed-layout file, as an animal line and as a line between animals.
      {"12340120\n56780120\n",
       " Genotype file genotypes.txt, line 1 (animal 1):\n"
       "  the line is one word of 8 digits, with no blank after the ID: in the fixed layout a blank separates the "
       "ID from the 4 one-digit codes (here after column 4).\n"},
      {"  123456789010120\n",
       " Genotype file genotypes.txt, line 1:\n"
       "  the line is one word of 15 digits, with no blank after the ID: in the fixed layout a blank separates the "
       "ID from the 4 one-digit codes (here after column 13).\n"},
      {"  1234 0120\n  56780120\n",
       " Genotype file genotypes.txt, line 2 (animal 2):\n"
       "  the line has no blank after its ID: column 7 holds \"0\", where line 1 has a blank (ID in columns 1 to "
       "6, 4 codes from column 8).\n"},
      {"  1234 0120\n123456789010120\n    56 0120\n",
       " Genotype file genotypes.txt, line 2:\n"
       "  the line has no blank after its ID: column 7 holds \"7\", where line 1 has a blank (ID in columns 1 to "
       "6, 4 codes from column 8).\n"},
      // The lowest ID that GEBVs.txt can write is -999999999.
      {"1 0 1 2 0\n-1000000000 0 1 2 0\n",
       " Genotype file genotypes.txt, line 2 (animal 2):\n"
       "  its ID, -1000000000, is below -999999999, the lowest that the 10 columns of an ID in GEBVs.txt can "
       "hold.\n"},
  };
  for (const Case& c : cases) {
    // Four loci and no allele codes, so all the files here are read as genotype codes. Those with
    // 8 codes hold twice the expected number, which is what brings the hint about alleles.
    set_loci({0, 0, 0, 0});
    PhaseRun o = read(c.content);
    EXPECT_EQ(o.end, PhaseEnd::stopped) << c.content << o;
    std::string out = o.out;
    if (out.starts_with(kFixedGenotypes)) out.erase(0, kFixedGenotypes.size());
    EXPECT_EQ(out, c.message + " Program is stopped!\n") << c.content;
  }
}

// IDs from the lowest that GEBVs.txt can write to the highest of 32 bits.
TEST_F(GenotypeFileTest, IdsFromTheLowestWritableToTheHighestOf32Bits) {
  // The lowest ID fills the 10 columns with its sign and the highest is 2^31 - 1, also 10
  // characters. 0 is an ID like the others, and the file order is kept rather than sorted.
  set_loci({0, 0});
  PhaseRun o = read("-999999999 0 1\n2147483647 1 2\n0 2 2\n");
  ASSERT_EQ(o.end, PhaseEnd::completed) << o;
  EXPECT_EQ(ids(), (std::vector<std::int32_t>{-999999999, 2147483647, 0}));
}

// These two end as I/O errors on unit 2 with the full path of the file, unlike the faults inside a
// line, which stop with a message on the console.
TEST_F(GenotypeFileTest, MissingOrEmptyFileIsAnIoFailure) {
  set_loci({0});
  PhaseRun missing = read_file("absent.txt");
  ASSERT_EQ(missing.end, PhaseEnd::io_error) << missing;
  EXPECT_EQ(missing.message, io_error_text(IoErrorCode::file_not_found, 2, dir_.full_path("absent.txt")));
  EXPECT_FALSE(dir_.exists("absent.txt"));  // no empty file is left behind

  // The file exists here but holds no first line from which a layout could be told, so the error
  // is the end of the file.
  PhaseRun empty = read("");
  ASSERT_EQ(empty.end, PhaseEnd::io_error) << empty;
  EXPECT_EQ(empty.message, io_error_text(IoErrorCode::end_of_file, 2, dir_.full_path("genotypes.txt")));
}

// Through the executable: a stop here ends the run with status 9 before "GEBVs.txt".
TEST(GenotypeFileRun, ALineWithACodeTooFewStopsTheRunWithoutBreedingValues) {
  ScratchDir dir;
  // Stored effects of one trait for three loci; the second animal has two codes.
  dir.write("marker_backsolve.inp", "dgv.txt\ngenotypes.txt\n2\n2\n1\nVanRaden\nread_SNP_effects effects.txt\n");
  // 3 matrix SNPs, 2 matrix animals and 3 SNPs in all, so the reader expects three codes per line.
  // Three columns in the statistics file below make them genotype codes.
  dir.write("ZPZZP-1_first_10_lines.txt", "3 2 3\n");
  dir.write("genotype_statistics.txt", "1 1.0 0.5\n2 1.0 0.5\n3 1.0 0.5\n");
  dir.write("effects.txt", "0 1.0\n1 0.5\n2 0.25\n3 0.125\n");
  // The first and third animals are complete, so the faulty line in between is the sole reason for
  // the stop.
  dir.write("genotypes.txt", "11 0 1 2\n12 2 1\n13 1 1 1\n");
  testing::RunResult result = testing::run_program(dir);
  EXPECT_EQ(result.exit_status, 9);
  // The stop must be the last thing printed. The text before it is left open, as it is not what is
  // tested here.
  EXPECT_TRUE(result.out.ends_with(" Start reading in genotypes\n"
                                   " Genotype file genotypes.txt, line 2 (animal 2):\n"
                                   "  the line holds 2 codes after the ID, but 3 are expected.\n"
                                   " Program is stopped!\n"))
      << result.out;
  // Animal 11 could be read before the fault, and still no file with a part of the results may
  // appear.
  EXPECT_FALSE(dir.exists("GEBVs.txt"));
}

}  // namespace
}  // namespace mbs
