#pragma once
// What the run's passes will hold in memory, planned from what is known before the first
// of them: the dimensions, the traits, the kind of genotype file and the threads. The
// readers size their buffers by the same rules (memory_plan.h), so the plan is what the
// passes allocate, at the most.
#include <string>

#include "core/memory_plan.h"
#include "core/run_state.h"
#include "inputs/genotype_source.h"

namespace mbs {

// genotypes: the run's genotype file, or null without one.
MemoryPlan plan_memory(const RunState& state, const GenotypeSource* genotypes);

// The line --plan prints on standard error: both plans.
std::string plan_line(const ThreadPlan& threads, const MemoryPlan& memory);

}  // namespace mbs
