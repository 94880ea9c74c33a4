#pragma once
// "SNP-weights.txt" (--weights): per locus, one weight per trait for the next round of a
// weighted evaluation (compute/snp_weights.h).
#include <string>

#include "core/arrays.h"
#include "core/run_options.h"

namespace mbs {

// The heading line: the method, its formula and the scaling, starting with '#'.
std::string snp_weights_heading(WeightMethod method, double c);

// The heading, then one line per locus in locus order: the locus number (I10), then per
// trait its weight (G15.8E3 after a blank), as in SNP-variance.txt.
void write_snp_weights_file(const Array2<double>& weights, WeightMethod method, double c);

}  // namespace mbs
