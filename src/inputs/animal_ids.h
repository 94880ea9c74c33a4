#pragma once
// "Animal_ID_in_ZPZZP-1.txt": the matrix animals' IDs in column order.
#include <cstdint>

#include "core/arrays.h"

namespace mbs {

Array1<std::int32_t> read_animal_ids(std::int32_t n_matrix_animals);

}  // namespace mbs
