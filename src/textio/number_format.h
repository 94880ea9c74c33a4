#pragma once
// Field primitives of formatted output: each writes one field of exactly `w` characters
// at p and returns the end. A value that does not fit its field is written as w asterisks
// and `overflow` is set. Rounding is to nearest; non-finite values keep the field width.
#include <cstdint>

namespace mbs {

char* put_integer(char* p, std::int64_t value, int w, int m, bool& overflow);  // Iw, Iw.m; w 0: I0
char* put_fixed(char* p, double value, int w, int d, bool& overflow);           // Fw.d
// Fw.d with std::to_chars making the digits: the path put_fixed takes outside the range
// its own exact arithmetic covers; the same field for every value.
char* put_fixed_to_chars(char* p, double value, int w, int d, bool& overflow);
// Gw.d / Gw.dEe (e 0: default exponent). scale_one: the 1P scale factor of list output,
// which affects only the exponent form (one nonzero digit before the point).
char* put_general(char* p, double value, int w, int d, int e, bool scale_one, bool& overflow);
char* put_text(char* p, const char* text, int length, int w);  // Aw (w < 0: A)

}  // namespace mbs
