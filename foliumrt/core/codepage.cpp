/*
 * Converts text between Windows-1252, UTF-16 and UTF-8. Input with no valid counterpart is
 * replaced, not reported: '?' towards the code page, U+FFFD towards UTF-16 or UTF-8. The code page
 * functions share one table for bytes 0x80 to 0x9F, read forwards by index and backwards by
 * search.
 */
#include <folium/core/codepage.h>

#include <array>

namespace folium {
namespace {

// 0x80..0x9F of Windows-1252; the rest of the code page equals Latin-1.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Gives -1 for a character outside the code page. 0x20AC is at index 0, so it becomes byte 0x80.
int WideCharToAnsiByte(char16_t ch) noexcept {
  if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF)) return ch;
  for (size_t i = 0; i < kHigh.size(); ++i)
    if (kHigh[i] == ch) return static_cast<int>(0x80 + i);
  return -1;
}

}  // namespace

char16_t AnsiCharToWide(uint8_t byte) noexcept {
  return (byte >= 0x80 && byte < 0xA0) ? kHigh[byte - 0x80] : static_cast<char16_t>(byte);
}

std::string WideToAnsi(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t ch = text[i];
    // A surrogate pair is one character and gives one '?'. A lone surrogate falls through to the
    // lookup, fails there and gives one too.
    if (ch >= 0xD800 && ch <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      ++i;
      out += '?';
      continue;
    }
    const int b = WideCharToAnsiByte(ch);
    out += b < 0 ? '?' : static_cast<char>(b);
  }
  return out;
}

std::u16string AnsiToWide(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  for (char c : bytes) out += AnsiCharToWide(static_cast<uint8_t>(c));
  return out;
}

std::u16string Utf8ToWide(std::string_view text) {
  // No sequence gives more UTF-16 units than it has bytes: the result is
  // written into storage as long as the text and cut to length at the end.
  std::u16string out(text.size(), u'\0');
  char16_t* const begin = out.data();
  char16_t* p = begin;
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    const auto b0 = static_cast<uint8_t>(text[i]);
    if (b0 < 0x80) {
      *p++ = b0;
      ++i;
      continue;
    }
    // The lead byte's high bits tell the length. Stray continuation bytes and leads from 0xF8 up
    // get 0 and are rejected.
    int len = (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 0;
    char32_t cp = len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    bool ok = len > 0 && i + static_cast<size_t>(len) <= n;
    // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    for (int k = 1; ok && k < len; ++k) {
      const auto b = static_cast<uint8_t>(text[i + static_cast<size_t>(k)]);
      if ((b & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (b & 0x3F);
    }
    if (ok) {
      // Reject overlong forms, surrogates and values past the Unicode range.
      static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
      // kMin is indexed by length: C0 80 decodes to 0, below the 0x80 that two bytes must reach.
      ok = cp >= kMin[len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    }
    if (!ok) {
      *p++ = u'\uFFFD';
      // Skips only one byte, so a valid character right after a broken lead is still read. One
      // unit per byte also keeps the output within its storage.
      ++i;
      continue;
    }
    // Four bytes become two units: 0x1F600 less 0x10000 is 0xF600, which splits into D83D and
    // DE00.
    if (cp < 0x10000) {
      *p++ = static_cast<char16_t>(cp);
    } else {
      *p++ = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      *p++ = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    }
    i += static_cast<size_t>(len);
  }
  out.resize(static_cast<size_t>(p - begin));
  return out;
}

std::string WideToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      // The reverse split: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      // UTF-8 has no form for a lone surrogate.
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      // 0x1F600 is written as F0 9F 98 80.
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

}  // namespace folium
