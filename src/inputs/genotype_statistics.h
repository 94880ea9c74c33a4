#pragma once
// "genotype_statistics.txt": per-locus mean, SD and allele codes, the coding, and the
// locus of each matrix row.
#include "core/run_state.h"

namespace mbs {

// compute_effects: the matrix rows are back-solved, so the first lines must name their loci.
LocusTable read_genotype_statistics(const MatrixDimensions& dimensions, bool compute_effects);

}  // namespace mbs
