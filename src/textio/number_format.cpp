// Not built yet: replaced by the implementation.
#include <stdexcept>
#include "textio/number_format.h"
namespace mbs {
char* put_integer(char*, std::int64_t, int, int, bool&) { throw std::logic_error("number_format is not built yet"); }
char* put_fixed(char*, double, int, int, bool&) { throw std::logic_error("number_format is not built yet"); }
char* put_general(char*, double, int, int, int, bool, bool&) { throw std::logic_error("number_format is not built yet"); }
char* put_text(char*, const char*, int, int) { throw std::logic_error("number_format is not built yet"); }
}  // namespace mbs
