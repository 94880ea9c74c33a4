#include "inputs/genotype_statistics.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/run_state.h"
#include "inputs/phase_run.h"

namespace mbs {
namespace {

using testing::PhaseResult;
using testing::run_phase;
using testing::WorkingScratchDir;

template <class T>
std::vector<T> values_of(const Array1<T>& array) {
  return {array.data(), array.data() + array.size()};
}

struct StatisticsRun {
  WorkingScratchDir dir;
  RunState state;
  PhaseResult result;

  StatisticsRun(const char* content, std::int32_t n_snps, std::int32_t n_matrix_snps, bool compute_effects = true) {
    if (content != nullptr) dir.write("genotype_statistics.txt", content);
    state.n_snps = n_snps;
    state.n_matrix_snps = n_matrix_snps;
    state.compute_effects = compute_effects;
    result = run_phase([this] { read_genotype_statistics(state, state.n_matrix_snps); });
  }
};

TEST(GenotypeStatistics, ThreeColumnsAreGenotypeCodingWithCodes0And1) {
  StatisticsRun run("3 1.5 0.75\n1 0.5 0.25\n", 4, 4);
  ASSERT_FALSE(run.result.stopped);
  ASSERT_FALSE(run.result.error);
  EXPECT_EQ(run.result.out, "");
  EXPECT_FALSE(run.state.allele_coding);
  EXPECT_EQ(values_of(run.state.genotype_mean), (std::vector<double>{0.5, 0.0, 1.5, 0.0}));
  EXPECT_EQ(values_of(run.state.genotype_sd), (std::vector<double>{0.25, 1.0, 0.75, 1.0}));
  EXPECT_EQ(values_of(run.state.stat_loci), (std::vector<std::int32_t>{3, 1, 0, 0}));
  EXPECT_EQ(values_of(run.state.min_allele_code), (std::vector<std::int32_t>{0, 0, 0, 0}));
  EXPECT_EQ(values_of(run.state.max_allele_code), (std::vector<std::int32_t>{1, 1, 1, 1}));
}

TEST(GenotypeStatistics, FiveColumnsAreAlleleCodingAndUnnamedLociGetCodes0And0) {
  // Line 2 names locus 2 again: the later line wins, and both lines take an element of
  // stat_loci. Values may be separated by tabs and commas after line 1.
  StatisticsRun run("2 1.0 0.5 1 3\n4\t1.5\t0.25\t2\t4\n2,0.75,0.5,1,2\n", 4, 4);
  ASSERT_FALSE(run.result.stopped);
  EXPECT_TRUE(run.state.allele_coding);
  EXPECT_EQ(values_of(run.state.genotype_mean), (std::vector<double>{0.0, 0.75, 0.0, 1.5}));
  EXPECT_EQ(values_of(run.state.genotype_sd), (std::vector<double>{1.0, 0.5, 1.0, 0.25}));
  EXPECT_EQ(values_of(run.state.stat_loci), (std::vector<std::int32_t>{2, 4, 2, 0}));
  EXPECT_EQ(values_of(run.state.min_allele_code), (std::vector<std::int32_t>{0, 1, 0, 2}));
  EXPECT_EQ(values_of(run.state.max_allele_code), (std::vector<std::int32_t>{0, 2, 0, 4}));
}

TEST(GenotypeStatistics, AHeadingLinePassesTheColumnTestAndEndsTheData) {
  StatisticsRun run("locus mean sd\n1 0.5 0.25\n", 2, 2);
  ASSERT_FALSE(run.result.stopped);
  EXPECT_EQ(run.result.out, "");
  EXPECT_EQ(values_of(run.state.stat_loci), (std::vector<std::int32_t>{0, 0}));
  EXPECT_EQ(values_of(run.state.genotype_sd), (std::vector<double>{1.0, 1.0}));
}

TEST(GenotypeStatistics, WordsFromColumn101OnAreNotCounted) {
  const std::string line = "1 0.5 0.25 1" + std::string(87, ' ') + "2 9\n";  // fifth word in column 100
  StatisticsRun five(line.c_str(), 2, 2);
  EXPECT_FALSE(five.result.stopped);
  EXPECT_TRUE(five.state.allele_coding);
  EXPECT_EQ(values_of(five.state.max_allele_code), (std::vector<std::int32_t>{2, 0}));
}

TEST(GenotypeStatistics, ExactlyNSnpsLinesAreAccepted) {
  StatisticsRun run("1 0 1\n2 0 1\n", 2, 2);
  EXPECT_FALSE(run.result.stopped);
  EXPECT_EQ(values_of(run.state.stat_loci), (std::vector<std::int32_t>{1, 2}));
}

TEST(GenotypeStatistics, ColumnCountOtherThanThreeOrFiveStops) {
  const std::string tail = " columns,\n  but should contain 3 (for genotypes) or 5 (for alleles) columns.\n";
  const std::pair<std::string, const char*> cases[] = {
      {"1\t0.5\t0.25\t1\t2\n", "           1"},  // a tab is part of a word
      {"1 0.5 0.25 1\n", "           4"},
      {"1  0.5 0.25 1 2 extra\n", "           6"},
      {"\n1 0.5 0.25\n", "           0"},
      // The fifth word starts in column 101: not counted.
      {"1 0.5 0.25 1" + std::string(88, ' ') + "2\n", "           4"},
  };
  for (const auto& [content, count] : cases) {
    SCOPED_TRACE(content);
    StatisticsRun run(content.c_str(), 4, 4);
    EXPECT_TRUE(run.result.stopped);
    EXPECT_EQ(run.result.out, std::string(" The first line of genotype_statistics.txt contains ") + count + tail);
  }
}

TEST(GenotypeStatistics, MoreLinesThanLociStopAfterCountingTheRest) {
  // Two loci, three data lines, then two more lines of any content: count 5.
  StatisticsRun run("1 0 1\n2 0 1\n1 0 1\nnot data\n\n", 2, 1, false);
  EXPECT_TRUE(run.result.stopped);
  EXPECT_EQ(run.result.out,
            "  The file genotype_statistics.txt contains            5 SNPs\n"
            "    while only            1 are expected!\n"
            "  Program is stopped.\n");
}

TEST(GenotypeStatistics, LocusOutsideTheLociStops) {
  const std::pair<const char*, const char*> cases[] = {
      {"1 0 1\n5 0 1\n", " Line           2 of genotype_statistics.txt names the locus           5,\n"},
      {"0 0 1\n", " Line           1 of genotype_statistics.txt names the locus           0,\n"},
      {"1 0 1\n\n-3 0 1\n", " Line           3 of genotype_statistics.txt names the locus          -3,\n"},
  };
  for (const auto& [content, first_line] : cases) {
    SCOPED_TRACE(content);
    StatisticsRun run(content, 4, 4, false);
    EXPECT_TRUE(run.result.stopped);
    EXPECT_EQ(run.result.out, std::string(first_line) +
                                  " but the loci are numbered from 1 to           4 (ZPZZP-1_first_10_lines.txt).\n"
                                  " Program is stopped!\n");
  }
}

TEST(GenotypeStatistics, MatrixRowsNeedTheirLociInAscendingOrder) {
  // Fewer matrix rows than loci: lines 1 to n_matrix_snps name the rows' loci.
  StatisticsRun ok("2 0 1\n5 0 1\n1 0 1\n", 6, 2);
  EXPECT_FALSE(ok.result.stopped);
  EXPECT_EQ(values_of(ok.state.stat_loci), (std::vector<std::int32_t>{2, 5, 1, 0, 0, 0}));

  StatisticsRun descending("2 0 1\n5 0 1\n5 0 1\n", 6, 3);
  EXPECT_TRUE(descending.result.stopped);
  EXPECT_EQ(descending.result.out,
            " Line           3 of genotype_statistics.txt names the locus           5 after the locus           5,\n"
            " but the lines of the matrix rows must name their loci in ascending order.\n"
            " Program is stopped!\n");

  StatisticsRun too_few("2 0 1\n5 0 1\nlocus mean sd\n", 6, 3);
  EXPECT_TRUE(too_few.result.stopped);
  EXPECT_EQ(too_few.result.out,
            " The data of genotype_statistics.txt end after line           2 with           2 loci,\n"
            " but its first           3 lines must name the loci of the matrix rows.\n"
            " Program is stopped!\n");

  // The stored-effects branch has no matrix rows to place.
  StatisticsRun stored("5 0 1\n2 0 1\n", 6, 3, false);
  EXPECT_FALSE(stored.result.stopped);
}

TEST(GenotypeStatistics, MoreMatrixRowsThanLociStopInTheComputingBranch) {
  StatisticsRun run("1 0 1\n", 4, 5);
  EXPECT_TRUE(run.result.stopped);
  EXPECT_EQ(run.result.out,
            " ZPZZP-1_first_10_lines.txt gives the matrix           5 SNPs,\n"
            " more than the           4 SNPs of the whole genotype set.\n"
            " Program is stopped!\n");

  StatisticsRun stored("1 0 1\n", 4, 5, false);
  EXPECT_FALSE(stored.result.stopped);
}

TEST(GenotypeStatistics, MissingOrEmptyFileIsAnIoErrorOnUnit54) {
  StatisticsRun missing(nullptr, 4, 4);
  EXPECT_EQ(missing.result.error, IoErrorCode::file_not_found);
  StatisticsRun empty("", 4, 4);
  EXPECT_EQ(empty.result.error, IoErrorCode::end_of_file);
  EXPECT_NE(empty.result.error_text.find("unit 54, file " + (empty.dir / "genotype_statistics.txt").string()),
            std::string::npos)
      << empty.result.error_text;
}

}  // namespace
}  // namespace mbs
