#pragma once
// Per trait, a directory named by the trait number with the single-SNP tool's three files.
#include "core/run_state.h"

namespace mbs {

void write_single_snp_files(const SnpEffects& effects, const LocusTable& loci);

}  // namespace mbs
