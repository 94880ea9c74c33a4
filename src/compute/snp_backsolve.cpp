// Not built yet: replaced by the phase's implementation.
#include <stdexcept>
#include "compute/snp_backsolve.h"
namespace mbs {
void solve_snp_effects(RunState&) { throw std::logic_error("solve_snp_effects is not built yet"); }
}  // namespace mbs
