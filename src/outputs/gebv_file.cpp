// Not built yet: replaced by the phase's implementation.
#include <stdexcept>
#include "outputs/gebv_file.h"
namespace mbs {
void write_gebv_file(RunState&) { throw std::logic_error("write_gebv_file is not built yet"); }
}  // namespace mbs
