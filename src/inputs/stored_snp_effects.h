#pragma once
// A SNP-effects file written by an earlier run: the intercepts and the effects.
#include <cstdint>
#include <string_view>

#include "core/run_state.h"

namespace mbs {

// name: the file named on line 7 of the parameter file, printed in its name field.
SnpEffects read_stored_snp_effects(std::string_view name, std::int32_t n_snps, std::int32_t n_traits);

}  // namespace mbs
