#pragma once
// "SNP-effects.txt" (and, when asked, the single-SNP files).
#include "core/run_state.h"

namespace mbs {

void write_snp_effects_file(RunState& state);

}  // namespace mbs
