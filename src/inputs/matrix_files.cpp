// Not built yet: replaced by the phase's implementation.
#include <stdexcept>
#include "inputs/matrix_files.h"
namespace mbs {
void read_matrix_dimensions(RunState&) { throw std::logic_error("read_matrix_dimensions is not built yet"); }
void read_zpzzp(RunState&) { throw std::logic_error("read_zpzzp is not built yet"); }
}  // namespace mbs
