#pragma once
// The report of how well the recomputed values reproduce the initial DGVs.
#include "core/run_state.h"

namespace mbs {

// Pairs the genotyped animals with the matrix animals by position (the counts agree).
void report_dgv_validation(const GenotypedAnimals& genotyped, const MatrixAnimals& matrix_animals);
// The banner that says why the animals cannot be paired: the counts differ.
void report_count_mismatch();
// The line that says why a stored-effects run has no report.
void report_validation_unavailable();

}  // namespace mbs
