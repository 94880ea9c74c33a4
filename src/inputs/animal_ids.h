#pragma once
// "Animal_ID_in_ZPZZP-1.txt": the matrix animals' IDs in column order.
#include <cstdint>

#include "core/arrays.h"
#include "core/run_state.h"

namespace mbs {

struct AnimalIdList {
  Array1<std::int32_t> ids;     // n_matrix_animals: the IDs of the matrix columns, in column order
  std::int64_t ids_listed = 0;  // IDs the file lists, up to its first line that holds none
};

// The IDs of the dimensions' n_matrix_animals; a list that ends before them stops the run,
// naming the dimension file's counts.
AnimalIdList read_animal_ids(const MatrixDimensions& dimensions);

}  // namespace mbs
