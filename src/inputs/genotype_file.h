#pragma once
// The genotype file: IDs and genotype codes of the animals whose breeding values are
// recomputed, separated or in fixed columns, genotype or allele coding.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/run_state.h"

namespace mbs {

void read_genotype_file(RunState& state);

// The run-time format of the fixed layout, from the file's first line (its first 2000
// characters) and k, the number of codes per line: 33 characters, blank-padded.
std::string build_genotype_format(std::string_view first_line, std::int64_t k);

}  // namespace mbs
