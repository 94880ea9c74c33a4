#include "textio/number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace mbs {
namespace {

// Each helper writes one field and checks that exactly w characters came out.
struct Field {
  std::string text;
  bool overflow = false;
};

template <typename Put>
Field field(int w, Put put) {
  std::vector<char> room(static_cast<std::size_t>(w) + 64, '#');
  Field f;
  char* end = put(room.data(), f.overflow);
  f.text.assign(room.data(), end);
  return f;
}

Field integer(std::int64_t value, int w, int m = -1) {
  return field(w == 0 ? 24 : w, [&](char* p, bool& o) { return put_integer(p, value, w, m, o); });
}
Field fixed(double value, int w, int d) {
  return field(w, [&](char* p, bool& o) { return put_fixed(p, value, w, d, o); });
}
Field general(double value, int w, int d, int e = 0, bool scale_one = false) {
  return field(w, [&](char* p, bool& o) { return put_general(p, value, w, d, e, scale_one, o); });
}

std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }
std::string stars(int n) { return std::string(static_cast<std::size_t>(n), '*'); }

struct IntegerCase {
  std::int64_t value;
  int w, m;
  std::string expected;
};

TEST(PutInteger, Table) {
  const IntegerCase cases[] = {
      {42, 5, -1, "   42"},
      {-42, 5, -1, "  -42"},
      {-99, 3, -1, "-99"},
      {-100, 3, -1, "***"},
      {1000, 3, -1, "***"},
      {7, 3, 3, "007"},
      {-7, 5, 3, " -007"},
      {0, 4, 0, "    "},  // Iw.0 writes a zero as blanks
      {0, 4, -1, "   0"},
      {123, 0, -1, "123"},  // I0: the minimal width
      {-5, 0, -1, "-5"},
      {0, 0, -1, "0"},
      {2147483647, 10, -1, "2147483647"},
      {-999999999, 10, -1, "-999999999"},
      {-1000000000, 10, -1, "**********"},
      {std::numeric_limits<std::int64_t>::min(), 20, -1, "-9223372036854775808"},
      {42, 12, -1, "          42"},
  };
  for (const IntegerCase& c : cases) {
    Field f = integer(c.value, c.w, c.m);
    EXPECT_EQ(f.text, c.expected) << "I" << c.w << "." << c.m << " of " << c.value;
    EXPECT_EQ(f.overflow, c.expected.find('*') != std::string::npos) << "I" << c.w << " of " << c.value;
  }
}

struct RealCase {
  double value;
  int w, d;
  std::string expected;
};

TEST(PutFixed, Table) {
  const double inf = std::numeric_limits<double>::infinity();
  const RealCase cases[] = {
      {0.5, 10, 6, "  0.500000"},
      {-0.5, 10, 6, " -0.500000"},
      {12345.5, 10, 6, "**********"},  // five digits before the point
      {0.0, 16, 8, "      0.00000000"},
      {-0.0, 16, 8, "      0.00000000"},   // a negative zero carries no sign
      {-1e-12, 16, 8, "     -0.00000000"},  // a negative value rounding to zero keeps it
      {0.00123456, 16, 8, "      0.00123456"},
      {-0.0456, 16, 8, "     -0.04560000"},
      {-19.25, 16, 8, "    -19.25000000"},
      {9999999.99999999, 16, 8, "9999999.99999999"},
      {10000000.0, 16, 8, stars(16)},
      {-999999.99999999, 16, 8, "-999999.99999999"},
      {-1000000.0, 16, 8, stars(16)},
      {0.000000004, 16, 8, "      0.00000000"},
      {0.000000006, 16, 8, "      0.00000001"},
      {0.5, 5, 3, "0.500"},
      {0.5, 4, 3, ".500"},  // the zero before the point goes when the width is short
      {-0.5, 5, 3, "-.500"},
      {-0.5, 4, 3, "****"},
      {2.7, 5, 0, "   3."},
      {0.4, 2, 0, "0."},
      {0.0, 1, 0, "*"},  // a lone point is no number
      {9.96, 3, 1, "***"},  // rounds to 10.0
      {9.96, 4, 1, "10.0"},
      {1e300, 6, 2, stars(6)},
      {1.5, 20, 5, "             1.50000"},
      {1e22, 30, 2, blanks(4) + "10000000000000000000000.00"},
      {inf, 8, 3, "Infinity"},
      {inf, 6, 3, "   Inf"},
      {-inf, 9, 3, "-Infinity"},
      {-inf, 5, 3, " -Inf"},
      {-inf, 3, 1, "***"},
      {std::nan(""), 5, 1, "  NaN"},
  };
  for (const RealCase& c : cases) {
    Field f = fixed(c.value, c.w, c.d);
    EXPECT_EQ(f.text, c.expected) << "F" << c.w << "." << c.d << " of " << c.value;
    EXPECT_EQ(f.overflow, c.expected.find('*') != std::string::npos) << "F" << c.w << "." << c.d << " of " << c.value;
  }
}

TEST(PutFixed, WideFieldBeyondTheStackBuffer) {
  Field f = fixed(-1.25, 200, 100);
  std::string expected = blanks(97) + "-1.25" + std::string(98, '0');
  EXPECT_EQ(f.text, expected);
}

// F16.8 against the C library for values that fit the field: every digit must agree.
TEST(PutFixed, SweepAgainstPrintf) {
  std::mt19937_64 random(20240611);
  std::uniform_real_distribution<double> exponent(-12.0, 6.99);
  std::uniform_int_distribution<int> sign(0, 1);
  char expected[64];
  int mismatches = 0;
  for (int i = 0; i < 1'000'000 && mismatches < 10; ++i) {
    double magnitude = std::pow(10.0, exponent(random));
    double value = sign(random) ? -magnitude : magnitude;
    if (value <= -1e6) continue;  // no room for the sign
    std::snprintf(expected, sizeof expected, "%16.8f", value);
    Field f = fixed(value, 16, 8);
    if (f.text != expected || f.overflow) {
      ADD_FAILURE() << "F16.8 of " << std::hexfloat << value << ": " << f.text << " vs " << expected;
      ++mismatches;
    }
  }
}

// put_fixed makes most fields with its own integer arithmetic; put_fixed_to_chars takes
// the digits from std::to_chars. Every field must come out the same from both.
std::string fixed_by_to_chars(double value, int w, int d, bool& overflow) {
  std::vector<char> room(static_cast<std::size_t>(w) + 64, '#');
  return std::string(room.data(), put_fixed_to_chars(room.data(), value, w, d, overflow));
}

// Fails (and prints the case) unless both paths write the same field; returns whether they did.
bool same_as_to_chars(double value, int w, int d) {
  bool overflow = false;
  std::string expected = fixed_by_to_chars(value, w, d, overflow);
  Field f = fixed(value, w, d);
  if (f.text == expected && f.overflow == overflow) return true;
  ADD_FAILURE() << "F" << w << "." << d << " of " << std::hexfloat << value << std::defaultfloat << " (" << value
                << "): [" << f.text << "] vs to_chars [" << expected << "]";
  return false;
}

TEST(PutFixed, HardCasesAgreeWithToChars) {
  const double values[] = {
      // Binary fractions, exact ties at some decimal (1/512 = 0.001953125 at the 8th).
      0.125, 0.375, 0.0625, 0.5, 2.5, 3.5, 0.03125, 0.015625, 0.0078125, 1.0 / 512, 3.0 / 512, 1025.0 / 512,
      std::ldexp(1.0, -27), std::ldexp(1.0, -30), 1.0 + std::ldexp(1.0, -27), 12345.125, 0.5e-8, 1.5e-8, 2.5e-8,
      // Rounding boundaries and their neighbours.
      0.000000005, 0.000000015, 0.123456785, 0.123456775, 1.000000005, 0.99999999499999994, 0.999999995,
      // Carries that lengthen the integer part.
      9.999999995, 99.9999999951, 999999.999999995, 9999999.999999995, 9999999.99999999, 0.9999999999,
      // The largest values of F16.8 and the smallest beyond.
      9999999.999999994, 9999999.9999999944, -999999.999999994, -999999.999999995, 10000000.0, -1000000.0,
      // Negatives rounding to zero, zeros, tiny and subnormal values.
      -1e-12, -4.9e-9, -5e-9, -5.1e-9, 0.0, -0.0, 1e-300, -1e-300, 4.9e-324, 2.2250738585072014e-308, 1e-25,
      std::ldexp(1.0, -80), std::ldexp(1.0, -90), std::ldexp(1.0, -100),
      // A few units of the 17th to 19th decimal: the longest shifts that still round up.
      1e-17, 2.5e-17, 6e-18, 1e-19, 5e-20, 3e-20,
      // Integers and large values near the edge of the integer arithmetic.
      1.0, 42.0, 1e6, 1e7, 1e9, 1e15, std::ldexp(1.0, 44), std::ldexp(1.0, 44) - 1, std::ldexp(1.0, 52),
      std::ldexp(1.0, 53) - 1, 1e19, 1.8446744073709552e19, 1e20, 1e22, 0.1, 0.2, 0.3, 1.0 / 3, 2.0 / 3,
  };
  const int layouts[][2] = {{16, 8}, {10, 6}, {5, 0}, {3, 0}, {1, 0}, {4, 1}, {20, 1}, {10, 2}, {12, 3},
                            {24, 15}, {30, 15}, {12, 8}, {11, 8}, {10, 8}, {9, 8}, {30, 17}, {30, 19}, {30, 20},
                            {40, 25}, {24, 0}};
  for (double base : values) {
    for (double value : {base, -base, std::nextafter(base, 0.0), std::nextafter(base, 1e300),
                         -std::nextafter(base, 1e300)}) {
      for (const auto& layout : layouts) same_as_to_chars(value, layout[0], layout[1]);
    }
  }
}

// Ties and boundaries head on. j / 2^(d + 1) for odd j is an exact tie at d decimals
// (j x 5^d / 2 units), which rounds to the even neighbour; (k + 1/2) / 10^d is not
// exact in binary and lands just beside the boundary, as do its neighbours.
TEST(PutFixed, DecimalBoundariesAgreeWithToChars) {
  int failures = 0;
  for (int d : {0, 1, 2, 3, 8, 15}) {
    const double unit = std::pow(10.0, -d);
    for (std::int64_t k = 0; k < 3000 && failures < 10; ++k) {
      const double tie = std::ldexp(static_cast<double>(2 * k + 1), -(d + 1));
      const double middle = (static_cast<double>(k) + 0.5) * unit;
      for (double value : {tie, -tie, std::nextafter(tie, 0.0), std::nextafter(tie, 1.0), middle,
                           std::nextafter(middle, 0.0), std::nextafter(middle, 1.0), -middle}) {
        if (!same_as_to_chars(value, 24, d)) ++failures;
      }
    }
  }
}

TEST(PutFixed, RandomSweepAgreesWithToChars) {
  std::mt19937_64 random(20261218);
  std::uniform_real_distribution<double> exponent(-12.0, 9.0);
  std::uniform_int_distribution<int> sign(0, 1);
  const int layouts[][2] = {{16, 8}, {16, 8}, {10, 6}, {12, 3}, {8, 0}, {20, 10}, {24, 15}, {30, 19}, {7, 5}};
  int failures = 0;
  for (int i = 0; i < 400'000 && failures < 10; ++i) {
    double magnitude = std::pow(10.0, exponent(random));
    double value = sign(random) ? -magnitude : magnitude;
    const auto& layout = layouts[i % std::size(layouts)];
    if (!same_as_to_chars(value, layout[0], layout[1])) ++failures;
  }
}

struct GeneralCase {
  double value;
  int w, d, e;
  bool scale_one;
  std::string expected;
};

// Expected fields derived by hand: F form in w - n columns and n blanks when
// 0.1 <= |x| < 10^d after rounding to d digits, E form otherwise.
TEST(PutGeneral, Table) {
  const double inf = std::numeric_limits<double>::infinity();
  const GeneralCase cases[] = {
      {0.5, 20, 6, 0, false, blanks(8) + "0.500000" + blanks(4)},
      {0.001234, 20, 6, 0, false, blanks(8) + "0.123400E-02"},
      {0.0, 20, 6, 0, false, blanks(9) + "0.00000" + blanks(4)},
      {-0.0, 20, 6, 0, false, blanks(9) + "0.00000" + blanks(4)},
      {2.0, 20, 6, 0, false, blanks(9) + "2.00000" + blanks(4)},
      {36.0, 20, 6, 0, false, blanks(9) + "36.0000" + blanks(4)},
      {-19.25, 20, 6, 0, false, blanks(8) + "-19.2500" + blanks(4)},
      {9.999994, 20, 6, 0, false, blanks(9) + "9.99999" + blanks(4)},
      {9.9999996, 20, 6, 0, false, blanks(9) + "10.0000" + blanks(4)},  // rounding moves k
      {999999.4, 20, 6, 0, false, blanks(9) + "999999." + blanks(4)},
      {999999.6, 20, 6, 0, false, blanks(8) + "0.100000E+07"},  // rounds to 10^d: E form
      {0.09999996, 20, 6, 0, false, blanks(8) + "0.100000" + blanks(4)},
      {0.0999994, 20, 6, 0, false, blanks(8) + "0.999994E-01"},
      {-1.5e-300, 20, 6, 0, false, blanks(7) + "-0.150000-299"},  // three-digit exponent
      {1e100, 20, 6, 0, false, blanks(8) + "0.100000+101"},
      {1.0, 12, 4, 3, false, blanks(2) + "1.000" + blanks(5)},
      {1e10, 12, 4, 1, false, stars(12)},  // the exponent needs two digits
      {0.001234, 10, 6, 0, false, stars(10)},
      {0.001234, 11, 6, 0, false, ".123400E-02"},
      {123456.0, 10, 3, 0, false, " 0.123E+06"},
      {inf, 20, 6, 0, false, blanks(12) + "Infinity"},
      {std::nan(""), 20, 6, 0, false, blanks(17) + "NaN"},
      // The list-directed forms: 1PG24.15E3 and 1PG15.7E2.
      {0.001, 24, 15, 3, true, "  1.000000000000000E-003"},
      {1.0, 24, 15, 3, true, blanks(3) + "1.00000000000000" + blanks(5)},
      {-19.25, 24, 15, 3, true, "  -19.2500000000000     "},
      {0.0, 24, 15, 3, true, blanks(3) + "0.00000000000000" + blanks(5)},
      {1e20, 24, 15, 3, true, "  1.000000000000000E+020"},
      {-1.5e-300, 24, 15, 3, true, " -1.500000000000000E-300"},
      {123456789012345678.0, 24, 15, 3, true, "  1.234567890123457E+017"},
      {1.5, 15, 7, 2, true, "   1.500000    "},
      {static_cast<double>(0.001f), 15, 7, 2, true, "  1.0000000E-03"},
  };
  for (const GeneralCase& c : cases) {
    Field f = general(c.value, c.w, c.d, c.e, c.scale_one);
    EXPECT_EQ(f.text, c.expected) << (c.scale_one ? "1P" : "") << "G" << c.w << "." << c.d << "E" << c.e << " of "
                                  << c.value;
    EXPECT_EQ(f.overflow, c.expected.find('*') != std::string::npos) << "G of " << c.value;
  }
}

// G20.6 against a layout built from the C library's digits: the F form is "%.*f" with
// d - k decimals, the E form the "%.*e" digits moved behind "0.".
std::string g20_6_oracle(double x) {
  char sci[64];
  std::snprintf(sci, sizeof sci, "%.5e", std::fabs(x));  // d.ddddde+XX
  int k = std::atoi(sci + 8) + 1;
  std::string body;
  if (k >= 0 && k <= 6) {
    char f[64];
    std::snprintf(f, sizeof f, "%.*f", 6 - k, std::fabs(x));
    body = f;
    if (k == 6) body += '.';
    body = (x < 0 ? "-" : "") + body;
    return blanks(16 - static_cast<int>(body.size())) + body + blanks(4);
  }
  std::string digits = std::string(1, sci[0]) + std::string(sci + 2, 5);
  char exponent[16];
  if (std::abs(k) <= 99) {
    std::snprintf(exponent, sizeof exponent, "E%c%02d", k < 0 ? '-' : '+', std::abs(k));
  } else {
    std::snprintf(exponent, sizeof exponent, "%c%03d", k < 0 ? '-' : '+', std::abs(k));
  }
  body = (x < 0 ? "-0." : "0.") + digits + exponent;
  return blanks(20 - static_cast<int>(body.size())) + body;
}

TEST(PutGeneral, SweepAgainstPrintfDigits) {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> exponent(-300.0, 300.0);
  std::uniform_real_distribution<double> near_boundary(-2.0, 7.0);
  std::uniform_int_distribution<int> sign(0, 1);
  int mismatches = 0;
  for (int i = 0; i < 200'000 && mismatches < 10; ++i) {
    double magnitude = std::pow(10.0, i % 2 ? exponent(random) : near_boundary(random));
    double value = sign(random) ? -magnitude : magnitude;
    Field f = general(value, 20, 6);
    std::string expected = g20_6_oracle(value);
    if (f.text != expected) {
      ADD_FAILURE() << "G20.6 of " << std::hexfloat << value << ": [" << f.text << "] vs [" << expected << "]";
      ++mismatches;
    }
  }
}

TEST(PutText, WidthRules) {
  char room[32];
  auto text = [&](const char* value, int w) {
    return std::string(room, put_text(room, value, static_cast<int>(std::char_traits<char>::length(value)), w));
  };
  EXPECT_EQ(text(" The slope for trait", 24), "     The slope for trait");  // A24 of 20 characters
  EXPECT_EQ(text("Animal", 3), "Ani");
  EXPECT_EQ(text("abc ", -1), "abc ");  // A: as stored, trailing blank included
  EXPECT_EQ(text("", 2), "  ");
}

}  // namespace
}  // namespace mbs
