// Not built yet: replaced by the phase's implementation.
#include <stdexcept>
#include "outputs/single_snp_files.h"
namespace mbs {
void write_single_snp_files(RunState&, std::int32_t, std::int32_t) { throw std::logic_error("write_single_snp_files is not built yet"); }
}  // namespace mbs
