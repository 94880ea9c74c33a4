#pragma once
// Formats: a parenthesised list of edit descriptors, given as text (often built at run
// time from a template) and parsed once into a plan that every line then runs through.
//
// Descriptors: A, Aw, Fw.d, Gw.d, Gw.dEe, Iw, Iw.m, I0, nX, quoted literals, a repeat
// count (up to 30000) before a descriptor and (up to 9999) before a parenthesised group;
// a repeat count of 0 means no field. Case does not matter. When the items outlast the
// format, writing starts again from its beginning on a new line.
#include <cstdint>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "textio/items.h"
#include "textio/list_read.h"
#include "textio/output_unit.h"

namespace mbs {

struct EditDescriptor {
  enum class Kind : std::uint8_t { I, F, G, A, X, literal };
  Kind kind;
  int w = 0;   // field width (columns skipped, for X); 0 for A without width and for I0
  int d = 0;   // decimals (F, G)
  int e = 0;   // exponent digits (G with E); 0 for the default
  int m = -1;  // minimum digits (Iw.m); -1 when absent
  std::string literal;
};

class Format {
 public:
  // Parses the text; a malformed format throws FormatSyntaxError.
  static Format parse(std::string_view text);

  // The descriptors in order, groups expanded (repeat counts kept as runs, see plan()).
  struct Step {
    EditDescriptor descriptor;
    std::int64_t repeat;  // consecutive uses of the descriptor (never 0: those are dropped)
  };
  const std::vector<Step>& plan() const { return plan_; }
  // Characters of one full pass of the plan, a bound for reserving a line's room: I0
  // counts as 20 columns (I0.m as m + 1 when that is more), and A without a width as 0
  // (its item's length comes on top).
  std::int64_t line_length() const { return line_length_; }
  // Whether the plan holds a descriptor that takes an item (not only literals and X).
  bool has_data_descriptor() const { return has_data_descriptor_; }

 private:
  std::vector<Step> plan_;
  std::int64_t line_length_ = 0;
  bool has_data_descriptor_ = false;
};

class FormatSyntaxError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An item its descriptor cannot write: I or F given the other kind of number, A given a
// number, a number given to A (error 61 on a unit).
class FormatMismatchError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Formats the items through the format, appending to out; reversion lines are separated
// by '\n', and no terminator follows the last. Returns false when some field was too
// narrow for its value and holds asterisks.
bool append_formatted(std::string& out, const Format& format, std::span<const WriteItem> items);

// One formatted write on the unit (one or more lines). On the console a field of asterisks
// warns with error 63 and the run goes on; on a file a field of asterisks, or a real that
// is not a finite number, fails the run with error 63 naming the line and the value
// (fail_output_conversion in textio/list_write.h).
void formatted_write(OutputUnit& unit, const Format& format, std::span<const WriteItem> items);
void formatted_write(OutputUnit& unit, const Format& format, std::initializer_list<WriteItem> items);

// Internal write: the items formatted into a text of fixed `length` (blank-padded).
std::string internal_write(std::size_t length, std::string_view format, std::initializer_list<WriteItem> items);

// Formatted read of one line (fixed columns). Iw takes exactly w columns and ignores the
// blanks in them (an all-blank field reads 0); nX skips n columns; columns past the end
// of the line read as blanks. Items: int32, int32 arrays and int8 arrays under I.
ReadStatus formatted_read_line(std::string_view line, const Format& format, std::initializer_list<ReadItem> items);

}  // namespace mbs
