/*
 * Finds the places where a run of UTF-16 text can be divided, with ICU break iterators that each
 * thread opens once and uses again. A plain character test lets a caller pass over the line rules;
 * other runs go through the line iterator, whose breaks are filtered and put into the caller's
 * vector. Words too wide for a line are cut at the ends the character iterator reports. Since an
 * iterator is shared by the calls on its thread, each call sets its text before stepping and
 * replaces it with an empty one afterwards.
 */
#include "layout/line_breaks.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <memory>

#include <folium/core/exception.h>

namespace folium {

namespace {

// A false answer only sends the run to the iterator, while a wrong true would lose a break. So the
// hyphen, slash, brackets, soft hyphen, zero-width space and surrogates all answer false.
bool IsPlain(char16_t c) noexcept {
  if (c < 0x80) {
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) return true;
    switch (c) {
      case u'.': case u',': case u':': case u';': case u'\'': case u'"': case u'#': case u'&':
      case u'*': case u'@': case u'_': case u'=': case u'<': case u'>': case u'^': case u'`': case u'~':
        return true;
      default:
        return false;
    }
  }
  // Latin-1 and Latin Extended letters (not the multiplication and division
  // signs), combining diacritics, Greek and Cyrillic.
  return (c >= 0x00C0 && c <= 0x024F && c != 0x00D7 && c != 0x00F7) || (c >= 0x0300 && c <= 0x036F) ||
         (c >= 0x0386 && c <= 0x03FF && c != 0x0387) || (c >= 0x0400 && c <= 0x0481) || (c >= 0x048A && c <= 0x04FF);
}

struct TBreakIteratorClose {
  void operator()(UBreakIterator* it) const noexcept { ubrk_close(it); }
};

// One line break iterator for each thread: opening one loads its rules.
UBreakIterator* LineIterator() {
  thread_local std::unique_ptr<UBreakIterator, TBreakIteratorClose> it;
  if (!it) {
    UErrorCode status = U_ZERO_ERROR;
    it.reset(ubrk_open(UBRK_LINE, "", nullptr, 0, &status));
    // After a failed open the pointer stays null, so the next call on this thread tries again.
    if (U_FAILURE(status)) throw EFolium(TErrorCode::kSystem, "The line break rules cannot be loaded");
  }
  return it.get();
}

UBreakIterator* CharacterIterator() {
  thread_local std::unique_ptr<UBreakIterator, TBreakIteratorClose> it;
  if (!it) {
    UErrorCode status = U_ZERO_ERROR;
    it.reset(ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status));
    if (U_FAILURE(status)) throw EFolium(TErrorCode::kSystem, "The grapheme cluster rules cannot be loaded");
  }
  return it.get();
}

bool IsHangul(char32_t c) noexcept {
  switch (u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_LINE_BREAK)) {
    case U_LB_H2:
    case U_LB_H3:
    case U_LB_JL:
    case U_LB_JV:
    case U_LB_JT:
      return true;
    default:
      return false;
  }
}

char32_t CodePointBefore(std::u16string_view s, size_t at) noexcept {
  UChar32 c = 0;
  // The macro moves its index, here the by-value copy, and joins a surrogate pair into one code
  // point. It reads the unit before at, so at must be above 0.
  U16_PREV(s.data(), 0, at, c);
  return static_cast<char32_t>(c);
}

char32_t CodePointAt(std::u16string_view s, size_t at) noexcept {
  UChar32 c = 0;
  U16_NEXT(s.data(), at, s.size(), c);
  return static_cast<char32_t>(c);
}

bool SetText(UBreakIterator* it, std::u16string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  // ICU refers to the caller's characters instead of copying them, so they must stay alive while
  // the iterator steps. Callers check the length against INT32_MAX before this cast.
  ubrk_setText(it, reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()), &status);
  return U_SUCCESS(status);
}

}  // namespace

bool HasNoInnerBreak(std::u16string_view run) noexcept {
  for (const char16_t c : run)
    if (!IsPlain(c)) return false;
  return true;
}

void InnerBreaks(std::u16string_view run, std::vector<size_t>& breaks) {
  breaks.clear();
  // One unit has no inside, and ICU's offsets are 32-bit; such runs are reported as having no
  // breaks.
  if (run.size() < 2 || run.size() > INT32_MAX) return;
  UBreakIterator* it = LineIterator();
  if (!SetText(it, run)) return;
  // Starting after 0 and stopping before the end leaves inner offsets only: "well-known" gives 5,
  // and its end at 10 is dropped.
  for (int32_t at = ubrk_following(it, 0); at != UBRK_DONE && static_cast<size_t>(at) < run.size();
       at = ubrk_next(it)) {
    // Korean is written with spaces between words, which lines break at, as
    // Korean typesetting does; the rules' breaks between syllables are not taken.
    const auto here = static_cast<size_t>(at);
    if (IsHangul(CodePointBefore(run, here)) && IsHangul(CodePointAt(run, here))) continue;
    breaks.push_back(here);
  }
  // The iterator keeps no pointer into run past this call.
  SetText(it, std::u16string_view());
}

bool BreakSeparatesWords(char32_t before, char32_t after) noexcept {
  const auto spaceless = [](char32_t c) {
    switch (u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_LINE_BREAK)) {
      case U_LB_IDEOGRAPHIC:
      case U_LB_CONDITIONAL_JAPANESE_STARTER:
      case U_LB_COMPLEX_CONTEXT:
        return true;
      default:
        return false;
    }
  };
  return spaceless(before) || spaceless(after);
}

void GraphemeEnds(std::u16string_view word, std::vector<size_t>& ends) {
  ends.clear();
  if (word.empty()) return;
  UBreakIterator* it = word.size() <= INT32_MAX ? CharacterIterator() : nullptr;
  if (it == nullptr || !SetText(it, word)) {
    // A word that cannot be analysed counts as one cluster, so it is never cut.
    ends.push_back(word.size());
    return;
  }
  // An "e", a combining acute and an "x" give the ends 2 and 3: the accent stays with its letter.
  for (int32_t at = ubrk_following(it, 0); at != UBRK_DONE; at = ubrk_next(it)) ends.push_back(static_cast<size_t>(at));
  SetText(it, std::u16string_view());
  if (ends.empty() || ends.back() != word.size()) ends.push_back(word.size());
}

}  // namespace folium
