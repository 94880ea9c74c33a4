#pragma once
// The DGV file: each matrix animal's DGVs placed in its matrix row, then centred.
#include <cstdint>

#include "core/run_state.h"

namespace mbs {

// Lowers first_trait_column and last_trait_column by one in place.
void read_dgv_file(RunState& state, std::int32_t& n_animals, std::int32_t& first_trait_column,
                   std::int32_t& last_trait_column, std::int32_t& n_traits);

}  // namespace mbs
