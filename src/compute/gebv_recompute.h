#pragma once
// Breeding values of the genotyped animals: intercept + genotypes' x effects.
#include "core/run_state.h"

namespace mbs {

void recompute_gebv(RunState& state);

}  // namespace mbs
