#pragma once
// "Animal_ID_in_ZPZZP-1.txt": the matrix animals' IDs in column order.
#include "core/run_state.h"

namespace mbs {

void read_animal_ids(RunState& state);

}  // namespace mbs
