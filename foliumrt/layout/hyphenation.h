#pragma once
// Hyphenation by the patterns of libhyphen's dictionaries (Debian's hyphen-*
// packages), chosen by a language tag.

#include <string>
#include <string_view>

namespace folium {

class THyphenator;

// The hyphenator for a BCP 47 language tag ("en-US", "de-DE", "de"): the
// dictionary for language and region, else the language's own; nullptr when
// the tag is empty or malformed or no dictionary is installed. Dictionaries
// are loaded once for the process and kept.
const THyphenator* HyphenatorFor(std::string_view languageTag);

// The shortest word hyphenated, and the fewest characters left before the
// first hyphen and after the last (the dictionary may ask for more).
inline constexpr int kMinHyphenatedWord = 5;
inline constexpr int kMinHyphenLeft = 2;
inline constexpr int kMinHyphenRight = 3;

// run (a text without blanks) with a soft hyphen at every place the
// dictionary allows a word to be hyphenated, into out; false, leaving out
// untouched, when there is none. Words are the runs of letters (with their
// marks) between other characters; words shorter than kMinHyphenatedWord,
// written in capitals only, touching a digit, or in a run that already holds
// soft hyphens (the author's own) are left whole.
bool InsertHyphens(const THyphenator& hyphenator, std::u16string_view run, std::u16string& out);

}  // namespace folium
