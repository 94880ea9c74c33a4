// Formatted reading of one line in fixed columns. Its one user is the fixed layout of the
// genotype file: an ID under Iw, a gap under nX, then tens of thousands of one-digit codes
// under I1, read into a byte per code. A run of I1 fields into such an array is one tight,
// branch-free loop over the line instead of a dispatch per field.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "core/vector_code.h"
#include "textio/format.h"

namespace mbs {
namespace {

// One Iw field from `column`: blanks are ignored (an all-blank field is 0) and the columns
// past the line's end read as blanks; an optional sign may precede the digits.
bool read_integer_field(std::string_view line, std::size_t column, std::size_t width, std::int64_t low,
                        std::int64_t high, std::int64_t& value) {
  const std::size_t begin = std::min(column, line.size());
  const std::size_t end = std::min(column + width, line.size());
  bool negative = false;
  bool sign_seen = false;
  bool digit_seen = false;
  std::uint64_t magnitude = 0;
  for (std::size_t i = begin; i < end; ++i) {
    const char c = line[i];
    if (c == ' ') continue;
    if (c == '+' || c == '-') {
      if (sign_seen || digit_seen) return false;
      sign_seen = true;
      negative = c == '-';
      continue;
    }
    if (c < '0' || c > '9') return false;
    digit_seen = true;
    magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
    if (magnitude > std::uint64_t{1} << 32) return false;  // past any item's range
  }
  if (sign_seen && !digit_seen) return false;
  value = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
  return value >= low && value <= high;
}

// `count` one-digit fields of `text` into bytes: a digit gives its value and a blank 0;
// false when any other character stands among them. No branch in the loop, so that it
// becomes vector code: a blank is masked to 0, and every other non-digit gives a value
// above 9, which the running maximum shows at the end.
[[gnu::always_inline]] inline bool convert_digits_body(const unsigned char* text, std::size_t count,
                                                       std::int8_t* values) {
  unsigned char largest = 0;
  for (std::size_t k = 0; k < count; ++k) {
    const unsigned char c = text[k];
    const auto blank_mask = static_cast<unsigned char>(-(c == ' '));
    const auto value = static_cast<unsigned char>((c - '0') & ~blank_mask);
    values[k] = static_cast<std::int8_t>(value);
    largest = value > largest ? value : largest;
  }
  return largest <= 9;
}

MBS_AVX2_AND_BASELINE(bool, convert_digits, (const unsigned char* text, std::size_t count, std::int8_t* values),
                      (text, count, values))

// `count` I1 fields from `column`; the columns past the line's end read as blanks.
bool read_digit_run(std::string_view line, std::size_t column, std::size_t count, std::int8_t* values) {
  const std::size_t available = column < line.size() ? std::min(count, line.size() - column) : 0;
  const auto* text = reinterpret_cast<const unsigned char*>(line.data() + std::min(column, line.size()));
  std::memset(values + available, 0, count - available);
  return convert_digits(text, available, values);
}

template <class Integer>
bool read_field_into(std::string_view line, std::size_t column, std::size_t width, Integer& target) {
  std::int64_t value;
  if (!read_integer_field(line, column, width, std::numeric_limits<Integer>::min(),
                          std::numeric_limits<Integer>::max(), value)) {
    return false;
  }
  target = static_cast<Integer>(value);
  return true;
}

}  // namespace

ReadStatus formatted_read_line(std::string_view line, const Format& format, std::initializer_list<ReadItem> items) {
  auto item = items.begin();
  std::size_t element = 0;  // next element of *item
  auto items_left = [&] {
    while (item != items.end() && element == item->count()) {
      ++item;
      element = 0;
    }
    return item != items.end();
  };

  std::size_t column = 0;
  for (const Format::Step& step : format.plan()) {
    const EditDescriptor& descriptor = step.descriptor;
    if (step.repeat <= 0) continue;  // a repeat count of 0: no field
    const auto repeat = static_cast<std::size_t>(step.repeat);
    const auto width = static_cast<std::size_t>(descriptor.w);
    switch (descriptor.kind) {
      case EditDescriptor::Kind::X:
        column += width * repeat;
        break;
      case EditDescriptor::Kind::I: {
        if (width == 0) throw std::logic_error("formatted reading needs a width under I");
        for (std::size_t left = repeat; left > 0;) {
          if (!items_left()) return ReadStatus::ok;
          switch (item->kind()) {
            case ReadItem::Kind::int8_array: {
              auto* values = static_cast<std::int8_t*>(item->target()) + element;
              if (width == 1) {
                const std::size_t run = std::min(left, item->count() - element);
                if (!read_digit_run(line, column, run, values)) return ReadStatus::conversion_error;
                column += run;
                element += run;
                left -= run;
                continue;
              }
              if (!read_field_into(line, column, width, *values)) return ReadStatus::conversion_error;
              break;
            }
            case ReadItem::Kind::int32:
            case ReadItem::Kind::int32_array: {
              auto* values = static_cast<std::int32_t*>(item->target()) + element;
              if (!read_field_into(line, column, width, *values)) return ReadStatus::conversion_error;
              break;
            }
            default:
              throw std::logic_error("formatted reading takes only integer items under I");
          }
          column += width;
          ++element;
          --left;
        }
        break;
      }
      default:
        throw std::logic_error("formatted reading takes only I and X descriptors");
    }
  }
  // The format was used up before the items: a further line would be needed.
  return items_left() ? ReadStatus::short_line : ReadStatus::ok;
}

}  // namespace mbs
