// Not built yet: replaced by the phase's implementation.
#include <stdexcept>
#include "inputs/genotype_statistics.h"
namespace mbs {
void read_genotype_statistics(RunState&, const std::int32_t&) { throw std::logic_error("read_genotype_statistics is not built yet"); }
}  // namespace mbs
