// List-directed reading. The genotype file of the separated layout is about a GB of
// one-digit codes between blanks, read as one array of 50,000 reals per line, so the loop
// over a numeric array has a fast path: one table load classifies a byte, a lone digit
// followed by a separator is stored at once, and any other number goes to std::from_chars
// in place. Only what from_chars does not take (a leading '+', a D exponent, an exponent
// without its letter, repeat counts) goes through the slower, general scanner.
#include "textio/list_read.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>

#include "textio/fixed_text.h"

namespace mbs {
namespace {

enum CharClass : std::uint8_t { other, blank, comma, slash, quote, star, digit };

constexpr std::array<std::uint8_t, 256> char_class = [] {
  std::array<std::uint8_t, 256> table{};
  // Tabs count as blanks; a stray CR or LF inside a line is taken as a line end would be.
  for (unsigned char c : {' ', '\t', '\r', '\n'}) table[c] = blank;
  table[','] = comma;
  table['/'] = slash;
  table['\''] = quote;
  table['"'] = quote;
  table['*'] = star;
  for (unsigned char c = '0'; c <= '9'; ++c) table[c] = digit;
  return table;
}();

inline std::uint8_t class_of(char c) { return char_class[static_cast<unsigned char>(c)]; }
inline bool ends_value(std::uint8_t cls) { return cls == blank || cls == comma || cls == slash; }
inline bool is_digit(char c) { return class_of(c) == digit; }

// How the filling of the items went.
enum class Outcome { filled, slash, end_of_input, conversion_error, syntax_error };

struct Token {
  enum class Kind : std::uint8_t { value, null, slash, end_of_input, syntax_error };
  Kind kind;
  std::string_view text;  // a value's characters; for a quoted value those between the quotes
  char quote = 0;         // the delimiter of a quoted value (a doubled one inside stands for one)
};

// An integer: optional sign and digits, within [low, high].
bool parse_integer(std::string_view text, std::int64_t low, std::int64_t high, std::int64_t& value) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return false;
  std::uint64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    if (!is_digit(text[i])) return false;
    magnitude = magnitude * 10 + static_cast<std::uint64_t>(text[i] - '0');
    if (magnitude > std::uint64_t{1} << 32) return false;  // far past any item's range
  }
  value = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
  return value >= low && value <= high;
}

template <class Real>
Real string_to_real(const char* text) {
  if constexpr (std::is_same_v<Real, float>) {
    return std::strtof(text, nullptr);
  } else {
    return std::strtod(text, nullptr);
  }
}

// A real in every form a list-directed read takes: optional sign, digits with an optional
// decimal point, and an optional exponent introduced by E or D in either case, or by its
// sign alone ("1.5-100", as a G field writes a three-digit exponent). Infinity and NaN as
// from_chars spells them. The text is rewritten into from_chars' form when needed.
template <class Real>
bool parse_real(std::string_view text, Real& value) {
  const char* p = text.data();
  const char* const end = p + text.size();
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  if (p == end) return false;
  Real magnitude;
  if ((*p | 0x20) >= 'a' && (*p | 0x20) <= 'z') {  // inf, infinity, nan
    auto [stop, error] = std::from_chars(p, end, magnitude);
    if (error != std::errc() || stop != end) return false;
    value = negative ? -magnitude : magnitude;
    return true;
  }
  const char* const mantissa = p;
  std::size_t digits = 0;
  for (; p < end && is_digit(*p); ++p) ++digits;
  if (p < end && *p == '.') {
    for (++p; p < end && is_digit(*p); ++p) ++digits;
  }
  if (digits == 0) return false;
  const char* const mantissa_end = p;
  const char* exponent = end;  // the exponent's sign and digits
  if (p < end) {
    if (*p == 'e' || *p == 'E' || *p == 'd' || *p == 'D') {
      ++p;
    } else if (*p != '+' && *p != '-') {
      return false;
    }
    exponent = p;
    if (p < end && (*p == '+' || *p == '-')) ++p;
    if (p == end) return false;
    for (; p < end; ++p) {
      if (!is_digit(*p)) return false;
    }
  }
  // mantissa, 'e', exponent, and a terminator for the strtod fallback
  const std::size_t mantissa_length = static_cast<std::size_t>(mantissa_end - mantissa);
  const std::size_t exponent_length = static_cast<std::size_t>(end - exponent);
  const std::size_t length = mantissa_length + (exponent_length > 0 ? 1 + exponent_length : 0);
  char small[128];
  std::string large;
  char* buffer = small;
  if (length + 1 > sizeof small) {
    large.resize(length + 1);
    buffer = large.data();
  }
  std::memcpy(buffer, mantissa, mantissa_length);
  if (exponent_length > 0) {
    buffer[mantissa_length] = 'e';
    std::memcpy(buffer + mantissa_length + 1, exponent, exponent_length);
  }
  buffer[length] = '\0';
  auto [stop, error] = std::from_chars(buffer, buffer + length, magnitude);
  if (error == std::errc::result_out_of_range) {
    // Too small gives zero or a subnormal; too large does not suit a real.
    magnitude = string_to_real<Real>(buffer);
    if (std::isinf(magnitude)) return false;
  } else if (error != std::errc() || stop != buffer + length) {
    return false;
  }
  value = negative ? -magnitude : magnitude;
  return true;
}

template <class Number>
bool convert(const Token& token, Number& value) {
  if (token.quote != 0) return false;
  if constexpr (std::is_floating_point_v<Number>) {
    return parse_real(token.text, value);
  } else {
    std::int64_t parsed;
    if (!parse_integer(token.text, std::numeric_limits<Number>::min(), std::numeric_limits<Number>::max(), parsed)) {
      return false;
    }
    value = static_cast<Number>(parsed);
    return true;
  }
}

// The text of a value, with a doubled quote inside a quoted one taken as one quote.
std::string value_text(const Token& token) {
  std::string text;
  if (token.quote == 0) return std::string(token.text);
  text.reserve(token.text.size());
  for (std::size_t i = 0; i < token.text.size(); ++i) {
    text += token.text[i];
    if (token.text[i] == token.quote) ++i;  // the second of a doubled quote
  }
  return text;
}

// Walks the values of one read: over one line, or over the lines of a unit.
class ListScanner {
 public:
  ListScanner(std::string_view line, InputUnit* unit)
      : p_(line.data()), end_(line.data() + line.size()), unit_(unit) {}

  Token next();

  template <class Number>
  Outcome read_numbers(Number* values, std::size_t count);
  Outcome read_text(std::string& value, std::size_t length);

  std::size_t values_read() const { return values_read_; }  // values assigned, nulls not counted

  // Whether values remain on the current line (or in a pending repeat).
  bool more_values();

 private:
  bool next_line();
  // Numbers that std::from_chars takes as they stand, in place; returns where it stopped.
  template <class Number>
  std::size_t read_plain_numbers(Number* values, std::size_t i, std::size_t count);
  Token scan_value();
  Token scan_constant();

  const char* p_;
  const char* end_;
  InputUnit* unit_;                 // null: the read is confined to its line
  bool comma_gives_null_ = true;    // at the start of a read and after a comma
  std::size_t repeat_left_ = 0;     // further copies of repeat_ from an r*c or r*
  Token repeat_{Token::Kind::null, {}, 0};
  std::size_t values_read_ = 0;
};

bool ListScanner::next_line() {
  std::string_view line;
  if (unit_ == nullptr || !unit_->next_line(line)) return false;
  p_ = line.data();
  end_ = line.data() + line.size();
  return true;
}

Token ListScanner::next() {
  if (repeat_left_ > 0) {
    --repeat_left_;
    return repeat_;
  }
  for (;;) {
    while (p_ < end_ && class_of(*p_) == blank) ++p_;
    if (p_ == end_) {
      // A line end separates like a blank: it never makes a null value by itself.
      if (!next_line()) return {Token::Kind::end_of_input, {}, 0};
      continue;
    }
    switch (class_of(*p_)) {
      case comma:
        ++p_;
        if (comma_gives_null_) return {Token::Kind::null, {}, 0};
        comma_gives_null_ = true;
        continue;
      case slash:
        ++p_;
        return {Token::Kind::slash, {}, 0};
      default:
        comma_gives_null_ = false;
        return scan_value();
    }
  }
}

Token ListScanner::scan_value() {
  const char* q = p_;
  while (q < end_ && is_digit(*q)) ++q;
  if (q == p_ || q == end_ || *q != '*') return scan_constant();
  // r*c: r copies of c; r* alone: r null values.
  std::int64_t repeat;
  if (!parse_integer(std::string_view(p_, static_cast<std::size_t>(q - p_)), 1,
                     std::numeric_limits<std::int32_t>::max(), repeat)) {
    return {Token::Kind::syntax_error, {}, 0};
  }
  p_ = q + 1;
  Token token{Token::Kind::null, {}, 0};
  if (p_ < end_ && !ends_value(class_of(*p_))) token = scan_constant();
  if (token.kind == Token::Kind::syntax_error) return token;
  repeat_ = token;
  repeat_left_ = static_cast<std::size_t>(repeat - 1);
  return token;
}

Token ListScanner::scan_constant() {
  const char* start = p_;
  if (class_of(*p_) != quote) {
    while (p_ < end_ && !ends_value(class_of(*p_))) ++p_;
    return {Token::Kind::value, std::string_view(start, static_cast<std::size_t>(p_ - start)), 0};
  }
  const char delimiter = *p_++;
  start = p_;
  for (;;) {
    const void* found = std::memchr(p_, delimiter, static_cast<std::size_t>(end_ - p_));
    if (found == nullptr) return {Token::Kind::syntax_error, {}, 0};  // unterminated on its line
    p_ = static_cast<const char*>(found) + 1;
    if (p_ < end_ && *p_ == delimiter) {
      ++p_;
      continue;
    }
    break;
  }
  const std::string_view text(start, static_cast<std::size_t>(p_ - 1 - start));
  if (p_ < end_ && !ends_value(class_of(*p_))) return {Token::Kind::syntax_error, {}, 0};
  return {Token::Kind::value, text, delimiter};
}

template <class Number>
std::size_t ListScanner::read_plain_numbers(Number* values, std::size_t i, std::size_t count) {
  const char* p = p_;
  const char* const end = end_;
  const std::size_t first = i;
  for (; i < count; ++i) {
    while (p < end && class_of(*p) == blank) ++p;
    if (p == end) break;
    const char c = *p;
    // A one-digit code followed by a separator: the bulk of a genotype file.
    if (is_digit(c) && (p + 1 == end || ends_value(class_of(p[1])))) {
      values[i] = static_cast<Number>(c - '0');
      ++p;
      continue;
    }
    if (!is_digit(c) && c != '-' && c != '.') break;
    Number value;
    const auto [stop, error] = std::from_chars(p, end, value);
    if (error != std::errc() || (stop != end && !ends_value(class_of(*stop)))) break;
    values[i] = value;
    p = stop;
  }
  p_ = p;
  if (i > first) {
    comma_gives_null_ = false;
    values_read_ += i - first;
  }
  return i;
}

template <class Number>
Outcome ListScanner::read_numbers(Number* values, std::size_t count) {
  for (std::size_t i = 0; i < count;) {
    if (repeat_left_ == 0) {
      i = read_plain_numbers(values, i, count);
      if (i == count) break;
    }
    const Token token = next();
    switch (token.kind) {
      case Token::Kind::value:
        if (!convert(token, values[i])) return Outcome::conversion_error;
        ++values_read_;
        ++i;
        break;
      case Token::Kind::null:
        ++i;
        break;
      case Token::Kind::slash: return Outcome::slash;
      case Token::Kind::end_of_input: return Outcome::end_of_input;
      case Token::Kind::syntax_error: return Outcome::syntax_error;
    }
  }
  return Outcome::filled;
}

Outcome ListScanner::read_text(std::string& value, std::size_t length) {
  const Token token = next();
  switch (token.kind) {
    case Token::Kind::value:
      value = fixed_text(value_text(token), length);
      ++values_read_;
      return Outcome::filled;
    case Token::Kind::null: return Outcome::filled;
    case Token::Kind::slash: return Outcome::slash;
    case Token::Kind::end_of_input: return Outcome::end_of_input;
    case Token::Kind::syntax_error: return Outcome::syntax_error;
  }
  return Outcome::syntax_error;
}

bool ListScanner::more_values() {
  if (repeat_left_ > 0 && repeat_.kind == Token::Kind::value) return true;
  while (p_ < end_ && (class_of(*p_) == blank || class_of(*p_) == comma)) ++p_;
  return p_ < end_ && class_of(*p_) != slash;
}

Outcome read_items(ListScanner& scanner, std::initializer_list<ReadItem> items) {
  for (const ReadItem& item : items) {
    Outcome outcome = Outcome::filled;
    switch (item.kind()) {
      case ReadItem::Kind::int32:
      case ReadItem::Kind::int32_array:
        outcome = scanner.read_numbers(static_cast<std::int32_t*>(item.target()), item.count());
        break;
      case ReadItem::Kind::real64:
      case ReadItem::Kind::real64_array:
        outcome = scanner.read_numbers(static_cast<double*>(item.target()), item.count());
        break;
      case ReadItem::Kind::real32:
        outcome = scanner.read_numbers(static_cast<float*>(item.target()), item.count());
        break;
      case ReadItem::Kind::int8_array:
        outcome = scanner.read_numbers(static_cast<std::int8_t*>(item.target()), item.count());
        break;
      case ReadItem::Kind::text:
        outcome = scanner.read_text(*static_cast<std::string*>(item.target()), item.length());
        break;
    }
    if (outcome != Outcome::filled) return outcome;
  }
  return Outcome::filled;
}

ReadStatus status_of(Outcome outcome, ReadStatus when_input_ends) {
  switch (outcome) {
    case Outcome::filled:
    case Outcome::slash: return ReadStatus::ok;
    case Outcome::end_of_input: return when_input_ends;
    case Outcome::conversion_error: return ReadStatus::conversion_error;
    case Outcome::syntax_error: return ReadStatus::syntax_error;
  }
  return ReadStatus::syntax_error;
}

}  // namespace

ReadStatus list_read_status(InputUnit& unit, std::initializer_list<ReadItem> items) {
  std::string_view line;
  if (!unit.next_line(line)) return ReadStatus::end_of_file;
  ListScanner scanner(line, &unit);
  return status_of(read_items(scanner, items), ReadStatus::end_of_file);
}

void list_read(InputUnit& unit, std::initializer_list<ReadItem> items) {
  switch (list_read_status(unit, items)) {
    case ReadStatus::ok: return;
    case ReadStatus::end_of_file:
    case ReadStatus::short_line: unit.fail(IoErrorCode::end_of_file);
    case ReadStatus::conversion_error: unit.fail(IoErrorCode::input_conversion);
    case ReadStatus::syntax_error: unit.fail(IoErrorCode::list_syntax);
  }
}

LineReadResult list_read_line(std::string_view line, std::initializer_list<ReadItem> items) {
  ListScanner scanner(line, nullptr);
  LineReadResult result{ReadStatus::ok, 0, false};
  const Outcome outcome = read_items(scanner, items);
  result.status = status_of(outcome, ReadStatus::short_line);
  result.values_read = scanner.values_read();
  result.more_values = outcome == Outcome::filled && scanner.more_values();
  return result;
}

std::string_view list_value_text(std::string_view line, std::size_t index) {
  std::size_t at = 0;
  for (std::size_t i = 0;; ++i) {
    while (at < line.size() && (class_of(line[at]) == blank || class_of(line[at]) == comma)) ++at;
    if (at == line.size()) return {};
    std::size_t end = at;
    while (end < line.size() && class_of(line[end]) != blank && class_of(line[end]) != comma) ++end;
    if (i == index) return line.substr(at, end - at);
    at = end;
  }
}

std::size_t list_value_count(std::string_view line) {
  std::size_t count = 0;
  for (std::size_t at = 0;;) {
    while (at < line.size() && (class_of(line[at]) == blank || class_of(line[at]) == comma)) ++at;
    if (at == line.size() || line[at] == '/') return count;
    while (at < line.size() && class_of(line[at]) != blank && class_of(line[at]) != comma) ++at;
    ++count;
  }
}

}  // namespace mbs
