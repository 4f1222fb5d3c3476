// Formatted writes into PDF streams: printf-like directives over tagged values,
// always with "." as the decimal separator and no thousands separator.

#include <folium/core/codepage.h>
#include <folium/core/exception.h>
#include <folium/pdf/object.h>

#include "core/number_text.h"

namespace folium {
namespace {

// Scans the format string once from left to right, copying plain characters and replacing each
// directive with the next argument in turn. The helpers turn a tagged value into an integer, a
// real or text and refuse tags that don't fit. A refusal, like an unknown type letter or a missing
// argument, ends in BadFormat, which throws, so a failed call returns no partial text. Surplus
// arguments are ignored.
[[noreturn]] void BadFormat(std::string_view fmt) {
  throw EFolium(TErrorCode::kInvalidArgument,
                "Format '" + std::string(fmt) + "' invalid or incompatible with argument");
}

// On false, v is left untouched, so callers must test the result before reading it.
bool ArgAsInteger(const TPdfArg& a, int64_t& v) {
  if (a.VType == vtInteger) v = a.VInteger;
  else if (a.VType == vtInt64) v = a.VInt64;
  else return false;
  return true;
}

// Integers are accepted too, so an 'f' or 'g' directive can take a whole number without a cast.
bool ArgAsReal(const TPdfArg& a, long double& v) {
  int64_t i;
  if (a.VType == vtExtended) v = a.VExtended;
  else if (ArgAsInteger(a, i)) v = static_cast<long double>(i);
  else return false;
  return true;
}

// Wide text goes through WideToAnsi, and numeric tags are refused rather than converted.
bool ArgAsText(const TPdfArg& a, std::string& v) {
  switch (a.VType) {
    case vtAnsiString: v = a.VAnsiString; return true;
    case vtChar: v = std::string(1, a.VChar); return true;
    case vtWideChar: v = WideToAnsi(std::u16string_view(&a.VWideChar, 1)); return true;
    case vtWideString:
    case vtUnicodeString: v = WideToAnsi(a.VUnicodeString); return true;
    default: return false;
  }
}

std::string Hex(uint64_t v, bool upper) {
  const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string out;
  // Digits come out lowest first and go in at the front: 0x1A yields "A", then "1A". Testing after
  // the body makes zero give "0" instead of an empty string.
  do {
    out.insert(out.begin(), digits[v & 0xF]);
    v >>= 4;
  } while (v != 0);
  return out;
}

}  // namespace

std::string FormatPdf(std::string_view fmt, TPdfArgs args) {
  std::string out;
  out.reserve(fmt.size() + 16 * args.size());
  size_t next = 0;
  size_t i = 0;
  while (i < fmt.size()) {
    const char c = fmt[i++];
    if (c != '%') {
      out += c;
      continue;
    }
    if (i < fmt.size() && fmt[i] == '%') {
      out += '%';
      ++i;
      continue;
    }
    // %[-][width][.precision]type
    bool left = false;
    if (i < fmt.size() && fmt[i] == '-') {
      left = true;
      ++i;
    }
    int width = 0;
    while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9') width = width * 10 + (fmt[i++] - '0');
    int precision = -1;
    if (i < fmt.size() && fmt[i] == '.') {
      ++i;
      precision = 0;
      while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9') precision = precision * 10 + (fmt[i++] - '0');
    }
    // Also catches a string that ends inside a directive, before fmt[i] and args[next] are read.
    if (i >= fmt.size() || next >= args.size() || width > 1024 || precision > 64) BadFormat(fmt);
    const char type = fmt[i++];
    const TPdfArg& arg = args[next++];
    std::string field;
    int64_t iv;
    long double rv;
    switch (type) {
      case 'd':
      case 'D':
      case 'u':
      case 'U':
        if (!ArgAsInteger(arg, iv)) BadFormat(fmt);
        // Reinterprets 32-bit values as unsigned: -1 prints as 4294967295.
        if ((type == 'u' || type == 'U') && arg.VType == vtInteger) iv = static_cast<uint32_t>(arg.VInteger);
        field = std::to_string(iv);
        // Precision is a minimum digit count that excludes the sign, so "%.3d" with -5 gives
        // "-005".
        if (precision > 0) {
          const bool neg = iv < 0;
          std::string digits = neg ? field.substr(1) : field;
          if (static_cast<int>(digits.size()) < precision)
            digits.insert(0, static_cast<size_t>(precision) - digits.size(), '0');
          field = (neg ? "-" : "") + digits;
        }
        break;
      case 'x':
      case 'X':
        if (!ArgAsInteger(arg, iv)) BadFormat(fmt);
        // Narrowing first keeps a 32-bit -1 at FFFFFFFF; sign extension would make it sixteen
        // digits.
        field = Hex(arg.VType == vtInteger ? static_cast<uint32_t>(arg.VInteger) : static_cast<uint64_t>(iv), true);
        if (precision > 0 && static_cast<int>(field.size()) < precision)
          field.insert(0, static_cast<size_t>(precision) - field.size(), '0');
        break;
      case 'f':
      case 'F':
        if (!ArgAsReal(arg, rv)) BadFormat(fmt);
        field = FloatToFixed(rv, precision < 0 ? 2 : precision);
        break;
      case 'g':
      case 'G':
        if (!ArgAsReal(arg, rv)) BadFormat(fmt);
        field = FloatToAnsiStr(rv);
        break;
      case 's':
      case 'S':
        if (!ArgAsText(arg, field)) BadFormat(fmt);
        // For text, precision is a maximum length instead.
        if (precision >= 0 && static_cast<size_t>(precision) < field.size()) field.resize(static_cast<size_t>(precision));
        break;
      default:
        BadFormat(fmt);
    }
    // Width only pads, never cuts: "%4d" with 7 gives three spaces and "7".
    if (static_cast<int>(field.size()) < width) {
      const std::string pad(static_cast<size_t>(width) - field.size(), ' ');
      field = left ? field + pad : pad + field;
    }
    out += field;
  }
  return out;
}

}  // namespace folium
