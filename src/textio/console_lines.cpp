#include "textio/console_lines.h"

#include "textio/output_unit.h"

namespace mbs {

ConsoleLines::~ConsoleLines() {
  try {
    print();
  } catch (...) {  // a console that cannot be written to leaves the failure already on its way
  }
}

void ConsoleLines::print() {
  OutputUnit& console = OutputUnit::console();
  for (const std::string& line : lines_) console.write_line(line);
  lines_.clear();
}

}  // namespace mbs
