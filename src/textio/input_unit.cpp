// Not built yet: replaced by the implementation.
#include <stdexcept>
#include "textio/input_unit.h"
namespace mbs {
InputUnit::InputUnit(int, std::string_view) { throw std::logic_error("InputUnit is not built yet"); }
InputUnit::~InputUnit() = default;
bool InputUnit::next_line(std::string_view&) { return false; }
void InputUnit::backspace() {}
void InputUnit::rewind() {}
std::string InputUnit::read_line_text(std::size_t) { return {}; }
}  // namespace mbs
