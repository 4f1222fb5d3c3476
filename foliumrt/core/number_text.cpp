/*
 * Formats decimal numbers with std::to_chars into stack buffers, then trims or rearranges the
 * characters; hexadecimal digits are peeled off directly. FloatToAnsiStr takes its digits from a
 * scientific rendering and writes a large or small exponent through IntToAnsiStr.
 * AppendShortNumber works on a scaled integer instead, hands the whole part to AppendInteger and
 * turns to FloatToFixed for large values. The functions share no changing state, so they can be
 * called in any order.
 */
#include "core/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace folium {

std::string IntToAnsiStr(int32_t value) {
  char buf[16];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, res.ptr);
}

std::string IntToAnsiHex(int32_t value, int32_t digits) {
  static const char kHex[] = "0123456789ABCDEF";
  // Unsigned, so that the shift brings in zeros and the loop ends for negative input too: -1 gives
  // FFFFFFFF, which just fills buf.
  uint32_t v = static_cast<uint32_t>(value);
  char buf[8];
  int n = 0;
  do {
    buf[7 - n] = kHex[v & 0xF];
    v >>= 4;
    ++n;
  } while (v != 0);
  std::string out;
  // digits is only a minimum: 0x1F becomes "001F" at four digits and stays "1F" at one.
  if (digits > n) out.assign(static_cast<size_t>(digits - n), '0');
  out.append(buf + 8 - n, buf + 8);
  return out;
}

std::string FloatToAnsiStr(long double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  if (value == 0) return "0";

  // Round to 15 significant digits first; the exponent after rounding decides the notation.
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
  std::string sci(buf, res.ptr);  // e.g. "-1.23450000000000e-06"
  const size_t epos = sci.find('e');
  const int exponent = std::atoi(sci.c_str() + epos + 1);
  std::string mantissa = sci.substr(0, epos);
  const bool negative = mantissa[0] == '-';
  if (negative) mantissa.erase(0, 1);
  std::string digits;
  for (char c : mantissa)
    if (c != '.') digits += c;
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  std::string out = negative ? "-" : "";
  const bool fixed = exponent >= -5 && exponent < 15;
  if (fixed) {
    if (exponent < 0) {
      out += "0.";
      // 0.00012 has exponent -4, so three zeros go before its digits "12".
      out.append(static_cast<size_t>(-exponent - 1), '0');
      out += digits;
    } else {
      // 1234.5 has exponent 3 and digits "12345", so four digits precede the point; 1200 has
      // digits "12" and gets its two trimmed zeros back.
      const size_t intDigits = static_cast<size_t>(exponent) + 1;
      if (digits.size() <= intDigits) {
        out += digits;
        out.append(intDigits - digits.size(), '0');
      } else {
        out += digits.substr(0, intDigits);
        out += '.';
        out += digits.substr(intDigits);
      }
    }
  } else {
    out += digits.substr(0, 1);
    if (digits.size() > 1) {
      out += '.';
      out += digits.substr(1);
    }
    out += 'E';
    out += IntToAnsiStr(exponent);
  }
  return out;
}

std::string FloatToFixed(long double value, int decimals) {
  char buf[512];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  if (res.ec != std::errc()) {
    // Astronomically large values only: fall back to the scientific form.
    res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, decimals);
  }
  std::string out(buf, res.ptr);
  // "-0.000" reads as a negative zero to people and to some readers: print "0.000".
  if (out[0] == '-' && out.find_first_not_of("-0.") == std::string::npos) out.erase(0, 1);
  return out;
}

void AppendInteger(std::string& out, int64_t value) {
  char buf[24];
  const auto res = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, res.ptr);
}

void AppendShortNumber(std::string& out, double value, int decimals) {
  static constexpr int64_t kScale[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
  decimals = decimals < 0 ? 0 : decimals > 6 ? 6 : decimals;
  const int64_t scale = kScale[decimals];
  const double scaled = std::round(value * static_cast<double>(scale));
  // A negated less-than, because NaN fails every comparison and must enter this branch too; below
  // it the cast to int64_t stays in range.
  if (!(std::fabs(scaled) < 1e15)) {
    if (std::isfinite(value)) out += FloatToFixed(value, 0);
    else out += '0';
    return;
  }
  auto v = static_cast<int64_t>(scaled);
  // The sign comes from the rounded integer, so a value that rounded to 0 gets no minus.
  if (v < 0) {
    out += '-';
    v = -v;
  }
  AppendInteger(out, v / scale);
  int64_t fraction = v % scale;
  if (fraction == 0) return;
  int digits = decimals;
  // Ends because fraction is not 0 here: 2.05 at three decimals has fraction 50, which becomes 5
  // with digits 2.
  while (fraction % 10 == 0) {
    fraction /= 10;
    --digits;
  }
  char buf[8];
  // Filling exactly digits places from the right keeps leading zeros, so 5 over two places gives
  // "05".
  for (int i = digits - 1; i >= 0; --i) {
    buf[i] = static_cast<char>('0' + fraction % 10);
    fraction /= 10;
  }
  out += '.';
  out.append(buf, static_cast<size_t>(digits));
}

}  // namespace folium
