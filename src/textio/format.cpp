// Format parsing and formatted writing.
//
// A format is parsed once into a flat plan of steps, each a descriptor with a repeat
// count: "(i10,003f16.8)" is [I10 x1, F16.8 x3], and the genotype format
// "(i08,01x,0001(30000i1),24001i1)" is [I8 x1, 1X x1, I1 x54001]: a group whose body is
// one descriptor folds into that descriptor's count, and equal neighbours merge, so a
// plan stays small whatever the repeat counts. Writing runs the plan straight into the
// caller's room (a unit's buffer or a string) with no allocation per line or value.
#include "textio/format.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "textio/list_write.h"
#include "textio/number_format.h"

namespace mbs {
namespace {

constexpr std::int64_t kMaxNumber = 1'000'000'000;        // any count or width in a format
constexpr int kMaxFieldWidth = 32767;                     // w, d, e, m
constexpr std::size_t kMaxSteps = std::size_t{1} << 20;   // plan size after expanding groups
constexpr std::int64_t kMaxLineLength = std::int64_t{1} << 31;
constexpr int kMaxGroupDepth = 8;
constexpr int kIntegerZeroWidthRoom = 20;  // I0: the widest 8-byte integer

bool same_descriptor(const EditDescriptor& a, const EditDescriptor& b) {
  return a.kind == b.kind && a.w == b.w && a.d == b.d && a.e == b.e && a.m == b.m && a.literal == b.literal;
}

class FormatParser {
 public:
  explicit FormatParser(std::string_view text) : text_(text) {}

  std::vector<Format::Step> parse() {
    if (peek() != '(') fail("a format begins with '('");
    ++pos_;
    std::vector<Format::Step> plan = list(0);
    if (peek() != '\0') fail("text after the closing parenthesis");
    return plan;
  }

 private:
  // Blanks are not significant in a format outside literals.
  char peek() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
    return pos_ < text_.size() ? static_cast<char>(std::toupper(static_cast<unsigned char>(text_[pos_]))) : '\0';
  }

  [[noreturn]] void fail(const std::string& what) const {
    throw FormatSyntaxError("syntax error in format " + std::string(text_) + ": " + what + " (column " +
                            std::to_string(pos_ + 1) + ")");
  }

  std::int64_t number() {
    if (!std::isdigit(static_cast<unsigned char>(peek()))) fail("a number is expected");
    std::int64_t value = 0;
    while (std::isdigit(static_cast<unsigned char>(peek()))) {
      value = value * 10 + (text_[pos_++] - '0');
      if (value > kMaxNumber) fail("number too large");
    }
    return value;
  }

  int width(int smallest) {
    std::int64_t value = number();
    if (value < smallest) fail("width must be at least " + std::to_string(smallest));
    if (value > kMaxFieldWidth) fail("width too large");
    return static_cast<int>(value);
  }

  // The items of a list up to and including its closing parenthesis.
  std::vector<Format::Step> list(int depth) {
    std::vector<Format::Step> steps;
    if (peek() == ')') {
      if (depth > 0) fail("empty group");
      ++pos_;
      return steps;
    }
    for (;;) {
      bool was_literal = item(steps, depth);
      char c = peek();
      if (c == ',') {
        ++pos_;
        if (peek() == ')') fail("a descriptor is expected after ','");
      } else if (c == ')') {
        ++pos_;
        return steps;
      } else if (c == '\0') {
        fail("missing ')'");
      } else if (!was_literal && c != '\'' && c != '"') {
        fail("',' or ')' is expected");  // only a literal may stand without a comma
      }
    }
  }

  // One item: [r]descriptor, [r](group), nX or a literal. Returns whether it was a literal.
  bool item(std::vector<Format::Step>& steps, int depth) {
    char c = peek();
    if (c == '\'' || c == '"') {
      std::string value = literal();
      if (!value.empty()) append(steps, {EditDescriptor::Kind::literal, 0, 0, 0, -1, std::move(value)}, 1);
      return true;
    }
    std::int64_t count = -1;
    if (std::isdigit(static_cast<unsigned char>(c))) count = number();
    c = peek();
    if (c == '(') {
      ++pos_;
      if (depth + 1 > kMaxGroupDepth) fail("groups nested too deeply");
      std::vector<Format::Step> body = list(depth + 1);
      append_group(steps, body, count < 0 ? 1 : count);
      return false;
    }
    if (c == 'X') {
      if (count < 0) fail("X needs a column count");
      if (count > kMaxFieldWidth) fail("width too large");
      ++pos_;
      if (count > 0) append(steps, {EditDescriptor::Kind::X, static_cast<int>(count), 0, 0, -1, {}}, 1);
      return false;
    }
    EditDescriptor descriptor = data_descriptor();
    if (count != 0) append(steps, std::move(descriptor), count < 0 ? 1 : count);  // 0: no field
    return false;
  }

  std::string literal() {
    char quote = text_[pos_++];
    std::string value;
    for (;;) {
      if (pos_ >= text_.size()) fail("unterminated literal");
      char c = text_[pos_++];
      if (c == quote) {
        if (pos_ < text_.size() && text_[pos_] == quote) {
          ++pos_;  // a doubled quote stands for one
        } else {
          return value;
        }
      }
      value += c;
    }
  }

  EditDescriptor data_descriptor() {
    EditDescriptor d{};
    d.m = -1;
    char letter = peek();
    ++pos_;
    switch (letter) {
      case 'A':
        d.kind = EditDescriptor::Kind::A;
        if (std::isdigit(static_cast<unsigned char>(peek()))) d.w = width(1);
        return d;
      case 'I':
        d.kind = EditDescriptor::Kind::I;
        d.w = width(0);
        if (peek() == '.') {
          ++pos_;
          d.m = width(0);
          if (d.w > 0 && d.m > d.w) fail("Iw.m needs m <= w");
        }
        return d;
      case 'F':
      case 'G':
        d.kind = letter == 'F' ? EditDescriptor::Kind::F : EditDescriptor::Kind::G;
        d.w = width(1);
        if (peek() != '.') fail("'.' is expected after the width");
        ++pos_;
        d.d = width(letter == 'F' ? 0 : 1);
        if (letter == 'G' && peek() == 'E') {
          ++pos_;
          d.e = width(1);
        }
        return d;
      default:
        --pos_;
        fail(letter == '\0' ? "missing ')'" : std::string("unknown edit descriptor '") + text_[pos_] + "'");
    }
  }

  void append(std::vector<Format::Step>& steps, EditDescriptor descriptor, std::int64_t repeat) {
    if (!steps.empty() && same_descriptor(steps.back().descriptor, descriptor)) {
      steps.back().repeat += repeat;
      if (steps.back().repeat > kMaxLineLength) fail("repeat count too large");
      return;
    }
    if (steps.size() >= kMaxSteps) fail("format too long");
    steps.push_back({std::move(descriptor), repeat});
  }

  void append_group(std::vector<Format::Step>& steps, const std::vector<Format::Step>& body, std::int64_t repeat) {
    if (repeat == 0 || body.empty()) return;
    if (body.size() == 1) {
      append(steps, body.front().descriptor, body.front().repeat * repeat);
      return;
    }
    if (static_cast<std::int64_t>(body.size()) * repeat > static_cast<std::int64_t>(kMaxSteps)) fail("format too long");
    for (std::int64_t r = 0; r < repeat; ++r) {
      for (const Format::Step& step : body) append(steps, step.descriptor, step.repeat);
    }
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

std::int64_t columns(const EditDescriptor& d) {
  switch (d.kind) {
    case EditDescriptor::Kind::literal: return static_cast<std::int64_t>(d.literal.size());
    // I0.m writes at least m digits and a sign.
    case EditDescriptor::Kind::I: return d.w == 0 ? std::max(kIntegerZeroWidthRoom, d.m + 1) : d.w;
    default: return d.w;
  }
}

const char* kind_name(WriteItem::Kind kind) {
  switch (kind) {
    case WriteItem::Kind::int32: return "an integer";
    case WriteItem::Kind::real64:
    case WriteItem::Kind::real32: return "a real";
    case WriteItem::Kind::text: return "a text";
  }
  return "an item";
}

[[noreturn]] void mismatch(char letter, const WriteItem& item) {
  throw FormatMismatchError(std::string("format/variable-type mismatch: ") + letter + " cannot write " +
                            kind_name(item.kind()));
}

char* put_item(char* p, const EditDescriptor& d, const WriteItem& item, bool& overflow) {
  const bool is_real = item.kind() == WriteItem::Kind::real64 || item.kind() == WriteItem::Kind::real32;
  switch (d.kind) {
    case EditDescriptor::Kind::I:
      if (item.kind() != WriteItem::Kind::int32) mismatch('I', item);
      return put_integer(p, item.int_value(), d.w, d.m, overflow);
    case EditDescriptor::Kind::F:
      if (!is_real) mismatch('F', item);
      return put_fixed(p, item.real_value(), d.w, d.d, overflow);
    case EditDescriptor::Kind::G:
      if (is_real) return put_general(p, item.real_value(), d.w, d.d, d.e, false, overflow);
      if (item.kind() == WriteItem::Kind::int32) return put_integer(p, item.int_value(), d.w, -1, overflow);
      return put_text(p, item.text_value().data(), static_cast<int>(item.text_value().size()), d.w);
    case EditDescriptor::Kind::A:
      if (item.kind() != WriteItem::Kind::text) mismatch('A', item);
      return put_text(p, item.text_value().data(), static_cast<int>(item.text_value().size()), d.w == 0 ? -1 : d.w);
    default:
      return p;
  }
}

bool is_non_finite(const WriteItem& item) {
  return (item.kind() == WriteItem::Kind::real64 || item.kind() == WriteItem::Kind::real32) &&
         !std::isfinite(item.real_value());
}

// The item that a file cannot take, and the descriptor it met.
struct Culprit {
  std::size_t item = 0;
  const EditDescriptor* descriptor = nullptr;  // none found
};

// One record: the plan from its start until it ends or reaches a data descriptor with
// no item left. Literals are copied as reached; X columns become blanks only when
// something follows them on the record. Returns the record's end; `next` moves past
// the items written. With `culprit`, the first item that overflows its field or is not a
// finite number is noted there (a second pass, taken only once a record has failed).
char* put_record(char* p, const std::vector<Format::Step>& plan, std::span<const WriteItem> items, std::size_t& next,
                 bool& overflow, Culprit* culprit = nullptr) {
  std::int64_t pending_blanks = 0;
  auto place_pending = [&] {
    if (pending_blanks > 0) {
      std::memset(p, ' ', static_cast<std::size_t>(pending_blanks));
      p += pending_blanks;
      pending_blanks = 0;
    }
  };
  for (const Format::Step& step : plan) {
    const EditDescriptor& d = step.descriptor;
    if (d.kind == EditDescriptor::Kind::X) {
      pending_blanks += d.w * step.repeat;
      continue;
    }
    if (d.kind == EditDescriptor::Kind::literal) {
      place_pending();
      for (std::int64_t r = 0; r < step.repeat; ++r) {
        std::memcpy(p, d.literal.data(), d.literal.size());
        p += d.literal.size();
      }
      continue;
    }
    for (std::int64_t r = 0; r < step.repeat; ++r) {
      if (next == items.size()) return p;
      place_pending();
      p = put_item(p, d, items[next++], overflow);
      if (culprit != nullptr && culprit->descriptor == nullptr && (overflow || is_non_finite(items[next - 1]))) {
        culprit->item = next - 1;
        culprit->descriptor = &d;
      }
    }
  }
  return p;
}

// Room for any one record: the plan's columns and the texts that A without a width copies.
std::size_t record_room(const Format& format, std::span<const WriteItem> items) {
  std::size_t room = static_cast<std::size_t>(format.line_length());
  for (const WriteItem& item : items) {
    if (item.kind() == WriteItem::Kind::text) room += item.text_value().size();
  }
  return room;
}

// "F16.8", "G15.8E3", "I10": the descriptor as a format writes it.
std::string descriptor_text(const EditDescriptor& d) {
  std::string text;
  switch (d.kind) {
    case EditDescriptor::Kind::I: text = "I" + std::to_string(d.w); break;
    case EditDescriptor::Kind::F: text = "F" + std::to_string(d.w) + "." + std::to_string(d.d); break;
    case EditDescriptor::Kind::G: text = "G" + std::to_string(d.w) + "." + std::to_string(d.d); break;
    case EditDescriptor::Kind::A: text = "A" + (d.w > 0 ? std::to_string(d.w) : std::string()); break;
    default: break;
  }
  if (d.kind == EditDescriptor::Kind::G && d.e > 0) text += "E" + std::to_string(d.e);
  if (d.kind == EditDescriptor::Kind::I && d.m >= 0) text += "." + std::to_string(d.m);
  return text;
}

// A write on a file unit met a field it cannot fill: finds the item and its line again,
// and fails the run naming them.
[[noreturn]] void fail_on_field(OutputUnit& unit, const Format& format, std::span<const WriteItem> items,
                                std::int64_t first_line) {
  std::string scratch(record_room(format, items), '\0');
  std::size_t next = 0;
  for (std::int64_t line = first_line;; ++line) {
    bool overflow = false;
    Culprit culprit;
    put_record(scratch.data(), format.plan(), items, next, overflow, &culprit);
    if (culprit.descriptor != nullptr) {
      const WriteItem& item = items[culprit.item];
      fail_output_conversion(unit, line, item, is_non_finite(item) ? "" : descriptor_text(*culprit.descriptor));
    }
    if (next >= items.size()) break;
  }
  fail_io(IoErrorCode::output_conversion, unit.number(), unit.path());
}

[[noreturn]] void no_data_descriptor(const Format&) {
  throw FormatSyntaxError("syntax error in format: no data edit descriptor for the items to write");
}

}  // namespace

Format Format::parse(std::string_view text) {
  Format format;
  format.plan_ = FormatParser(text).parse();
  for (const Step& step : format.plan_) {
    format.line_length_ += columns(step.descriptor) * step.repeat;
    if (format.line_length_ > kMaxLineLength) {
      throw FormatSyntaxError("syntax error in format " + std::string(text) + ": format too long");
    }
    EditDescriptor::Kind kind = step.descriptor.kind;
    if (kind != EditDescriptor::Kind::X && kind != EditDescriptor::Kind::literal) format.has_data_descriptor_ = true;
  }
  return format;
}

bool append_formatted(std::string& out, const Format& format, std::span<const WriteItem> items) {
  if (!items.empty() && !format.has_data_descriptor()) no_data_descriptor(format);
  const std::size_t room = record_room(format, items);
  std::size_t next = 0;
  bool overflow = false;
  for (;;) {
    std::size_t start = out.size();
    out.resize(start + room);
    char* end = put_record(out.data() + start, format.plan(), items, next, overflow);
    out.resize(static_cast<std::size_t>(end - out.data()));
    if (next == items.size()) return !overflow;
    out += '\n';  // the items outlast the format: it starts again on a new line
  }
}

void formatted_write(OutputUnit& unit, const Format& format, std::span<const WriteItem> items) {
  if (!items.empty() && !format.has_data_descriptor()) fail_io(IoErrorCode::format_syntax, unit.number(), unit.path());
  const std::size_t room = record_room(format, items) + 1;
  const std::int64_t first_line = unit.lines_written() + 1;
  std::size_t next = 0;
  bool overflow = false;
  try {
    do {
      char* p = unit.reserve(room);
      unit.commit(put_record(p, format.plan(), items, next, overflow));
      unit.end_line();
    } while (next < items.size());
  } catch (const FormatMismatchError&) {
    fail_io(IoErrorCode::format_mismatch, unit.number(), unit.path());
  }
  if (unit.is_console()) {
    if (overflow) unit.warn_output_conversion();
    return;
  }
  // A file takes no asterisks and no NaN or infinity: they would be read back as numbers,
  // or not at all.
  bool non_finite = false;
  for (const WriteItem& item : items) non_finite |= is_non_finite(item);
  if (overflow || non_finite) fail_on_field(unit, format, items, first_line);
}

void formatted_write(OutputUnit& unit, const Format& format, std::initializer_list<WriteItem> items) {
  formatted_write(unit, format, std::span<const WriteItem>(items.begin(), items.size()));
}

std::string internal_write(std::size_t length, std::string_view format, std::initializer_list<WriteItem> items) {
  std::string text;
  append_formatted(text, Format::parse(format), std::span<const WriteItem>(items.begin(), items.size()));
  if (text.size() > length || text.find('\n') != std::string::npos) {
    throw std::length_error("internal write of " + std::to_string(text.size()) + " characters with format " +
                            std::string(format) + " into a text of length " + std::to_string(length));
  }
  text.resize(length, ' ');
  return text;
}

}  // namespace mbs
