#pragma once
// "Animal_ID_in_ZPZZP-1.txt": the matrix animals' IDs in column order.
#include <cstdint>

#include "core/arrays.h"

namespace mbs {

struct AnimalIdList {
  Array1<std::int32_t> ids;     // n_matrix_animals: the IDs of the matrix columns, in column order
  std::int64_t ids_listed = 0;  // IDs the file lists, up to its first line that holds none
};

AnimalIdList read_animal_ids(std::int32_t n_matrix_animals);

}  // namespace mbs
