#pragma once
// The DGV file: each matrix animal's DGVs placed in its matrix row, then centred.
#include <cstdint>

#include "core/run_state.h"
#include "textio/console_lines.h"
#include "textio/output_unit.h"

namespace mbs {

// The matrix animals (their IDs in column order) with their DGVs; DGV lines of other
// animals are noted in the log, and the count of animal lines is said.
MatrixAnimals read_dgv_file(const RunParameters& parameters, Array1<std::int32_t> animal_ids, OutputUnit& log,
                            ConsoleLines& said);

}  // namespace mbs
