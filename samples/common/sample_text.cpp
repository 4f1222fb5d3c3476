#include "sample_text.h"

#include <cstdint>

namespace folium::samples {

namespace {

// Tab, line feed, form feed and carriage return are the controls text files
// carry; C0 and C1 controls and DEL are not.
bool IsControl(char32_t c) noexcept {
  if (c == U'\t' || c == U'\n' || c == U'\f' || c == U'\r') return false;
  return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// Decodes one UTF-8 sequence at bytes[i], advancing i; false for a malformed,
// overlong or surrogate sequence or a value beyond U+10FFFF.
bool NextUtf8(std::string_view bytes, size_t& i, char32_t& c) noexcept {
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(bytes[k]); };
  const uint8_t lead = byte(i);
  size_t length;
  char32_t min;
  if (lead < 0x80) {
    c = lead;
    ++i;
    return true;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, min = 0x80, c = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, min = 0x800, c = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, min = 0x10000, c = lead & 0x07;
  } else {
    return false;
  }
  if (bytes.size() - i < length) return false;
  for (size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return false;
    c = (c << 6) | (byte(i + k) & 0x3F);
  }
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
  i += length;
  return true;
}

bool IsUtf8Text(std::string_view bytes) noexcept {
  for (size_t i = 0; i < bytes.size();) {
    char32_t c;
    if (!NextUtf8(bytes, i, c) || IsControl(c)) return false;
  }
  return true;
}

// Code page 1252 gives 0x80 to 0x9F printable characters, all but five
// bytes it leaves undefined.
bool IsWindows1252Text(std::string_view bytes) noexcept {
  for (const char ch : bytes) {
    const auto b = static_cast<uint8_t>(ch);
    if (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D) return false;
    if (b < 0x80 && IsControl(b)) return false;
  }
  return true;
}

}  // namespace

bool IsText(std::string_view bytes, TTextEncoding encoding) noexcept {
  // A PDF written without compression can be all printable ASCII; its header
  // still says what it is.
  if (bytes.starts_with("%PDF-")) return false;
  if (IsUtf8Text(bytes)) return true;
  return encoding == TTextEncoding::Utf8OrWindows1252 && IsWindows1252Text(bytes);
}

}  // namespace folium::samples
