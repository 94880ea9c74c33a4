#pragma once
// SNP weights for the next round of a weighted evaluation: per locus and trait a weight
// from the back-solved effect u and the allele frequency p = mean genotype code / 2.
//   u2pq         w = u^2 x 2p(1 - p)
//   u2           w = u^2
//   nonlinear_a  w = C^(|u| / sd(u) - 2), sd(u) the SD of the trait's effects over all
//                loci (divisor n)
// Each trait's weights are then scaled so that the sum over all loci of w x 2p(1 - p)
// equals the sum of 2p(1 - p): the next round's genetic variance keeps its scale. A trait
// whose weighted sum is 0 (no effect on any polymorphic locus) gets weight 1 everywhere,
// which is the unweighted round.
#include <cstdint>

#include "core/arrays.h"
#include "core/run_options.h"

namespace mbs {

// effects: n_snps x n_traits; mean: n_snps, each from 0 to 2; method: not none; c: more
// than 0. Returns n_snps x n_traits weights, column-major.
Array2<double> snp_weights(const Array2<double>& effects, const Array1<double>& mean, WeightMethod method, double c);

// The first locus (0-based) whose mean genotype code is not from 0 to 2, so that it gives
// no allele frequency; -1 when every locus does.
std::int64_t first_mean_outside_codes(const Array1<double>& mean);

}  // namespace mbs
