/*
 * Checks the heading of SNP-weights.txt for three weighting methods, then a whole file as it
 * stands after publish_outputs. The heading spells out the formula in use, so the file itself
 * tells how its weights were made.
 */
#include "outputs/snp_weights_file.h"

#include <gtest/gtest.h>

#include <string>

#include "core/pending_outputs.h"
#include "support/arrays_of.h"
#include "support/phase_run.h"

namespace mbs {
namespace {

using testing::rows_of;
using testing::WorkingScratchDir;

TEST(SnpWeightsHeading, NamesTheMethodItsFormulaAndTheScaling) {
  // This ending is common to the three methods; only the name and formula before it differ.
  const std::string scaling =
      ", u the SNP effect and p = mean / 2 from genotype_statistics.txt; scaled per trait so that the sum over all "
      "loci of w x 2p(1-p) equals the sum of 2p(1-p) (weight 1 everywhere when no locus has both)";
  const std::string start = "# locus, then per trait its SNP weight for the next round: ";
  EXPECT_EQ(snp_weights_heading(WeightMethod::u2pq, 1.125), start + "u2pq, w = u^2 x 2p(1-p)" + scaling);
  EXPECT_EQ(snp_weights_heading(WeightMethod::u2, 1.125), start + "u2, w = u^2" + scaling);
  // All three calls pass the constant, but only this method prints it as C.
  EXPECT_EQ(snp_weights_heading(WeightMethod::nonlinear_a, 1.125),
            start + "nonlinearA, w = C^(|u|/sd(u) - 2) with C = 1.125 and sd(u) the SD of the trait's effects over all loci" +
                scaling);
  EXPECT_NE(snp_weights_heading(WeightMethod::nonlinear_a, 1.25).find("with C = 1.25 and"), std::string::npos);
}

TEST(WriteSnpWeightsFile, HeadingThenLocusAndOneWeightPerTrait) {
  WorkingScratchDir scratch;
  // Each number shows eight significant digits: 2.0 gets seven decimals and 0.5 eight, while 1e-9
  // switches to exponent form.
  write_snp_weights_file(rows_of<double>(2, 2, {2.0, 0.0, 1e-9, 0.5}), WeightMethod::u2, 1.125);
  publish_outputs();
  EXPECT_EQ(scratch.read("SNP-weights.txt"), snp_weights_heading(WeightMethod::u2, 1.125) + "\n" +
                                                 "         1  2.0000000       0.0000000     \n"
                                                 "         2 0.10000000E-008 0.50000000     \n");
}

}  // namespace
}  // namespace mbs
