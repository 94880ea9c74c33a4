// Not built yet: replaced by the implementation.
#include <stdexcept>
#include "textio/format.h"
namespace mbs {
Format Format::parse(std::string_view) { throw std::logic_error("Format is not built yet"); }
bool append_formatted(std::string&, const Format&, std::span<const WriteItem>) { throw std::logic_error("Format is not built yet"); }
void formatted_write(OutputUnit&, const Format&, std::span<const WriteItem>) { throw std::logic_error("Format is not built yet"); }
void formatted_write(OutputUnit&, const Format&, std::initializer_list<WriteItem>) { throw std::logic_error("Format is not built yet"); }
std::string internal_write(std::size_t, std::string_view, std::initializer_list<WriteItem>) { throw std::logic_error("Format is not built yet"); }
}  // namespace mbs
