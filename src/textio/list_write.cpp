// Not built yet: replaced by the implementation.
#include <stdexcept>
#include "textio/list_write.h"
namespace mbs {
void append_list_line(std::string&, std::initializer_list<WriteItem>) { throw std::logic_error("list_write is not built yet"); }
std::string list_line(std::initializer_list<WriteItem>) { throw std::logic_error("list_write is not built yet"); }
void list_write(OutputUnit&, std::initializer_list<WriteItem>) { throw std::logic_error("list_write is not built yet"); }
}  // namespace mbs
