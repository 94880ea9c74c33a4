// Not built yet: replaced by the phase's implementation.
#include <stdexcept>
#include "compute/dgv_validation.h"
namespace mbs {
void report_dgv_validation(RunState&) { throw std::logic_error("report_dgv_validation is not built yet"); }
}  // namespace mbs
