// Not built yet: replaced by the phase's implementation.
#include <stdexcept>
#include "inputs/animal_ids.h"
namespace mbs {
void read_animal_ids(RunState&) { throw std::logic_error("read_animal_ids is not built yet"); }
}  // namespace mbs
