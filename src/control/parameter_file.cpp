// Not built yet: replaced by the phase's implementation.
#include <stdexcept>
#include "control/parameter_file.h"
namespace mbs {
void read_parameter_file(RunState&) { throw std::logic_error("read_parameter_file is not built yet"); }
}  // namespace mbs
