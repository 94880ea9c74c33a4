// Not built yet: replaced by the phase's implementation.
#include <stdexcept>
#include "outputs/snp_effects_file.h"
namespace mbs {
void write_snp_effects_file(RunState&) { throw std::logic_error("write_snp_effects_file is not built yet"); }
}  // namespace mbs
