// The .bed reader in process: filesets written by a small writer of the test's own, the
// codes counted, the counted alleles taken from a map, and the stops' lines.
#include "inputs/plink_bed.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/run_stop.h"
#include "support/phase_run.h"

namespace mbs {
namespace {

using testing::WorkingScratchDir;

// Codes per locus (0..3 as the .bed writes them), animals of the locus in order.
std::string bed_of(const std::vector<std::vector<int>>& loci) {
  // The three bytes that open a variant-major .bed. None of them is zero, so a plain literal keeps
  // them all.
  std::string bed = "\x6c\x1b\x01";
  for (const std::vector<int>& codes : loci) {
    // Each locus starts on a new byte, and an empty locus adds none.
    for (std::size_t a = 0; a < codes.size(); a += 4) {
      int byte = 0;
      // The first animal of four goes into the lowest two bits. Codes 0, 1, 2, 3 give 0 + 4 + 32 +
      // 192 = 228, binary 11100100. Places after the last animal stay 00.
      for (std::size_t k = 0; k < 4 && a + k < codes.size(); ++k) byte |= codes[a + k] << (2 * k);
      bed += static_cast<char>(byte);
    }
  }
  return bed;
}

// The trap is the unused end of the last byte: its bits may be set, and a counter that works on
// whole bytes must still leave them out.
TEST(CountPackedCodes, EveryCodeAndTheBitsAfterTheLastAnimalIgnored) {
  struct Case {
    const char* title;
    std::vector<std::uint8_t> row;
    std::int64_t n_animals;
    std::vector<std::int64_t> want;  // codes 00, 01, 10, 11
  };
  // Bytes are read from the right: 11100100 is 00, 01, 10, 11, and a single animal in 11111101 has
  // code 01. Nine bytes have room for 36 animals and sixteen for 64, so with 35 and 61 animals one
  // and three filled places must not be counted.
  const Case cases[] = {
      {"one byte of each code", {0b11100100}, 4, {1, 1, 1, 1}},
      {"three animals, the fourth field set but ignored", {0b11100100}, 3, {1, 1, 1, 0}},
      {"one animal", {0b11111101}, 1, {0, 1, 0, 0}},
      {"nine bytes: a word and a tail", std::vector<std::uint8_t>(9, 0b01010101), 35, {0, 35, 0, 0}},
      {"sixteen bytes of 11, 61 animals", std::vector<std::uint8_t>(16, 0xff), 61, {0, 0, 0, 61}},
  };
  for (const Case& c : cases) {
    const PackedCodeCounts counts = count_packed_codes(c.row.data(), c.n_animals);
    EXPECT_EQ(std::vector<std::int64_t>(counts.count, counts.count + 4), c.want) << c.title;
  }
}

// Rows long enough for the 32-byte steps, their 63-step rounds, the word loop and the
// tail: every count as one animal at a time gives it.
TEST(CountPackedCodes, LongRowsAsAnimalByAnimal) {
  // The fixed seed gives the same rows on every run, so a failure can be repeated.
  std::mt19937 random(11);
  // The counts lie around the block sizes: 128 animals fill 32 bytes, 4 * 32 * 63 = 8064 fill 63
  // such steps, and 4 * 32 * 130 goes past two rounds. The odd remainders leave work for the
  // smaller loops and a partly used last byte.
  for (const std::int64_t n_animals : {127, 128, 129, 131, 259, 4 * 32 * 63, 4 * 32 * 63 + 37, 4 * 32 * 130 + 3}) {
    std::vector<std::uint8_t> row(static_cast<std::size_t>((n_animals + 3) / 4));
    // Places after the last animal get random bits too, so counting them by mistake would show.
    for (std::uint8_t& byte : row) byte = static_cast<std::uint8_t>(random());
    std::int64_t want[4] = {};
    for (std::int64_t a = 0; a < n_animals; ++a) ++want[(row[a / 4] >> (2 * (a % 4))) & 3];
    const PackedCodeCounts counts = count_packed_codes(row.data(), n_animals);
    EXPECT_EQ(std::vector<std::int64_t>(counts.count, counts.count + 4), std::vector<std::int64_t>(want, want + 4))
        << n_animals << " animals";
  }
}

// Only a dot within the last path component, and not at its start, begins an extension. The dot in
// dir.v2 and the one opening .hidden therefore stay, and the new extension is added.
TEST(PlinkCompanion, ExtensionReplacedOrAdded) {
  EXPECT_EQ(plink_companion("young.bed", ".bim"), "young.bim");
  EXPECT_EQ(plink_companion("dir.v2/young", ".fam"), "dir.v2/young.fam");
  EXPECT_EQ(plink_companion("chip.v2.geno", ".bim"), "chip.v2.bim");
  EXPECT_EQ(plink_companion("./.hidden", ".bim"), "./.hidden.bim");
}

// Follows one good fileset from opening to the end of its loci.
TEST(PlinkBedReader, IdsLociAndCountedAllelesFromTheMap) {
  WorkingScratchDir scratch;
  // Five animals need two bytes per locus. The first locus has code 0 twice and the second has
  // code 3 twice, which the reads below use to tell them apart.
  scratch.write("g.bed", bed_of({{0, 1, 2, 3, 0}, {3, 3, 2, 0, 1}}));
  scratch.write("g.bim", "1 rs1 0 100 C A\n1\trs2\t0\t200\tG\tT\n");
  // "+12" must be read as 12, a negative ID is allowed, and 2147483647 is the largest that fits in
  // 32 bits.
  scratch.write("g.fam", "f 11 0 0 0 -9\nf +12 0 0 0 -9\nf -13 0 0 0 -9\nf 14 0 0 0 -9\nf 2147483647 0 0 0 -9\n");
  // The map calls the loci m1 and m2 and writes one chromosome as "chr1", yet both must match the
  // file's rs1 and rs2 at positions 100 and 200. The name reported stays the one in the .bim.
  std::vector<MapLocus> map(2);
  map[0] = MapLocus{"chr1", "m1", 0.0, 100, "C", "A"};  // the file's first allele counted
  map[1] = MapLocus{"1", "m2", 0.0, 200, "T", "G"};     // its second
  PlinkBedReader reader("g.bed", 2, LocusMap{map, "eval.bim"});
  EXPECT_EQ(reader.ids(), (std::vector<std::int32_t>{11, 12, -13, 14, 2147483647}));
  EXPECT_EQ(reader.bytes_per_locus(), 2);
  EXPECT_EQ(reader.count_second(), (std::vector<std::uint8_t>{0, 1}));
  EXPECT_EQ(reader.locus_name(1), "rs2");
  // Room for two loci of two bytes. Asking for five below is within bounds because one locus is
  // left; the return value says how many were read, and 0 means the end.
  std::vector<std::uint8_t> block(4);
  EXPECT_EQ(reader.read_loci(block.data(), 1), 1);
  EXPECT_EQ(count_packed_codes(block.data(), 5).count[0], 2);
  EXPECT_EQ(reader.read_loci(block.data(), 5), 1);
  EXPECT_EQ(count_packed_codes(block.data(), 5).count[3], 2);
  EXPECT_EQ(reader.read_loci(block.data(), 5), 0);
}

// Only constructs the reader, so the faults must be found on opening, before any locus is read.
// Returns the stop's lines joined with newlines, or "" when the fileset is accepted.
std::string stop_text(const std::string& bed, const std::string& bim, const std::string& fam, std::int64_t n_snps) {
  WorkingScratchDir scratch;
  scratch.write("g.bed", bed);
  scratch.write("g.bim", bim);
  scratch.write("g.fam", fam);
  try {
    const std::vector<MapLocus> no_map;
    PlinkBedReader reader("g.bed", n_snps, LocusMap{no_map, ""});
  } catch (const RunStop& stop) {
    std::string text;
    for (const std::string& line : stop.lines()) text += line + "\n";
    return text;
  }
  return "";
}

// Each row changes one thing in a good fileset of two loci and three animals and expects the
// complete message.
TEST(PlinkBedReader, FaultsStopNamingFileAndLine) {
  const std::string bed = bed_of({{0, 1, 2}, {3, 3, 2}});
  const std::string bim = "1 rs1 0 100 C A\n1 rs2 0 200 G T\n";
  const std::string fam = "f 1 0 0 0 -9\nf 2 0 0 0 -9\nf 3 0 0 0 -9\n";
  const std::string stopped = " Program is stopped!\n";
  struct Case {
    const char* title;
    std::string bed, bim, fam;
    std::int64_t n_snps;
    std::string want;
  };
  const Case cases[] = {
      {"good", bed, bim, fam, 2, ""},
      {"one locus more in the run", bed, bim, fam, 3,
       " The genotype file g.bed holds 2 variants (g.bim), but the run has 3 loci.\n" + stopped},
      {"one locus fewer in the run", bed, bim, fam, 1,
       " The genotype file g.bed holds 2 variants (g.bim), but the run has 1 loci.\n" + stopped},
      {"a .bim line of five columns", bed, "1 rs1 0 100 C\n1 rs2 0 200 G T\n", fam, 2,
       " Line 1 of g.bim has 5 columns, but a .bim line has 6\n"
       " (chromosome, name, genetic position, base-pair position, first and second allele).\n" + stopped},
      {"a position that is not a number", bed, "1 rs1 0 100 C A\n1 rs2 0 2e5 G T\n", fam, 2,
       " Line 2 of g.bim: the base-pair position \"2e5\" (column 4) is not a whole number of 0 or more.\n" + stopped},
      {"a .fam line of one column", bed, bim, "f 1 0 0 0 -9\nlonely\nf 3 0 0 0 -9\n", 2,
       " Line 2 of g.fam has no animal ID (column 2).\n" + stopped},
      {"an ID with a fraction", bed, bim, "f 1 0 0 0 -9\nf 2.5 0 0 0 -9\nf 3 0 0 0 -9\n", 2,
       " Line 2 of g.fam: the animal ID \"2.5\" (column 2) is not an integer within 32 bits.\n" + stopped},
      {"one byte short", bed.substr(0, bed.size() - 1), bim, fam, 2,
       " The genotype file g.bed holds 4 bytes, but 2 variants of 3 animals take\n"
       " 3 + 2 x 1 = 5 bytes: it is cut short.\n" + stopped},
      {"the old sample-major mode", std::string("\x6c\x1b\x00", 3) + bed.substr(3), bim, fam, 2,
       " The genotype file g.bed is a .bed in the old sample-major mode (third byte 00),\n"
       " which is not read: only the variant-major mode (01) is. Convert it with\n"
       " plink --bfile g --make-bed --out g-variant-major and name g-variant-major.bed.\n" + stopped},
      {"an unknown mode byte", "\x6c\x1b\x02" + bed.substr(3), bim, fam, 2,
       " The genotype file g.bed begins as a .bed (6c 1b), but its mode byte is 02:\n"
       " a .bed has 01 (variant-major, the mode read here) or 00 (sample-major). If plink reads it,\n"
       " convert it with plink --bfile g --make-bed --out g-variant-major and name g-variant-major.bed.\n" + stopped},
      {"a .fam of no animals", bed_of({{}, {}}), bim, "\n \n", 2,
       " The genotype file g.bed has no animals: g.fam lists none.\n" + stopped},
      {"an animal on two lines", bed, bim, "f 1 0 0 0 -9\nf 2 0 0 0 -9\nf 1 0 0 0 -9\n", 2,
       " Line 3 of g.fam repeats the animal ID 1 of line 1: an animal may have one line only.\n" + stopped},
      {"two animals repeated: the first repeat named, +7 and 7 one animal", bed_of({{0, 1, 2, 3, 0}, {0, 1, 2, 3, 0}}),
       bim, "f 9 0 0 0 -9\nf 7 0 0 0 -9\n\nf 8 0 0 0 -9\nf +7 0 0 0 -9\nf 9 0 0 0 -9\n", 2,
       " Line 5 of g.fam repeats the animal ID 7 of line 2: an animal may have one line only.\n" + stopped},
      {"one byte too many", bed + "x", bim, fam, 2,
       " The genotype file g.bed holds 6 bytes, but 2 variants of 3 animals take\n"
       " 3 + 2 x 1 = 5 bytes: it is longer than its .bim and .fam say.\n" + stopped},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(stop_text(c.bed, c.bim, c.fam, c.n_snps), c.want) << c.title;
  }
}

}  // namespace
}  // namespace mbs
