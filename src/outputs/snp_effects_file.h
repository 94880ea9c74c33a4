#pragma once
// "SNP-effects.txt": the intercepts, then one line per locus.
#include "core/run_state.h"

namespace mbs {

void write_snp_effects_file(const SnpEffects& effects);

}  // namespace mbs
