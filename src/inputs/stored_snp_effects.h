#pragma once
// A SNP-effects file written by an earlier run: the intercepts and the effects.
#include <cstdint>
#include <string_view>

#include "core/run_state.h"

namespace mbs {

// file_name: the 60-character name of the parameter file's line 7, printed as it stands.
SnpEffects read_stored_snp_effects(std::string_view file_name, std::int32_t n_snps, std::int32_t n_traits);

}  // namespace mbs
