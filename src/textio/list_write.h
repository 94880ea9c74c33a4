#pragma once
// List-directed writing: one line per write. A line whose first item is text begins with
// one blank; items follow with no added separator: text as stored, a 4-byte integer as
// I12, an 8-byte real as 1PG24.15E3, a 4-byte real as 1PG15.7E2.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "textio/items.h"
#include "textio/output_unit.h"

namespace mbs {

// Appends the line (without terminator) to out.
void append_list_line(std::string& out, std::initializer_list<WriteItem> items);
std::string list_line(std::initializer_list<WriteItem> items);

// Writes the line and its terminator on the unit. On a file unit a real that is not a
// finite number fails the run (fail_output_conversion), as on a formatted write.
void list_write(OutputUnit& unit, std::initializer_list<WriteItem> items);

// Error 63 on a file unit: `item`, written on line `line` of the file, does not fit its
// field (`field`, as "F16.8") or, with `field` empty, is not a finite number. A line on
// the console names the file, the line and the value; then the run fails on the unit, and
// the file is not published. (On the console, asterisks only warn: see OutputUnit.)
[[noreturn]] void fail_output_conversion(OutputUnit& unit, std::int64_t line, const WriteItem& item,
                                         std::string_view field);

}  // namespace mbs
