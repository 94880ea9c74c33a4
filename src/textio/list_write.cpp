#include "textio/list_write.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "textio/number_format.h"

namespace mbs {
namespace {

// Widest field of a numeric item: 1PG24.15E3 (I12 and 1PG15.7E2 are narrower).
constexpr std::size_t kNumberRoom = 24;

std::size_t line_room(std::initializer_list<WriteItem> items) {
  std::size_t room = 1;  // the blank before a leading text
  for (const WriteItem& item : items) {
    room += item.kind() == WriteItem::Kind::text ? item.text_value().size() : kNumberRoom;
  }
  return room;
}

// Writes the line at p (room from line_room) and returns its end. The list-directed
// fields never overflow: I12 holds every 4-byte integer and the 1P forms every real.
char* put_list_line(char* p, std::initializer_list<WriteItem> items) {
  if (items.size() > 0 && items.begin()->kind() == WriteItem::Kind::text) *p++ = ' ';
  bool overflow = false;
  for (const WriteItem& item : items) {
    switch (item.kind()) {
      case WriteItem::Kind::text: {
        std::string_view text = item.text_value();
        std::memcpy(p, text.data(), text.size());
        p += text.size();
        break;
      }
      case WriteItem::Kind::int32: p = put_integer(p, item.int_value(), 12, -1, overflow); break;
      case WriteItem::Kind::real64: p = put_general(p, item.real_value(), 24, 15, 3, true, overflow); break;
      case WriteItem::Kind::real32: p = put_general(p, item.real_value(), 15, 7, 2, true, overflow); break;
    }
  }
  return p;
}

}  // namespace

void append_list_line(std::string& out, std::initializer_list<WriteItem> items) {
  std::size_t start = out.size();
  out.resize(start + line_room(items));
  char* end = put_list_line(out.data() + start, items);
  out.resize(static_cast<std::size_t>(end - out.data()));
}

std::string list_line(std::initializer_list<WriteItem> items) {
  std::string line;
  append_list_line(line, items);
  return line;
}

void list_write(OutputUnit& unit, std::initializer_list<WriteItem> items) {
  if (!unit.is_console()) {
    for (const WriteItem& item : items) {
      if (item.kind() != WriteItem::Kind::text && item.kind() != WriteItem::Kind::int32 &&
          !std::isfinite(item.real_value())) {
        fail_output_conversion(unit, unit.lines_written() + 1, item, "");
      }
    }
  }
  char* p = unit.reserve(line_room(items));
  unit.commit(put_list_line(p, items));
  unit.end_line();
}

void fail_output_conversion(OutputUnit& unit, std::int64_t line, const WriteItem& item, std::string_view field) {
  std::string value;
  switch (item.kind()) {
    case WriteItem::Kind::int32: value = std::to_string(item.int_value()); break;
    case WriteItem::Kind::text: value = '"' + std::string(item.text_value()) + '"'; break;
    case WriteItem::Kind::real64:
    case WriteItem::Kind::real32: {
      const double real = item.real_value();
      if (std::isnan(real)) {
        value = "NaN";
      } else if (std::isinf(real)) {
        value = real > 0 ? "Infinity" : "-Infinity";
      } else {
        // The shortest text that reads back as the value, a 4-byte real as itself.
        char text[32];
        const auto end = item.kind() == WriteItem::Kind::real32
                             ? std::to_chars(text, text + sizeof text, static_cast<float>(real)).ptr
                             : std::to_chars(text, text + sizeof text, real).ptr;
        value.assign(text, end);
      }
      break;
    }
  }
  // The line number as list-directed output writes an integer (I12), wider when it must be.
  std::string number = std::to_string(line);
  if (number.size() < 12) number.insert(0, 12 - number.size(), ' ');
  const std::string reason = field.empty() ? "which is not a finite number."
                                           : "which does not fit its field " + std::string(field) + ".";
  list_write(OutputUnit::console(), {"Line" + number + " of " + unit.name() + " would hold " + value + ", " + reason});
  fail_io(IoErrorCode::output_conversion, unit.number(), unit.path());
}

}  // namespace mbs
