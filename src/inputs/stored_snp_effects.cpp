// Not built yet: replaced by the phase's implementation.
#include <stdexcept>
#include "inputs/stored_snp_effects.h"
namespace mbs {
void read_stored_snp_effects(RunState&) { throw std::logic_error("read_stored_snp_effects is not built yet"); }
}  // namespace mbs
