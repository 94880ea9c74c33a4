#pragma once
// List-directed writing: one line per write. A line whose first item is text begins with
// one blank; items follow with no added separator: text as stored, a 4-byte integer as
// I12, an 8-byte real as 1PG24.15E3, a 4-byte real as 1PG15.7E2.
#include <initializer_list>
#include <string>

#include "textio/items.h"
#include "textio/output_unit.h"

namespace mbs {

// Appends the line (without terminator) to out.
void append_list_line(std::string& out, std::initializer_list<WriteItem> items);
std::string list_line(std::initializer_list<WriteItem> items);

// Writes the line and its terminator on the unit.
void list_write(OutputUnit& unit, std::initializer_list<WriteItem> items);

}  // namespace mbs
