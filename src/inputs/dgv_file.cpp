// Not built yet: replaced by the phase's implementation.
#include <stdexcept>
#include "inputs/dgv_file.h"
namespace mbs {
void read_dgv_file(RunState&, std::int32_t&, std::int32_t&, std::int32_t&, std::int32_t&) { throw std::logic_error("read_dgv_file is not built yet"); }
}  // namespace mbs
