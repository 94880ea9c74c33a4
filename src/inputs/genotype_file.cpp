// Not built yet: replaced by the phase's implementation.
#include <stdexcept>
#include "inputs/genotype_file.h"
namespace mbs {
void read_genotype_file(RunState&) { throw std::logic_error("read_genotype_file is not built yet"); }
std::string build_genotype_format(std::string_view, std::int64_t) { throw std::logic_error("build_genotype_format is not built yet"); }
}  // namespace mbs
