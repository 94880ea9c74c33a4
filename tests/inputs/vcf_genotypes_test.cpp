// The VCF reader in process: calls of every kind for sample counts around the eight
// samples the reader decodes at a time, against the values a plain reading of the text
// gives, on lines it decodes itself and on lines it leaves to htslib.
#include "inputs/vcf_genotypes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/run_stop.h"
#include "inputs/genotype_container.h"
#include "support/compress.h"
#include "support/phase_run.h"

namespace mbs {
namespace {

using testing::WorkingScratchDir;
using testing::bgzf;
using testing::gzip;
using testing::zstd;

// A call's value as the reader must give it: the copies of `counted`, or the mean when an
// allele is missing (a lone "." included).
double plain_value(const std::string& call, char counted, double mean, bool& missing) {
  // The length is tested first, so a lone "." never reaches call[2]. Alleles are single characters
  // at places 0 and 2, with "/" or "|" between them.
  missing = call.size() < 3 || call[0] == '.' || call[2] == '.';
  // With '1' counted, "0|1" gives 0 + 1 = 1 and "1/1" gives 2; "./1" gives the mean, as one known
  // allele is not enough.
  return missing ? mean : (call[0] == counted) + (call[2] == counted);
}

// Writes random calls to a VCF, keeps each call as text, and compares the reader's values, sums
// and counts with those worked out again from that text.
TEST(VcfReader, CallsGiveThePlainValuesAroundEveryWordOfSamples) {
  const std::vector<std::string> calls = {"0/0", "0/1", "1/0", "1/1", "0|1", "1|1", "./.", "./1", "1/.", ".|0"};
  // Locus 1 counts the ALT (C), locus 2 the REF (C); locus 3 carries GQ beside GT, and
  // locus 4 a lone "." (a missing call written as haploid), at one sample inside the words
  // and the last.
  std::vector<MapLocus> map(4);
  // The positions 1 to 4 are those written in the POS column below, and C is the counted allele at
  // each locus.
  for (int s = 0; s < 4; ++s) map[s] = MapLocus{"1", "m", 0.0, s + 1, "C", "A"};
  const char* const kSites[] = {"A\tC", "C\tA", "A\tC", "A\tC"};
  const double kMean[] = {0.75, 1.25, 0.5, 1.5};
  // 1, 2 and 7 stay below one group of eight, 8 and 16 fill whole groups, and 9, 17 and 33 leave
  // one sample over.
  for (const int n : {1, 2, 7, 8, 9, 16, 17, 33}) {
    SCOPED_TRACE("samples: " + std::to_string(n));
    // Seeding with the sample count makes each run draw the same calls, so a failure can be
    // repeated.
    std::mt19937 random(static_cast<std::uint32_t>(n));
    std::string vcf = "##fileformat=VCFv4.2\n##contig=<ID=1>\n";
    vcf += "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n";
    vcf += "##FORMAT=<ID=GQ,Number=1,Type=Integer,Description=\"Quality\">\n";
    vcf += "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT";
    for (int a = 0; a < n; ++a) vcf += "\t" + std::to_string(100 + a);
    vcf += '\n';
    std::vector<std::vector<std::string>> written(4);
    for (int s = 0; s < 4; ++s) {
      vcf += "1\t" + std::to_string(s + 1) + "\tsnp" + std::to_string(s + 1) + "\t" + kSites[s] + "\t.\t.\t.\t" +
             (s == 2 ? "GT:GQ" : "GT");
      for (int a = 0; a < n; ++a) {
        std::string call = calls[random() % calls.size()];
        // Index 9 is the second sample of the second group of eight, reached from 16 samples on; n
        // - 1 is the last sample, whether or not it ends a group.
        if (s == 3 && (a == n - 1 || a == 9)) call = ".";
        // The call is kept without the ":30" of locus 3, because the quality must not affect the
        // value.
        written[s].push_back(call);
        vcf += "\t" + call + (s == 2 ? ":30" : "");
      }
      vcf += '\n';
    }
    WorkingScratchDir scratch;
    scratch.write("g.vcf", vcf);
    VcfReader reader("g.vcf", 4, LocusMap{map, "eval.bim"}, false, 0);
    ASSERT_EQ(reader.n_animals(), n);
    EXPECT_EQ(reader.ids()[n - 1], 100 + n - 1);
    // No call or mean used here gives -1, so a cell the reader failed to fill shows up in the
    // comparison.
    std::vector<double> values(static_cast<std::size_t>(4 * n), -1.0);
    std::vector<LocusObservations> observations(4);
    std::int64_t missing = 0;
    // At most three loci are asked for at a time, so four loci come as 3, then 1, then 0 at the
    // end. The values lie locus after locus, n to each, hence the second call writes from 3 * n.
    // The means and observations are passed whole every time: locus 4 is expected to use kMean[3]
    // and fill observations[3], so both go by the locus's place in the file and not in the batch.
    ASSERT_EQ(reader.read_loci(values.data(), 3, kMean, observations, missing), 3);
    ASSERT_EQ(reader.read_loci(values.data() + 3 * n, 3, kMean, observations, missing), 1);
    // This call points at the start of the buffer again; the comparison below would show if it had
    // overwritten locus 1.
    EXPECT_EQ(reader.read_loci(values.data(), 3, kMean, observations, missing), 0);
    // The reader's missing count runs on over all its calls, so the expected one is summed over
    // the four loci.
    std::int64_t want_missing = 0;
    for (int s = 0; s < 4; ++s) {
      // Locus 2 has C as its REF, so there the copies of allele 0 are counted; elsewhere C is the
      // ALT, allele 1.
      const char counted = s == 1 ? '0' : '1';
      double sum = 0.0;
      std::int64_t present = 0;
      for (int a = 0; a < n; ++a) {
        bool absent = false;
        const double want = plain_value(written[s][a], counted, kMean[s], absent);
        EXPECT_EQ(values[s * n + a], want) << "locus " << s + 1 << " sample " << a + 1 << " " << written[s][a];
        // A missing call adds to neither sum nor count, though its value is the mean. At locus 1
        // the calls 1/1, ./. and 0/1 would give sum 3 and count 2.
        if (absent) {
          ++want_missing;
        } else {
          sum += want;
          ++present;
        }
      }
      EXPECT_EQ(observations[s].sum, sum) << "locus " << s + 1;
      EXPECT_EQ(observations[s].n, present) << "locus " << s + 1;
    }
    EXPECT_EQ(missing, want_missing);
    // locus_name counts from 0, so 3 is the fourth record.
    EXPECT_EQ(reader.locus_name(3), "snp4");
  }
}

// A VCF of three samples (IDs 1, 2, 3) and the records given, GT only.
std::string vcf_of(const std::string& records, const std::string& samples = "\t1\t2\t3") {
  return "##fileformat=VCFv4.2\n##contig=<ID=1>\n"
         "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n"
         "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT" +
         samples + "\n" + records;
}

// The ID is made from the position, so record(2, ...) is snp2. The calls must already be separated
// by tabs; three of them after the nine fixed columns make the 12 columns the messages speak of.
std::string record(int position, const std::string& calls, const std::string& alt = "C") {
  return "1\t" + std::to_string(position) + "\tsnp" + std::to_string(position) + "\tA\t" + alt + "\t.\t.\t.\tGT\t" +
         calls + "\n";
}

// Puts a CR before every line feed, header lines included.
std::string with_crlf(const std::string& text) {
  std::string out;
  for (const char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

// Reads the file as a run does (its kind sniffed first) and returns the stop's lines, or
// "" when every locus reads through; `values` gets the loci's values.
std::string vcf_stop(const std::string& bytes, std::int64_t n_snps, std::vector<double>* values = nullptr) {
  WorkingScratchDir scratch;
  scratch.write("g.vcf", bytes);
  try {
    // The text returned here equals none of the expected ones, so a file of the wrong kind fails
    // its case instead of passing as read.
    if (detect_genotype_container("g.vcf") != GenotypeContainer::vcf) return "(not taken for a VCF)";
    const std::vector<MapLocus> no_map;
    // With an empty map the copies of ALT are counted: 0/1, 1/1 and 0/0 read as 1, 2 and 0.
    VcfReader reader("g.vcf", n_snps, LocusMap{no_map, ""}, false, 0);
    std::vector<double> read(static_cast<std::size_t>(n_snps * reader.n_animals()));
    const std::vector<double> mean(static_cast<std::size_t>(n_snps), 0.5);
    std::vector<LocusObservations> observations(static_cast<std::size_t>(n_snps));
    std::int64_t missing = 0, done = 0;
    // One locus per call, each written one row of n_animals values further on, until a call
    // returns 0. Going on to that 0 matters: a stop may come after the last expected locus has
    // been read.
    for (std::int64_t got; (got = reader.read_loci(read.data() + done * reader.n_animals(), 1, mean.data(),
                                                   observations, missing)) > 0;) {
      done += got;
    }
    // Reached only when nothing stopped the reading; after a stop the caller's vector is left as
    // it was.
    if (values != nullptr) *values = read;
  } catch (const RunStop& stop) {
    std::string text;
    for (const std::string& line : stop.lines()) text += line + "\n";
    return text;
  }
  return "";
}

// Each case is a whole file and the complete text of its stop, or "" for a file that must read
// through. A changed word in a message therefore fails here.
TEST(VcfReader, LinesAndCallsThatCannotBeReadStopNamingWhere) {
  const std::string r1 = record(1, "0/1\t1/1\t0/0"), r2 = record(2, "0/0\t0|1\t./.");
  const std::string stopped = " Program is stopped!\n";
  const std::string columns =
      " CHROM, POS, ID, REF, ALT, QUAL, FILTER, INFO, FORMAT and one per sample.\n" + stopped;
  // The end of the first BGZF block, which holds the header and `first`: its bytes without
  // the 28 of the end-of-file block.
  const auto block_end = [](const std::string& first) { return bgzf(vcf_of(first)).size() - 28; };
  // The call at fault is always the second sample of the second record, so these cases share the
  // beginning of their message.
  const std::string variant2 = " The variant snp2 (locus 2, chromosome 1, position 2) of g.vcf gives sample 2 ";
  struct Case {
    const char* title;
    std::string bytes;
    std::string want;
  };
  // The NUL case gives its length, 11, because a string made from the bare literal would end at
  // the first NUL. The first BGZF case keeps 30 bytes of the second block, so its data break off
  // inside it. The last one cuts exactly between blocks: what remains decompresses without error,
  // and only the number of variants and the absent end-of-file block show the loss.
  const Case cases[] = {
      {"good, blank lines and a lone CR at the end", vcf_of(r1 + r2 + "\n\r\n \n"), ""},
      {"good, CRLF lines", with_crlf(vcf_of(r1 + r2)), ""},
      {"a blank line among the records", vcf_of(r1 + "\n" + r2),
       " Line 6 of g.vcf is blank, but line 7 holds a record after it: a VCF has no blank line among its records.\n" +
           stopped},
      {"a lone CR before the first record", vcf_of("\r\n" + r1 + r2),
       " Line 5 of g.vcf is blank, but line 6 holds a record after it: a VCF has no blank line among its records.\n" +
           stopped},
      {"a # line among the records", vcf_of(r1 + "# checked\n" + r2),
       " Line 6 of g.vcf begins with \"#\" among the records: header lines come before the #CHROM line.\n" + stopped},
      {"a record cut after CHROM", vcf_of("1\n" + r2),
       " Line 5 of g.vcf holds 1 column, but a record of it holds 12, separated by tabs:\n" + columns},
      {"a record separated by spaces", vcf_of(r1 + "1 2 snp2 A C . . . GT 0/0 0/1 1/1\n"),
       " Line 6 of g.vcf holds 1 column, but a record of it holds 12, separated by tabs:\n" + columns},
      {"a sample too many", vcf_of(record(1, "0/1\t1/1\t0/0\t0/0") + r2),
       " Line 5 of g.vcf holds 13 columns, but a record of it holds 12, separated by tabs:\n" + columns},
      {"a NUL byte in a call", vcf_of(r1 + record(2, std::string("0/0\t0\0\0\t./.", 11))),
       " Line 6 of g.vcf: the line holds bytes that are not text: is this a binary file, or a compressed one in a "
       "format not read here?\n" + stopped},
      {"position 0", vcf_of(r1 + record(0, "0/0\t0/1\t1/1")),
       " Line 6 of g.vcf: the position \"0\" (POS, column 2) is not a positive integer.\n" + stopped},
      {"a negative position", vcf_of(record(-3, "0/0\t0/1\t1/1") + r2),
       " Line 5 of g.vcf: the position \"-3\" (POS, column 2) is not a positive integer.\n" + stopped},
      {"position .", vcf_of("1\t.\tsnp1\tA\tC\t.\t.\t.\tGT\t0/1\t1/1\t0/0\n" + r2),
       " Line 5 of g.vcf: the position \".\" (POS, column 2) is not a positive integer.\n" + stopped},
      {"a haploid call beside diploid ones", vcf_of(r1 + record(2, "0/0\t1\t./.")),
       variant2 + "the haploid call 1 beside diploid calls:\n"
                  " each call has two alleles (./. when it is missing); the other allele is not guessed.\n" + stopped},
      {"allele 2 at a biallelic site", vcf_of(r1 + record(2, "0/0\t0/2\t./.")),
       variant2 + "the call 0/2, but allele 2 is not one of the site's:\n"
                  " it has alleles 0 (REF A) and 1 (ALT C) only.\n" + stopped},
      {"allele 2 phased, first", vcf_of(r1 + record(2, "0/0\t2|1\t./.")),
       variant2 + "the call 2|1, but allele 2 is not one of the site's:\n"
                  " it has alleles 0 (REF A) and 1 (ALT C) only.\n" + stopped},
      {"ALT . with a non-reference call", vcf_of(r1 + record(2, "0/0\t0/1\t./.", ".")),
       variant2 + "the call 0/1, but allele 1 is not one of the site's:\n"
                  " its ALT is \".\", so it has allele 0 (REF A) only.\n" + stopped},
      {"ALT . with reference calls only", vcf_of(r1 + record(2, "0/0\t0|0\t./.", ".")), ""},
      {"every call a haploid one", vcf_of(r1 + record(2, "0\t1\t.")),
       " The variant snp2 (locus 2, chromosome 1, position 2) of g.vcf has 1 alleles per sample: only diploid "
       "genotypes are read.\n" + stopped},
      {"every call .", vcf_of(r1 + record(2, ".\t.\t.")), ""},
      {"a . beside diploid calls", vcf_of(r1 + record(2, "0/0\t.\t1/1")), ""},
      {"a record too many", vcf_of(r1 + r2 + record(3, "0/0\t0/0\t0/0") + "\n"),
       " The genotype file g.vcf holds 3 variants, but the run has 2 loci.\n" + stopped},
      {"no sample columns",
       "##fileformat=VCFv4.2\n##contig=<ID=1>\n#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\n1\t1\tsnp1\tA\tC\t.\t.\t.\n",
       " The genotype file g.vcf has no sample columns: its #CHROM line names no animal\n"
       " after FORMAT, so it holds no genotype.\n" + stopped},
      {"a sample named twice", vcf_of(r1 + r2, "\t1\t2\t2"),
       " Samples 2 and 3 of g.vcf are both named \"2\": an animal may have one column only.\n" + stopped},
      {"two names of one animal", vcf_of(r1 + r2, "\t12\t3\t012"),
       " Samples 1 (\"12\") and 3 (\"012\") of g.vcf are both animal 12:\n an animal may have one column only.\n" +
           stopped},
      {"zstd-compressed", zstd(vcf_of(r1 + r2)),
       " The genotype file g.vcf is a VCF compressed with zstd, which is not read here:\n"
       " a VCF is read plain or compressed with bgzip (or gzip). Convert it with\n"
       " zstd -dc g.vcf | bgzip > g.vcf.gz and name that file.\n" + stopped},
      {"BGZF cut inside its second block", bgzf(vcf_of(r1 + r2), vcf_of(r1).size()).substr(0, block_end(r1) + 30),
       " The genotype file g.vcf cannot be read: its compressed data are damaged or cut short.\n" + stopped},
      {"gzip with a damaged byte",
       [&] {
         // A gzip file ends with eight bytes of checksum and length, so the twelfth byte from the
         // end lies in the compressed data just before them. XOR with a nonzero number is certain
         // to change it.
         std::string bytes = gzip(vcf_of(r1 + r2));
         bytes[bytes.size() - 12] = static_cast<char>(bytes[bytes.size() - 12] ^ 0x5a);
         return bytes;
       }(),
       " The genotype file g.vcf cannot be read: its compressed data are damaged or cut short.\n" + stopped},
      {"BGZF cut at a block's end", bgzf(vcf_of(r1 + r2), vcf_of(r1).size()).substr(0, block_end(r1)),
       " The genotype file g.vcf holds 1 variants, but the run has 2 loci.\n"
       " It lacks the end-of-file block that bgzip writes: the file is cut short.\n" + stopped},
  };
  for (const Case& c : cases) {
    // Every case is read as a run of 2 loci, which is why the file with three records stops and
    // the one cut after its first record reports 1 variant.
    EXPECT_EQ(vcf_stop(c.bytes, 2), c.want) << c.title;
  }
}

// The calls that read as missing take the mean, and the first record's values are its
// own, whatever the second record holds.
TEST(VcfReader, RecordsOfDotsReadAsMissing) {
  // The middle record has only lone dots and must not be taken for a haploid site, nor disturb the
  // records before and after it.
  std::vector<double> values;
  ASSERT_EQ(vcf_stop(vcf_of(record(1, "0/1\t1/1\t0/0") + record(2, ".\t.\t.") + record(3, "1/1\t.\t0|1")), 3,
                     &values),
            "");
  // Three values per record: 1, 2, 0, then the mean 0.5 three times, then 2, 0.5, 1, where only
  // the lone dot takes the mean.
  EXPECT_EQ(values, (std::vector<double>{1, 2, 0, 0.5, 0.5, 0.5, 2, 0.5, 1}));
}

}  // namespace
}  // namespace mbs
