/*
 * Handles mixed left-to-right and right-to-left UTF-16 text on top of ICU. MayNeedBidi is a cheap
 * scan that tells whether the full algorithm could matter; ResolveLevels then gives each code unit
 * an embedding level, and VisualOrder turns such levels into display order. The remaining
 * functions answer questions about direction and produce reversed text with mirrored characters.
 */
#include "layout/bidi.h"

#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <memory>

#include <folium/core/exception.h>

namespace folium {

namespace {

struct TBidiCloser {
  void operator()(UBiDi* bidi) const noexcept { ubidi_close(bidi); }
};

}  // namespace

// May answer true needlessly, since a surrogate pair is judged by its high half alone: U+10900 is
// D802 DD00, and D802 settles it.
bool MayNeedBidi(std::u16string_view text) noexcept {
  for (const char16_t c : text) {
    if (c < 0x0590) continue;
    // Hebrew to Arabic Extended (Syriac, Thaana, N'Ko, Samaritan, Mandaic).
    if (c <= 0x08FF) return true;
    // The marks and controls: RLM, ALM, the embeddings, overrides and isolates.
    if (c == 0x200F || c == 0x061C || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069)) return true;
    // Hebrew and Arabic presentation forms.
    if (c >= 0xFB1D && c <= 0xFEFC && !(c >= 0xFE00 && c <= 0xFE6F)) return true;
    // The high surrogates of U+10800-10FFF and U+1E800-1EFFF (old
    // right-to-left scripts, Adlam, Arabic mathematical letters).
    if (c == 0xD802 || c == 0xD803 || c == 0xD83A || c == 0xD83B) return true;
  }
  return false;
}

// Returns 0 for left-to-right, 1 for right-to-left and -1 when no strong character exists, as in
// empty or digits-only text.
int FirstStrongDirection(std::u16string_view text) noexcept {
  switch (ubidi_getBaseDirection(text.data(), static_cast<int32_t>(text.size()))) {
    case UBIDI_LTR: return 0;
    case UBIDI_RTL: return 1;
    default: return -1;
  }
}

// At paragraph level 0, two Latin letters followed by two Hebrew ones give 0, 0, 1, 1.
void ResolveLevels(std::u16string_view text, uint8_t paragraphLevel, std::vector<uint8_t>& levels) {
  levels.assign(text.size(), paragraphLevel);
  if (text.empty()) return;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UBiDi, TBidiCloser> bidi(ubidi_openSized(static_cast<int32_t>(text.size()), 0, &status));
  if (U_SUCCESS(status))
    ubidi_setPara(bidi.get(), text.data(), static_cast<int32_t>(text.size()), paragraphLevel, nullptr, &status);
  // A failed open or setPara leaves its error in status, so the later calls are skipped and one
  // check covers them all.
  const UBiDiLevel* resolved = U_SUCCESS(status) ? ubidi_getLevels(bidi.get(), &status) : nullptr;
  if (U_FAILURE(status) || resolved == nullptr)
    throw EFolium(TErrorCode::kSystem, std::string("Bidirectional text could not be resolved: ") + u_errorName(status));
  // The array belongs to the UBiDi object, so it must be copied before bidi closes it.
  levels.assign(resolved, resolved + text.size());
}

// Each entry of order is the logical index shown at that position: levels 0, 0, 1, 1 give 0, 1, 3,
// 2.
void VisualOrder(const std::vector<uint8_t>& levels, std::vector<int32_t>& order) {
  order.resize(levels.size());
  if (levels.empty()) return;
  std::vector<int32_t> logicalAt(levels.size());
  // ICU gives, for each visual position, the logical index there.
  ubidi_reorderVisual(levels.data(), static_cast<int32_t>(levels.size()), logicalAt.data());
  order = std::move(logicalAt);
}

// Arabic digits do not count, having a class of their own, but the invisible mark U+200F does.
bool HasRightToLeftLetter(std::u16string_view text) noexcept {
  for (size_t i = 0; i < text.size();) {
    UChar32 c = 0;
    U16_NEXT(text.data(), i, text.size(), c);
    const UCharDirection d = u_charDirection(c);
    if (d == U_RIGHT_TO_LEFT || d == U_RIGHT_TO_LEFT_ARABIC) return true;
  }
  return false;
}

// Walks back by code point so that surrogate pairs keep their inner order. "(ab)" becomes "(ba)",
// each bracket being swapped for its mirror image.
std::u16string MirroredReversed(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = text.size(); i > 0;) {
    UChar32 c = 0;
    U16_PREV(text.data(), 0, i, c);
    c = u_charMirror(c);
    if (U_IS_BMP(c)) {
      out += static_cast<char16_t>(c);
    } else {
      out += static_cast<char16_t>(U16_LEAD(c));
      out += static_cast<char16_t>(U16_TRAIL(c));
    }
  }
  return out;
}

}  // namespace folium
