#pragma once
// "GEBVs.txt": one line per genotyped animal.
#include "core/run_state.h"

namespace mbs {

void write_gebv_file(const GenotypedAnimals& genotyped);

}  // namespace mbs
