#pragma once
// The 8-bit "ANSI" code page of the library: Windows-1252. Byte strings (PDF
// names and strings, passwords, link names) are text in this code page; the
// layout's words and the component's text properties are UTF-16.

#include <cstdint>
#include <string>
#include <string_view>

#include <folium/export.h>

namespace folium {

// UTF-16 to Windows-1252; a character the code page lacks becomes "?".
// A surrogate pair counts as one character.
FOLIUM_API std::string WideToAnsi(std::u16string_view text);

// Windows-1252 to UTF-16; the five bytes the code page leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the control characters of the same value.
FOLIUM_API std::u16string AnsiToWide(std::string_view bytes);

// One byte of the code page as UTF-16.
FOLIUM_API char16_t AnsiCharToWide(uint8_t byte) noexcept;

// UTF-8 (command lines, source literals) to UTF-16; malformed sequences become U+FFFD.
FOLIUM_API std::u16string Utf8ToWide(std::string_view text);

// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
FOLIUM_API std::string WideToUtf8(std::u16string_view text);

}  // namespace folium
