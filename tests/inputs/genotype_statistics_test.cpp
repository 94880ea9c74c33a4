/*
 * Runs read_genotype_statistics on small files and compares what results: the filled locus table,
 * the console text of a stop, or an I/O error. Each case goes through StatisticsRun, which writes
 * the file, reads it under run_phase and keeps directory, table and outcome for the checks. The
 * table has a meaning only if the run completed, so the outcome is compared before it. Whether a
 * content is accepted depends on compute_effects and the two SNP counts as well as on the text,
 * because matrix rows put their own demands on the first lines.
 */
#include "inputs/genotype_statistics.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/run_state.h"
#include "support/arrays_of.h"
#include "support/phase_run.h"

namespace mbs {
namespace {

using testing::PhaseEnd;
using testing::PhaseRun;
using testing::run_phase;
using testing::values_of;
using testing::WorkingScratchDir;

// One read of "genotype_statistics.txt" (absent when content is null) in a fresh directory.
struct StatisticsRun {
  // Declared first, so the directory exists before the read and outlives the other members; tests
  // still ask it for paths afterwards.
  WorkingScratchDir dir;
  // Assigned only when the read returns: after a stop or an I/O error it is still the default
  // table.
  LocusTable loci;
  PhaseRun run;

  // All the work is done in the constructor, so a test builds one object per case and then only
  // looks at its members.
  StatisticsRun(const std::optional<std::string>& content, std::int32_t n_snps, std::int32_t n_matrix_snps,
                bool compute_effects) {
    // The reader is given no path, so the file must be in place before run_phase starts. An empty
    // string still creates a file, of zero bytes; only a null content leaves it out.
    if (content) dir.write("genotype_statistics.txt", *content);
    MatrixDimensions dimensions;
    dimensions.n_snps = n_snps;
    dimensions.n_matrix_snps = n_matrix_snps;
    // The same in each case: the outcomes here are told apart by the SNP counts, the flag and the
    // text.
    dimensions.n_matrix_animals = 1;
    run = run_phase([&] { loci = read_genotype_statistics(dimensions, compute_effects); });
  }
};

// Two kinds of order meet in the expected arrays: mean, sd and the allele codes are indexed by
// locus number less one, stat_loci by the order of the statistics lines. Each array has n_snps
// elements.
struct AcceptedCase {
  const char* title;
  std::string content;
  std::int32_t n_snps, n_matrix_snps;
  bool compute_effects;
  bool allele_coding;
  // Compared exactly, which works because the values in use, such as 0.25 and 0.75, have exact
  // binary forms.
  std::vector<double> mean, sd;
  // stat_loci is filled up with 0 behind the last statistics line, and 0 is no locus number.
  std::vector<std::int32_t> stat_loci, min_allele_code, max_allele_code;
};

TEST(GenotypeStatistics, AcceptedFilesFillTheLocusTable) {
  // The text up to the fourth word takes 12 columns and the blanks 87, so the 2 stands in column
  // 100 and the 9 in column 102. Five words are counted, which selects allele coding.
  const std::string column100 = "1 0.5 0.25 1" + std::string(87, ' ') + "2 9\n";  // fifth word in column 100
  const AcceptedCase cases[] = {
      {"three columns: genotype coding with codes 0 and 1", "3 1.5 0.75\n1 0.5 0.25\n", 4, 4, false, false,
       {0.5, 0.0, 1.5, 0.0}, {0.25, 1.0, 0.75, 1.0}, {3, 1, 0, 0}, {0, 0, 0, 0}, {1, 1, 1, 1}},
      // Line 3 names locus 2 again: the later line wins, and both lines take an element of
      // stat_loci. Values may be separated by tabs and commas after line 1.
      {"five columns: allele coding, unnamed loci get codes 0 and 0",
       "2 1.0 0.5 1 3\n4\t1.5\t0.25\t2\t4\n2,0.75,0.5,1,2\n", 4, 4, false, true, {0.0, 0.75, 0.0, 1.5},
       {1.0, 0.5, 1.0, 0.25}, {2, 4, 2, 0}, {0, 1, 0, 2}, {0, 2, 0, 4}},
      {"lines without statistics after the last locus are ignored", "1 0.5 0.25\n\nend of file\n2 x\n", 3, 1, true,
       false, {0.5, 0.0, 0.0}, {0.25, 1.0, 1.0}, {1, 0, 0}, {0, 0, 0}, {1, 1, 1}},
      // A tab separates the words of line 1 as a blank does, and those of the lines after it.
      {"tabs between the columns", "1\t0.5\t0.25\t1\t2\n2\t1.5 \t0.5\t 1\t3\n", 2, 2, true, true, {0.5, 1.5},
       {0.25, 0.5}, {1, 2}, {1, 1}, {2, 3}},
      {"a tab and blanks between three columns", "1 \t0.5\t\t0.25\n2\t1\t0.5\n", 2, 2, true, false, {0.5, 1},
       {0.25, 0.5}, {1, 2}, {0, 0}, {1, 1}},
      // Every locus but the last two: no sign of a count one too many.
      {"the last two loci unnamed", "1 0 1\n2 0 1\n", 4, 2, true, false, {0, 0, 0, 0}, {1, 1, 1, 1}, {1, 2, 0, 0},
       {0, 0, 0, 0}, {1, 1, 1, 1}},
      {"a locus other than the last unnamed", "1 0 1\n3 0 1\n", 3, 1, true, false, {0, 0, 0}, {1, 1, 1}, {1, 3, 0},
       {0, 0, 0}, {1, 1, 1}},
      {"words from column 101 on are not counted", column100, 3, 3, false, true, {0.5, 0.0, 0.0}, {0.25, 1.0, 1.0},
       {1, 0, 0}, {1, 0, 0}, {2, 0, 0}},
      {"exactly n_snps lines", "1 0 1\n2 0 1\n", 2, 2, true, false, {0, 0}, {1, 1}, {1, 2}, {0, 0}, {1, 1}},
      // A matrix of every locus needs every locus named, in any order; a zero SD (a fixed
      // locus) is a valid SD.
      {"every locus of the matrix named, in any order", "2 1.5 0\n1 0.5 0.25\n", 2, 2, true, false, {0.5, 1.5},
       {0.25, 0.0}, {2, 1}, {0, 0}, {1, 1}},
      // Loci outside the matrix have no effect to scale: they keep mean 0 and SD 1.
      {"loci outside the matrix need no line", "1 0.5 0.25\n2 1 0.5\n", 4, 2, true, false, {0.5, 1, 0, 0},
       {0.25, 0.5, 1, 1}, {1, 2, 0, 0}, {0, 0, 0, 0}, {1, 1, 1, 1}},
      // Fewer matrix rows than loci: lines 1 to n_matrix_snps name the rows' loci, ascending.
      {"matrix rows name their loci in ascending order", "2 0 1\n5 0 1\n1 0 1\n", 6, 2, true, false,
       {0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1}, {2, 5, 1, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1}},
      // The stored-effects branch has no matrix rows to place, so neither order nor count
      // of the first lines matters there.
      {"stored effects: any order", "5 0 1\n2 0 1\n", 6, 3, false, false, {0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1},
       {5, 2, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1}},
      {"stored effects: more matrix rows than loci", "1 0 1\n", 4, 5, false, false, {0, 0, 0, 0}, {1, 1, 1, 1},
       {1, 0, 0, 0}, {0, 0, 0, 0}, {1, 1, 1, 1}},
  };
  for (const AcceptedCase& c : cases) {
    SCOPED_TRACE(c.title);
    StatisticsRun s(c.content, c.n_snps, c.n_matrix_snps, c.compute_effects);
    // An assertion, not an expectation: after a stop the arrays were not filled, and comparing
    // them would only hide the real message, which s.run prints.
    ASSERT_EQ(s.run.end, PhaseEnd::completed) << s.run;
    // An accepted file is read without a word on the console, even if it names a locus twice or
    // has lines that are ignored.
    EXPECT_EQ(s.run.out, "");
    EXPECT_EQ(s.loci.allele_coding, c.allele_coding);
    // The vectors are compared whole, so an array of the wrong length fails as well as a wrong
    // value.
    EXPECT_EQ(values_of(s.loci.mean), c.mean);
    EXPECT_EQ(values_of(s.loci.sd), c.sd);
    EXPECT_EQ(values_of(s.loci.stat_loci), c.stat_loci);
    EXPECT_EQ(values_of(s.loci.min_allele_code), c.min_allele_code);
    EXPECT_EQ(values_of(s.loci.max_allele_code), c.max_allele_code);
  }
}

// Like AcceptedCase for the input, but the expected result is text alone, since a stopped read
// leaves no table to compare.
struct StopCase {
  const char* title;
  std::string content;
  std::int32_t n_snps, n_matrix_snps;
  bool compute_effects;
  std::string out;  // the whole console text: the stop's lines
};

TEST(GenotypeStatistics, FaultyFilesStopTheRun) {
  const std::string columns_tail = " columns,\n  but should contain 3 (for genotypes) or 5 (for alleles) columns.\n";
  // Holds the number 4 as text, so it fits only cases with n_snps 4. Numbers are right-aligned in
  // a field of fixed width, so the blanks matter: -3 has one blank fewer before it than 5.
  const std::string loci_tail =
      " but the loci are numbered from 1 to           4 (ZPZZP-1_first_10_lines.txt).\n Program is stopped!\n";
  // For three-column files only: with allele coding the message also asks for two allele codes, so
  // that case writes its text out in full.
  const std::string no_statistics =
      " of genotype_statistics.txt does not hold a locus number, a mean and an SD,\n";
  const StopCase cases[] = {
      {"a heading line", "locus mean sd\n1 0.5 0.25\n", 2, 2, true,
       " Line           1" + no_statistics +
           " and no statistics line comes before it: the file has no heading line.\n Program is stopped!\n"},
      {"a value that does not convert, with statistics after it", "1 0.5 0.25\n2 1.0 oops\n3 1.0 0.5\n", 4, 4, true,
       " Line           2" + no_statistics +
           " but statistics lines follow it: no other line may stand between the loci.\n Program is stopped!\n"},
      {"a line of too few values, with statistics after it", "1 0.5 0.25\n2 1.0\n3 1.0 0.5\n", 4, 4, true,
       " Line           2" + no_statistics +
           " but statistics lines follow it: no other line may stand between the loci.\n Program is stopped!\n"},
      {"allele coding: a line of four values", "1 0.5 0.25 1 2\n2 1.0 0.5 1\n3 1.0 0.5 1 2\n", 4, 4, true,
       " Line           2 of genotype_statistics.txt does not hold a locus number, a mean, an SD and two allele "
       "codes,\n but statistics lines follow it: no other line may stand between the loci.\n Program is stopped!\n"},
      {"a comma is part of a word on line 1", "1,0.5,0.25,1,2\n", 4, 4, true,
       " The first line of genotype_statistics.txt contains            1" + columns_tail},
      {"four columns separated by tabs", "1\t0.5\t0.25\t1\n", 4, 4, true,
       " The first line of genotype_statistics.txt contains            4" + columns_tail},
      {"four columns", "1 0.5 0.25 1\n", 4, 4, true,
       " The first line of genotype_statistics.txt contains            4" + columns_tail},
      {"six columns", "1  0.5 0.25 1 2 extra\n", 4, 4, true,
       " The first line of genotype_statistics.txt contains            6" + columns_tail},
      {"a blank first line", "\n1 0.5 0.25\n", 4, 4, true,
       " The first line of genotype_statistics.txt contains            0" + columns_tail},
      {"the fifth word starts in column 101", "1 0.5 0.25 1" + std::string(88, ' ') + "2\n", 4, 4, true,
       " The first line of genotype_statistics.txt contains            4" + columns_tail},
      // Two loci, three data lines, then two more lines of any content: count 5.
      {"more lines than loci, the rest counted", "1 0 1\n2 0 1\n1 0 1\nnot data\n\n", 2, 1, false,
       "  The file genotype_statistics.txt contains            5 SNPs\n"
       "    while only            1 are expected!\n"
       "  Program is stopped.\n"},
      {"locus above the loci", "1 0 1\n5 0 1\n", 4, 4, false,
       " Line           2 of genotype_statistics.txt names the locus           5,\n" + loci_tail},
      {"locus 0", "0 0 1\n", 4, 4, false,
       " Line           1 of genotype_statistics.txt names the locus           0,\n" + loci_tail},
      {"negative locus after a blank line", "1 0 1\n\n-3 0 1\n", 4, 4, false,
       " Line           3 of genotype_statistics.txt names the locus          -3,\n" + loci_tail},
      {"matrix rows out of order", "2 0 1\n5 0 1\n5 0 1\n", 6, 3, true,
       " Line           3 of genotype_statistics.txt names the locus           5 after the locus           5,\n"
       " but the lines of the matrix rows must name their loci in ascending order.\n"
       " Program is stopped!\n"},
      {"data end before the matrix rows are named", "2 0 1\n5 0 1\nlocus mean sd\n", 6, 3, true,
       " The data of genotype_statistics.txt end after line           2 with           2 loci,\n"
       " but its first           3 lines must name the loci of the matrix rows.\n"
       " Program is stopped!\n"},
      {"a negative SD", "1 0.5 0.25\n2 1.0 -0.125\n", 2, 2, false,
       " Line           2 of genotype_statistics.txt holds \"-0.125\" in column           3,\n"
       " but a standard deviation cannot be negative.\n Program is stopped!\n"},
      {"a mean that is not a number", "1 NaN 0.25\n", 2, 2, false,
       " Line           1 of genotype_statistics.txt holds \"NaN\" in column           2,\n"
       " but a locus mean must be a finite number.\n Program is stopped!\n"},
      {"an infinite SD, allele coding", "1 0.5 inf 1 2\n", 2, 2, false,
       " Line           1 of genotype_statistics.txt holds \"inf\" in column           3,\n"
       " but a locus SD must be a finite number.\n Program is stopped!\n"},
      {"a matrix locus that no line names", "1 0.5 0.25\n3 1.0 0.5\n", 3, 3, true,
       " No line of genotype_statistics.txt names the locus           2,\n"
       " but the matrix covers all           3 loci (ZPZZP-1_first_10_lines.txt): each needs its mean and SD.\n"
       " Program is stopped!\n"},
      // The count one more than the loci of the file: the genotype file would be blamed.
      {"every locus named but the last, with fewer matrix rows", "1 0 1\n2 0 1\n\n3 0 1\n", 4, 3, true,
       " No line of genotype_statistics.txt names the locus           4, the last of the           4 SNPs that "
       "ZPZZP-1_first_10_lines.txt gives,\n"
       " though its lines up to line           4 name every other locus. Does the SNP count of "
       "ZPZZP-1_first_10_lines.txt name one locus too many, or is a line missing from genotype_statistics.txt?\n"
       " Program is stopped!\n"},
      {"every locus named but the last, in any order, stored effects", "2 0 1\n1 0 1\n2 0 1\n", 3, 3, false,
       " No line of genotype_statistics.txt names the locus           3, the last of the           3 SNPs that "
       "ZPZZP-1_first_10_lines.txt gives,\n"
       " though its lines up to line           3 name every other locus. Does the SNP count of "
       "ZPZZP-1_first_10_lines.txt name one locus too many, or is a line missing from genotype_statistics.txt?\n"
       " Program is stopped!\n"},
      {"more matrix rows than loci", "1 0 1\n", 4, 5, true,
       " ZPZZP-1_first_10_lines.txt gives the matrix           5 SNPs,\n"
       " more than the           4 SNPs of the whole genotype set.\n"
       " Program is stopped!\n"},
  };
  // A missing last locus has a message of its own, tested for both values of the flag. It needs
  // every other locus named: with 4 SNPs, lines for 1, 2 and 3 stop the run, while lines for 1 and
  // 2 alone are accepted above when the matrix has 2 rows.
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.title);
    StatisticsRun s(c.content, c.n_snps, c.n_matrix_snps, c.compute_effects);
    // Only an expectation, so that the console text is still compared and the later cases still
    // run; the text often tells why the end was a different one.
    EXPECT_EQ(s.run.end, PhaseEnd::stopped) << s.run;
    // Compared to the last blank and line break, so any change of wording or number width in the
    // reader must be made here too.
    EXPECT_EQ(s.run.out, c.out);
  }
}

TEST(GenotypeStatistics, MissingOrEmptyFileIsAnIoErrorOnUnit54) {
  // A null content means no file at all, an empty string a file without a first line; the two must
  // give different error codes.
  const std::pair<std::optional<std::string>, IoErrorCode> cases[] = {
      {std::nullopt, IoErrorCode::file_not_found},
      {"", IoErrorCode::end_of_file},
  };
  for (const auto& [content, code] : cases) {
    // The cases have no title, so the number of the error code tells them apart in a failure.
    SCOPED_TRACE(static_cast<int>(code));
    StatisticsRun s(content, 4, 4, true);
    // Must hold before the message is looked at: another end would leave no I/O error text to
    // compare.
    ASSERT_EQ(s.run.end, PhaseEnd::io_error) << s.run;
    // The expected text is built by io_error_text from the code, unit 54 and the full path, so
    // this checks those three parts and not the wording.
    EXPECT_EQ(s.run.message, io_error_text(code, 54, s.dir.full_path("genotype_statistics.txt")));
    // The failed read must leave the directory as it was: a missing file is not created, and an
    // empty one is not removed.
    EXPECT_EQ(s.dir.exists("genotype_statistics.txt"), content.has_value());
  }
}

}  // namespace
}  // namespace mbs
