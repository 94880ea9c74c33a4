#pragma once
// List-directed reading: free-form values separated by blanks, tabs, commas or line ends.
//
// A read begins at the start of the next unread line and takes exactly as many values as
// its items need, continuing onto following lines; the rest of its last line is skipped.
// A slash ends the read; a null value (two commas) leaves its item unchanged; r*c stands
// for r copies of c and r* for r null values. Integers take an optional sign and digits;
// reals also take a decimal point and an exponent with E or D in either case. Text takes
// a quoted string (apostrophes or quotes, a doubled quote inside) or an unquoted word
// ending at a blank, comma, slash or line end.
#include <cstddef>
#include <initializer_list>
#include <string_view>

#include "textio/input_unit.h"
#include "textio/items.h"

namespace mbs {

enum class ReadStatus {
  ok,
  end_of_file,       // the file ended before every item was filled
  conversion_error,  // a value that does not suit its item (error 64)
  syntax_error,      // e.g. an unterminated quoted string (error 59)
  short_line,        // list_read_line only: the line ended before every item was filled
};

// One list-directed read; failures are returned, not raised. A read of no items skips
// one line.
ReadStatus list_read_status(InputUnit& unit, std::initializer_list<ReadItem> items);

// The same, but a failure ends the run with the unit's diagnostic (24, 59 or 64).
void list_read(InputUnit& unit, std::initializer_list<ReadItem> items);

// A list-directed read confined to one line, for readers that check each line on its
// own (the genotype file). `values_read` counts the values assigned; `more_values` tells
// whether further values stand on the line after the last item.
struct LineReadResult {
  ReadStatus status;
  std::size_t values_read;
  bool more_values;
};
LineReadResult list_read_line(std::string_view line, std::initializer_list<ReadItem> items);

// The text of value `index` (0-based) of a line as a list-directed read separates them
// (blanks, tabs, commas), for messages that quote a faulty value; empty when the line has
// fewer values. Repeat counts (r*c) are not expanded.
std::string_view list_value_text(std::string_view line, std::size_t index);
// The number of values of a line, so separated, before the first that starts with a slash
// (which ends a list-directed read): one pass over the line.
std::size_t list_value_count(std::string_view line);

}  // namespace mbs
