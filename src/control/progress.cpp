// Not built yet: replaced by the phase's implementation.
#include <stdexcept>
#include "control/progress.h"
namespace mbs {
void progress_message(bool, std::string_view) { throw std::logic_error("progress_message is not built yet"); }
}  // namespace mbs
