// Not built yet: replaced by the phase's implementation.
#include <stdexcept>
#include "compute/gebv_recompute.h"
namespace mbs {
void recompute_gebv(RunState&) { throw std::logic_error("recompute_gebv is not built yet"); }
}  // namespace mbs
