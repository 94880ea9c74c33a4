// The VCF reader in process: calls of every kind for sample counts around the eight
// samples the reader decodes at a time, against the values a plain reading of the text
// gives, on lines it decodes itself and on lines it leaves to htslib.
#include "inputs/vcf_genotypes.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/phase_run.h"

namespace mbs {
namespace {

using testing::WorkingScratchDir;

// A call's value as the reader must give it: the copies of `counted`, or the mean when an
// allele is missing (a lone "." included).
double plain_value(const std::string& call, char counted, double mean, bool& missing) {
  missing = call.size() < 3 || call[0] == '.' || call[2] == '.';
  return missing ? mean : (call[0] == counted) + (call[2] == counted);
}

TEST(VcfReader, CallsGiveThePlainValuesAroundEveryWordOfSamples) {
  const std::vector<std::string> calls = {"0/0", "0/1", "1/0", "1/1", "0|1", "1|1", "./.", "./1", "1/.", ".|0"};
  // Locus 1 counts the ALT (C), locus 2 the REF (C); locus 3 carries GQ beside GT, and
  // locus 4 a lone "." (a missing call written as haploid), at one sample inside the words
  // and the last.
  std::vector<MapLocus> map(4);
  for (int s = 0; s < 4; ++s) map[s] = MapLocus{"1", "m", 0.0, s + 1, "C", "A"};
  const char* const kSites[] = {"A\tC", "C\tA", "A\tC", "A\tC"};
  const double kMean[] = {0.75, 1.25, 0.5, 1.5};
  for (const int n : {1, 2, 7, 8, 9, 16, 17, 33}) {
    SCOPED_TRACE("samples: " + std::to_string(n));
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
        if (s == 3 && (a == n - 1 || a == 9)) call = ".";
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
    std::vector<double> values(static_cast<std::size_t>(4 * n), -1.0);
    std::vector<LocusObservations> observations(4);
    std::int64_t missing = 0;
    ASSERT_EQ(reader.read_loci(values.data(), 3, kMean, observations, missing), 3);
    ASSERT_EQ(reader.read_loci(values.data() + 3 * n, 3, kMean, observations, missing), 1);
    EXPECT_EQ(reader.read_loci(values.data(), 3, kMean, observations, missing), 0);
    std::int64_t want_missing = 0;
    for (int s = 0; s < 4; ++s) {
      const char counted = s == 1 ? '0' : '1';
      double sum = 0.0;
      std::int64_t present = 0;
      for (int a = 0; a < n; ++a) {
        bool absent = false;
        const double want = plain_value(written[s][a], counted, kMean[s], absent);
        EXPECT_EQ(values[s * n + a], want) << "locus " << s + 1 << " sample " << a + 1 << " " << written[s][a];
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
    EXPECT_EQ(reader.locus_name(3), "snp4");
  }
}

}  // namespace
}  // namespace mbs
