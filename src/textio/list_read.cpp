// Not built yet: replaced by the implementation.
#include <stdexcept>
#include "textio/list_read.h"
namespace mbs {
ReadStatus list_read_status(InputUnit&, std::initializer_list<ReadItem>) { throw std::logic_error("list_read is not built yet"); }
void list_read(InputUnit&, std::initializer_list<ReadItem>) { throw std::logic_error("list_read is not built yet"); }
LineReadResult list_read_line(std::string_view, std::initializer_list<ReadItem>) { throw std::logic_error("list_read_line is not built yet"); }
}  // namespace mbs
