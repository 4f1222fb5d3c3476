#pragma once
// Numbers as 8-bit text for PDF output. The decimal separator is always "."
// whatever the process locale; nothing here reads or changes the locale.

#include <cstdint>
#include <string>

namespace folium {

// Decimal digits with a leading "-" for negative values.
std::string IntToAnsiStr(int32_t value);

// Upper-case hexadecimal, left-padded with "0" to at least `digits` characters.
// A negative value is written as its 32-bit two's complement (8 digits).
std::string IntToAnsiHex(int32_t value, int32_t digits);

// Shortest text with at most 15 significant digits: fixed notation for magnitudes
// from 0.00001 with at most 15 integer digits, otherwise scientific ("1E-6").
std::string FloatToAnsiStr(long double value);

// The single 8-bit character with code x.
inline std::string AnsiChr(uint8_t x) { return std::string(1, static_cast<char>(x)); }

// Fixed notation with `decimals` digits after the point (as "%.Nf" does in the C locale).
std::string FloatToFixed(long double value, int decimals);

// Appends value rounded to at most `decimals` digits after the point (0 to 6)
// in its shortest form: no trailing zeros, no lone point, never "-0"
// (2.50 is "2.5", -0.001 at two decimals is "0"). Magnitudes from 1e15 are
// written as whole numbers, never in exponent form; NaN and infinities as "0".
void AppendShortNumber(std::string& out, double value, int decimals);

// Appends the decimal digits of value, with a leading "-" when negative.
void AppendInteger(std::string& out, int64_t value);

}  // namespace folium
