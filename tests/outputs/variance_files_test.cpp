/*
 * Compares the locus variance file and the window file, byte for byte, with figures that can be
 * worked out by hand. Most cases start from the same three loci, whose variances are computed,
 * summed over windows where needed, and handed to the writer. The scratch directory has to exist
 * before the writer runs, and the outputs are published before the file is read back. A change to
 * the shared loci therefore changes the expected lines of several tests at once.
 */
#include "outputs/variance_files.h"

#include <gtest/gtest.h>

#include <string>

#include "core/pending_outputs.h"
#include "support/arrays_of.h"
#include "support/phase_run.h"

namespace mbs {
namespace {

using testing::WorkingScratchDir;
using testing::rows_of;
using testing::vector_of;

const std::string kVarianceHeading =
    "# locus, then per trait: the variance of the locus's contribution to the breeding value, SD^2 x effect^2, "
    "and its percent of the trait's sum over all loci (covariance between loci ignored)\n";

// Three loci, two traits: SD 1, 0.5, 0 and effects chosen so that the figures are exact;
// a tiny variance keeps its digits in the exponent form of the G field.
LocusVariance three_loci() {
  // A row per locus, a column per trait. Trait 1 gets 1 x 9 = 9, 0.25 x 4 = 1 and 0 x 49 = 0, a
  // sum of 10; trait 2 gets 1e-8, 0 and 0. The last locus has effects but SD 0, so it must add
  // nothing.
  return locus_variance(rows_of<double>(3, 2, {3.0, 1e-4,
                                               2.0, 0.0,
                                               7.0, 1.0}),
                        vector_of<double>({1.0, 0.5, 0.0}));
}

// Numbers carry eight digits, and the decimal point moves with the size: 9.0000000, 90.000000,
// 100.00000. The five blanks after a plain number take the place of an exponent such as E-007, and
// the comparison includes those at the end of a line.
TEST(WriteSnpVarianceFile, HeadingThenLocusVarianceAndPercentPerTrait) {
  WorkingScratchDir scratch;
  write_snp_variance_file(three_loci());
  publish_outputs();
  // Trait 1: 9 and 1 of 10. Trait 2: 1e-8 of 1e-8, then 0 and 0 (SD 0).
  EXPECT_EQ(scratch.read("SNP-variance.txt"),
            kVarianceHeading +
                "         1  9.0000000       90.000000      0.10000000E-007  100.00000     \n"
                "         2  1.0000000       10.000000       0.0000000       0.0000000     \n"
                "         3  0.0000000       0.0000000       0.0000000       0.0000000     \n");
}

// The percents stay relative to the sum over all loci, even with chromosomes: locus 1 alone has 9
// of 10, so 90 and not 100. Without a map its window also takes locus 2 and reaches 10 of 10.
TEST(WriteSnpWindowsFile, HeadingNamesTheWidthAndWhereWindowsAreCut) {
  struct Case {
    const char* title;
    // Zero-based index of each chromosome's first locus; empty means no map, which also changes
    // the end of the heading.
    std::vector<std::int64_t> starts;
    std::string expected;
  } cases[] = {
      {"no map", {},
       "# first locus, last locus, then per trait: the variance summed over the window's loci and its percent of "
       "the trait's sum over all loci (covariance between loci ignored); windows of 2 adjacent loci, one per start "
       "locus, cut where the loci end\n"
       "         1         2  10.000000       100.00000      0.10000000E-007  100.00000     \n"
       "         2         3  1.0000000       10.000000       0.0000000       0.0000000     \n"
       "         3         3  0.0000000       0.0000000       0.0000000       0.0000000     \n"},
      {"two chromosomes: locus 1, loci 2 and 3", {0, 1},
       "# first locus, last locus, then per trait: the variance summed over the window's loci and its percent of "
       "the trait's sum over all loci (covariance between loci ignored); windows of 2 adjacent loci, one per start "
       "locus, cut where a chromosome ends\n"
       "         1         1  9.0000000       90.000000      0.10000000E-007  100.00000     \n"
       "         2         3  1.0000000       10.000000       0.0000000       0.0000000     \n"
       "         3         3  0.0000000       0.0000000       0.0000000       0.0000000     \n"},
  };
  for (const Case& c : cases) {
    // A new directory for each case, as all cases write the same file name.
    WorkingScratchDir scratch;
    write_snp_windows_file(moving_windows(three_loci(), 2, c.starts));
    publish_outputs();
    EXPECT_EQ(scratch.read("SNP-windows.txt"), c.expected) << c.title;
  }
}

// With no trait columns a line ends right after the locus number, without trailing blanks, and the
// heading is unchanged.
TEST(WriteSnpVarianceFile, NoTraitsGivesLocusNumbersOnly) {
  WorkingScratchDir scratch;
  write_snp_variance_file(locus_variance(Array2<double>(2, 0), vector_of<double>({1.0, 1.0})));
  publish_outputs();
  EXPECT_EQ(scratch.read("SNP-variance.txt"), kVarianceHeading + "         1\n         2\n");
}

// Windows of other shapes: the heading says which, and each line's first locus is the
// window's own (adjacent windows do not start at every locus).
TEST(WriteSnpWindowsFile, OtherShapesNameThemselvesAndTheirFirstLocus) {
  // One chromosome with gaps of 4900 and 100 bp, so a width of 1000 bp parts locus 1 from locus 2
  // but keeps loci 2 and 3 together.
  const std::vector<MapLocus> map = {{"1", "a", 0.0, 100}, {"1", "b", 0.0, 5000}, {"1", "c", 0.0, 5100}};
  const std::string columns =
      "# first locus, last locus, then per trait: the variance summed over the window's loci and its percent of "
      "the trait's sum over all loci (covariance between loci ignored); ";
  struct Case {
    const char* title;
    // In the base-pair cases the width of 1000 decides and not the 20 before it, which would put
    // all three loci in one window. With the last member true, locus 3 gets no line of its own
    // once the window from locus 2 holds it.
    WindowShape shape;
    std::string expected;
  } cases[] = {
      {"adjacent windows of 2 loci", {2, 0, true},
       columns + "adjacent windows of 2 loci, each locus in one, cut where a chromosome ends\n"
                 "         1         2  10.000000       100.00000      0.10000000E-007  100.00000     \n"
                 "         3         3  0.0000000       0.0000000       0.0000000       0.0000000     \n"},
      {"1 kb from every locus", {20, 1000, false},
       columns + "windows of the loci within 1000 bp of the first, one per start locus, within a chromosome\n"
                 "         1         1  9.0000000       90.000000      0.10000000E-007  100.00000     \n"
                 "         2         3  1.0000000       10.000000       0.0000000       0.0000000     \n"
                 "         3         3  0.0000000       0.0000000       0.0000000       0.0000000     \n"},
      {"adjacent windows of 1 kb", {20, 1000, true},
       columns + "adjacent windows of 1000 bp from each chromosome's first locus, each locus in one\n"
                 "         1         1  9.0000000       90.000000      0.10000000E-007  100.00000     \n"
                 "         2         3  1.0000000       10.000000       0.0000000       0.0000000     \n"},
  };
  for (const Case& c : cases) {
    WorkingScratchDir scratch;
    write_snp_windows_file(variance_windows(three_loci(), c.shape, map));
    publish_outputs();
    EXPECT_EQ(scratch.read("SNP-windows.txt"), c.expected) << c.title;
  }
}

}  // namespace
}  // namespace mbs
