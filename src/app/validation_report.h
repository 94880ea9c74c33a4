#pragma once
// The console lines of the validation: the report of what compute/dgv_validation.h finds,
// and the lines that say why there is none.
#include "compute/dgv_validation.h"

namespace mbs {

// The line that counts the animals left out (when there are any), then the report; when
// no animal has an initial DGV, one line that says so instead.
void print_dgv_validation(const DgvValidation& validation);
// The banner that says why the animals cannot be paired: the counts differ.
void print_count_mismatch();
// The line that says why a stored-effects run has no report.
void print_validation_unavailable();

}  // namespace mbs
