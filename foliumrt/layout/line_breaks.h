#pragma once
// Where lines may break inside a run of text without blanks (Unicode's line
// breaking algorithm, through ICU), and where a word too wide for any line is
// cut (at grapheme cluster boundaries).

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace folium {

// Whether a run made only of these characters has no break opportunity
// inside: Latin, Greek and Cyrillic letters, combining marks, digits and the
// punctuation that never separates them (full stops, commas, colons, quotes).
// Runs of them, nearly all of the text in most documents, skip the break
// iterator.
bool HasNoInnerBreak(std::u16string_view run) noexcept;

// The offsets inside run (never 0 nor run.size()) before which a line may
// break, in order. run holds no blanks; the text around it is taken as blanks.
// Hangul syllables are not broken between: Korean breaks at its spaces.
void InnerBreaks(std::u16string_view run, std::vector<size_t>& breaks);

// Whether the break between before and after separates characters of a
// script written without spaces (ideographs, kana, Thai, Lao, Khmer,
// Myanmar): its two sides are separate words, set without a
// gap. Elsewhere (after a hyphen, a slash) the two sides stay one word.
bool BreakSeparatesWords(char32_t before, char32_t after) noexcept;

// The end of the longest prefix of word, at a grapheme cluster boundary, whose
// width fitsWidth(prefix) accepts; the first cluster's end when none does (a
// line always takes one), and 0 only for an empty word. fitsWidth is asked
// about O(log n) prefixes.
template <class F>
size_t FittingPrefix(std::u16string_view word, F&& fitsWidth);

// The grapheme cluster boundaries of word after 0, word.size() last.
void GraphemeEnds(std::u16string_view word, std::vector<size_t>& ends);

template <class F>
size_t FittingPrefix(std::u16string_view word, F&& fitsWidth) {
  std::vector<size_t> ends;
  GraphemeEnds(word, ends);
  if (ends.empty()) return 0;
  // Widths grow with the prefix: the last end that fits, by bisection.
  size_t lo = 0, hi = ends.size();  // ends[lo - 1] fits (lo == 0: none known); ends[hi] does not
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    if (fitsWidth(word.substr(0, ends[mid])))
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo == 0 ? ends[0] : ends[lo - 1];
}

}  // namespace folium
