#pragma once
// "SNP-variance.txt" and "SNP-windows.txt": the variance each locus, and each window of
// adjacent loci, explains per trait (compute/snp_variance.h).
#include <string>

#include "compute/snp_variance.h"

namespace mbs {

// A heading line (starting with '#', so that R's read.table skips it), then one line per
// locus: the locus number (I10), then per trait its variance and percent (G15.8E3 each,
// after a blank, so that a tiny variance keeps its digits).
void write_snp_variance_file(const LocusVariance& loci);

// The windows' shape in words, for headings: "windows of 20 adjacent loci, one per start
// locus, cut where a chromosome ends".
std::string window_description(const VarianceWindows& windows);

// A heading line, then one line per window: its first and last locus (I10 each), then per
// trait the summed variance and its percent (G15.8E3 each, after a blank).
void write_snp_windows_file(const VarianceWindows& windows);

}  // namespace mbs
