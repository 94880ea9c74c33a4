// Not built yet: replaced by the implementation.
#include <stdexcept>
#include "textio/output_unit.h"
namespace mbs {
OutputUnit::OutputUnit(int, std::string_view, Mode) { throw std::logic_error("OutputUnit is not built yet"); }
OutputUnit::OutputUnit() : number_(6) {}
OutputUnit::~OutputUnit() = default;
OutputUnit& OutputUnit::console() { static OutputUnit unit; return unit; }
void OutputUnit::write_line(std::string_view) {}
char* OutputUnit::reserve(std::size_t) { return nullptr; }
void OutputUnit::commit(char*) {}
void OutputUnit::end_line() {}
void OutputUnit::flush() {}
void OutputUnit::close() {}
}  // namespace mbs
