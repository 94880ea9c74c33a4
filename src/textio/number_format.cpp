// Field primitives of formatted output. std::to_chars makes the exact, correctly rounded
// digits; these functions lay the field out around them: right-justification, the sign,
// the optional zero before the point, the exponent letter and width, asterisks. The F
// field of an everyday value, the bulk of the large output files, takes its digits from
// integer arithmetic of its own instead (exact_units), at a fraction of the cost.
//
// Sign rule: a minus sign is written exactly when the value is below zero. A negative
// value that rounds to zero therefore reads "-0.00000000" (it was negative, and the
// reader is told so), while a negative zero, which arithmetic produces from a zero and
// carries no information, reads "0.00000000".
#include "textio/number_format.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace mbs {
namespace {

char* fill(char* p, char c, int n) {
  if (n > 0) std::memset(p, c, static_cast<std::size_t>(n));
  return p + (n > 0 ? n : 0);
}

char* asterisks(char* p, int w, bool& overflow) {
  overflow = true;
  return fill(p, '*', w);
}

// Writes the text right-justified in w columns.
char* right_justify(char* p, const char* text, int length, int w) {
  p = fill(p, ' ', w - length);
  std::memcpy(p, text, static_cast<std::size_t>(length));
  return p + length;
}

// Infinity and NaN keep the field's width; asterisks only when not even "Inf" fits.
char* put_non_finite(char* p, double value, int w, bool& overflow) {
  const char* text;
  if (std::isnan(value)) {
    text = "NaN";
  } else if (value > 0) {
    text = w >= 8 ? "Infinity" : "Inf";
  } else {
    text = w >= 9 ? "-Infinity" : "-Inf";
  }
  int length = static_cast<int>(std::strlen(text));
  if (length > w) return asterisks(p, w, overflow);
  return right_justify(p, text, length, w);
}

// Places a number (sign flag plus unsigned text `body`) right-justified in w columns.
// When it does not fit and the body starts with "0.", the optional zero is dropped.
char* place_number(char* p, bool negative, const char* body, int length, int w, bool& overflow) {
  int needed = length + (negative ? 1 : 0);
  if (needed > w && length > 2 && body[0] == '0' && body[1] == '.') {
    ++body;
    --length;
    --needed;
  }
  if (needed > w) return asterisks(p, w, overflow);
  p = fill(p, ' ', w - needed);
  if (negative) *p++ = '-';
  std::memcpy(p, body, static_cast<std::size_t>(length));
  return p + length;
}

constexpr int kMaxGeneralDigits = 30;  // G fields carry at most 30 significant digits

// Decimal digits of a value rounded to `count` significant digits (count <= 31).
struct Significand {
  std::array<char, 64> text;
  const char* digits;  // the `count` digits, contiguous, no point
  int exponent;        // value = 0.d1d2... x 10^exponent (the decimal exponent k of the value)
};

void round_to_digits(Significand& s, double magnitude, int count) {
  char* text = s.text.data();
  char* end = std::to_chars(text, text + s.text.size(), magnitude, std::chars_format::scientific, count - 1).ptr;
  // text: d[.ddd]e(+|-)xx[x]; the first digit moves onto the point to join the others.
  text[1] = text[0];
  s.digits = text + 1;
  const char* sign = text + (count > 1 ? count + 2 : 2);
  int exponent = 0;
  for (const char* c = sign + 1; c < end; ++c) exponent = exponent * 10 + (*c - '0');
  s.exponent = (*sign == '-' ? -exponent : exponent) + 1;
}

char* put_exponent(char* p, int exponent, int e) {
  // e == 0: "E+nn", or sign and three digits without the letter when |exponent| > 99.
  int magnitude = exponent < 0 ? -exponent : exponent;
  int width = e;
  if (e == 0) {
    if (magnitude <= 99) {
      *p++ = 'E';
      width = 2;
    } else {
      width = 3;
    }
  } else {
    *p++ = 'E';
  }
  *p++ = exponent < 0 ? '-' : '+';
  for (int i = width - 1; i >= 0; --i) {
    p[i] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  }
  return p + width;
}

bool exponent_fits(int exponent, int e) {
  int magnitude = exponent < 0 ? -exponent : exponent;
  if (e == 0) return magnitude <= 999;
  int limit = 1;
  for (int i = 0; i < e && limit <= 1000000; ++i) limit *= 10;
  return magnitude < limit;
}

// 10^n, exact for the widths of everyday fields.
double power_of_ten(int n) {
  static constexpr double table[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                     1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                     1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  return n < 23 ? table[n] : std::pow(10.0, n);
}

constexpr int kMostExactDecimals = 19;  // exact_units: 5^d below 2^45
constexpr int kProductBits = 98;        // m x 5^d below 2^53 x 2^45

constexpr std::array<std::uint64_t, kMostExactDecimals + 1> kPowersOfFive = [] {
  std::array<std::uint64_t, kMostExactDecimals + 1> table{};
  std::uint64_t power = 1;
  for (std::uint64_t& entry : table) {
    entry = power;
    power *= 5;
  }
  return table;
}();
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the `count` low decimal digits of n just before `end`, leading zeros included,
// and returns where they begin; n keeps the digits above them. Four digits a step: the
// two pairs of a step come from a small number of their own, off the chain of divisions.
// Inlined: as a call it cost a quarter of the field.
[[gnu::always_inline]] inline char* put_low_digits(char* end, std::uint64_t& n, int count) {
  for (; count >= 4; count -= 4) {
    const auto four = static_cast<std::uint32_t>(n % 10000);
    n /= 10000;
    end -= 4;
    std::memcpy(end, kDigitPairs + 2 * (four / 100), 2);
    std::memcpy(end + 2, kDigitPairs + 2 * (four % 100), 2);
  }
  for (; count >= 2; count -= 2) {
    end -= 2;
    std::memcpy(end, kDigitPairs + 2 * (n % 100), 2);
    n /= 100;
  }
  if (count == 1) {
    *--end = static_cast<char>('0' + n % 10);
    n /= 10;
  }
  return end;
}

int decimal_digits(std::uint64_t n) {
  int count = 1;
  for (; n >= 10; n /= 10) ++count;
  return count;
}

// A value in units of its last decimal, for the field of Fw.d: exact and correctly
// rounded, without std::to_chars. A double is m x 2^e with m < 2^53, so magnitude x 10^d
// is m x 5^d x 2^(e + d). The product m x 5^d is exact in 128 bits (below 2^98 for
// d <= 19); a right shift by -(e + d) leaves the units, and the discarded bits tell the
// rounding: up past one half, half to even on an exact tie, as to_chars rounds. False
// outside that range: d over 19, a magnitude of 2^(52 - d) or more (no bits to discard),
// or more units than 64 bits hold.
bool exact_units(double magnitude, int d, std::uint64_t& units) {
  if (d > kMostExactDecimals) return false;
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(magnitude);
  const int biased = static_cast<int>(bits >> 52);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  const std::uint64_t m = biased == 0 ? fraction : fraction | (std::uint64_t{1} << 52);
  const int e = biased == 0 ? -1074 : biased - 1075;
  const int shift = -(e + d);
  if (shift <= 0) return false;
  units = 0;  // past a shift of 98 the product is below half a unit
  if (shift > kProductBits) return true;
  const unsigned __int128 scaled = static_cast<unsigned __int128>(m) * kPowersOfFive[d];
  // Adding one half less one, and one more when the units are odd, carries into the
  // units exactly when the rest is past one half, or one half and the units odd. No
  // branch: whether a value rounds up is a coin toss the processor cannot predict.
  const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
  const unsigned __int128 odd = (scaled >> shift) & 1;
  const unsigned __int128 rounded = (scaled + (half - 1) + odd) >> shift;
  if (rounded >> 64 != 0) return false;
  units = static_cast<std::uint64_t>(rounded);
  return true;
}

// Blanks over the field in eight-byte stores, the last one overlapping, where a call to
// memset would cost as much as the digits.
void blank_field(char* p, int w) {
  if (w < 8) {
    fill(p, ' ', w);
    return;
  }
  for (int i = 0; i + 8 <= w; i += 8) std::memcpy(p + i, "        ", 8);
  std::memcpy(p + w - 8, "        ", 8);
}

// The field of Fw.d (d < w) for `units` units of the last decimal, laid out as
// place_number lays out the text to_chars makes, but from the right end of the field:
// the decimals and the point always fit, the integer digits are counted before they are
// written.
char* place_units(char* p, bool negative, std::uint64_t units, int w, int d, bool& overflow) {
  blank_field(p, w);
  char* const end = p + w;
  char* q = put_low_digits(end, units, d);  // units keeps the integer part
  *--q = '.';
  int whole_digits = decimal_digits(units);
  int needed = (negative ? 1 : 0) + whole_digits + 1 + d;
  if (needed > w && units == 0 && d > 0) {  // "0.ddd" one column short: the optional zero goes
    --whole_digits;
    --needed;
  }
  if (needed > w) return asterisks(p, w, overflow);
  q = put_low_digits(q, units, whole_digits);
  if (negative) q[-1] = '-';
  return end;
}

// Whether an Fw.d field can hold the value: finite, with fewer decimals than columns and
// fewer integer digits too.
bool fits_fixed(double value, int w, int d) { return d < w && std::fabs(value) < power_of_ten(w); }

}  // namespace

char* put_integer(char* p, std::int64_t value, int w, int m, bool& overflow) {
  std::array<char, 24> digits;
  std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  char* end = std::to_chars(digits.data(), digits.data() + digits.size(), magnitude).ptr;
  int count = static_cast<int>(end - digits.data());
  if (m == 0 && value == 0) count = 0;  // Iw.0 writes a zero as blanks only
  int zeros = m > count ? m - count : 0;
  int needed = (value < 0 ? 1 : 0) + zeros + count;
  if (w == 0) w = needed;
  if (needed > w) return asterisks(p, w, overflow);
  p = fill(p, ' ', w - needed);
  if (value < 0) *p++ = '-';
  p = fill(p, '0', zeros);
  std::memcpy(p, digits.data(), static_cast<std::size_t>(count));
  return p + count;
}

char* put_fixed(char* p, double value, int w, int d, bool& overflow) {
  std::uint64_t units;
  if (fits_fixed(value, w, d) && exact_units(std::fabs(value), d, units))
    return place_units(p, value < 0, units, w, d, overflow);
  return put_fixed_to_chars(p, value, w, d, overflow);
}

char* put_fixed_to_chars(char* p, double value, int w, int d, bool& overflow) {
  if (!std::isfinite(value)) return put_non_finite(p, value, w, overflow);
  if (!fits_fixed(value, w, d)) return asterisks(p, w, overflow);
  // Room for w integer digits, the point and d decimals (d < w): 2w + 1 characters.
  std::array<char, 160> small;
  std::string large;
  char* text = small.data();
  std::size_t room = 2 * static_cast<std::size_t>(w) + 2;
  if (room > small.size()) {
    large.resize(room);
    text = large.data();
  }
  double magnitude = std::fabs(value);
  char* end = std::to_chars(text, text + room, magnitude, std::chars_format::fixed, d).ptr;
  if (d == 0) *end++ = '.';
  return place_number(p, value < 0, text, static_cast<int>(end - text), w, overflow);
}

char* put_general(char* p, double value, int w, int d, int e, bool scale_one, bool& overflow) {
  if (!std::isfinite(value)) return put_non_finite(p, value, w, overflow);
  if (d < 1) d = 1;
  if (d > kMaxGeneralDigits) d = kMaxGeneralDigits;
  const int trailing = e > 0 ? e + 2 : 4;  // blanks after the F form
  const bool negative = value < 0;
  const double magnitude = std::fabs(value);

  if (magnitude == 0.0) {  // F form with d - 1 decimals
    bool f_overflow = false;
    char* start = p;
    p = put_fixed(p, 0.0, w - trailing, d - 1, f_overflow);
    if (f_overflow) return asterisks(start, w, overflow);
    return fill(p, ' ', trailing);
  }

  Significand s;
  round_to_digits(s, magnitude, d);
  const int k = s.exponent;
  if (k >= 0 && k <= d) {  // 0.1 <= |x| < 10^d after rounding: F form with d - k decimals
    const int width = w - trailing;
    bool leading_zero = k == 0;
    int length = (negative ? 1 : 0) + (leading_zero ? 1 : 0) + d + 1;
    if (length > width && leading_zero) {
      leading_zero = false;
      --length;
    }
    if (length > width) return asterisks(p, w, overflow);
    p = fill(p, ' ', width - length);
    if (negative) *p++ = '-';
    if (leading_zero) *p++ = '0';
    std::memcpy(p, s.digits, static_cast<std::size_t>(k));
    p += k;
    *p++ = '.';
    std::memcpy(p, s.digits + k, static_cast<std::size_t>(d - k));
    p += d - k;
    return fill(p, ' ', trailing);
  }

  // E form. Without a scale factor: 0.ddd (d digits) and exponent k. With 1P: one
  // nonzero digit, the point and d decimals (d + 1 significant digits), exponent k - 1.
  // The text: two characters before the d (or d + 1) digits, then the letter, the sign
  // and e exponent digits; e may be as large as any width, so a large one gets room of its own.
  std::array<char, 2 * kMaxGeneralDigits + 16> small;
  std::string large;
  char* const text = static_cast<std::size_t>(e) + kMaxGeneralDigits + 8 > small.size()
                         ? (large.resize(static_cast<std::size_t>(e) + kMaxGeneralDigits + 8), large.data())
                         : small.data();
  char* q = text;
  int exponent;
  if (scale_one) {
    Significand wide;
    round_to_digits(wide, magnitude, d + 1);
    *q++ = wide.digits[0];
    *q++ = '.';
    std::memcpy(q, wide.digits + 1, static_cast<std::size_t>(d));
    q += d;
    exponent = wide.exponent - 1;
  } else {
    *q++ = '0';
    *q++ = '.';
    std::memcpy(q, s.digits, static_cast<std::size_t>(d));
    q += d;
    exponent = k;
  }
  if (!exponent_fits(exponent, e)) return asterisks(p, w, overflow);
  q = put_exponent(q, exponent, e);
  return place_number(p, negative, text, static_cast<int>(q - text), w, overflow);
}

char* put_text(char* p, const char* text, int length, int w) {
  if (w < 0) w = length;
  if (length >= w) {
    std::memcpy(p, text, static_cast<std::size_t>(w));
    return p + w;
  }
  return right_justify(p, text, length, w);
}

}  // namespace mbs
