#include "layout/hyphenation.h"

#include <hyphen.h>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace folium {

namespace {

// Where Debian's hyphen-* packages install their dictionaries.
constexpr const char* kDictionaryDir = "/usr/share/hyphen";
// Words longer than this (bytes in the dictionary's encoding) are not hyphenated.
constexpr size_t kMaxWordBytes = 200;
// Tags remembered, found or not: the first so many; the rest are looked up each time.
constexpr size_t kMaxRememberedTags = 256;

}  // namespace

class THyphenator {
 public:
  THyphenator(HyphenDict* dict, std::string charset) : FDict(dict), FCharset(std::move(charset)) {}
  THyphenator(const THyphenator&) = delete;
  THyphenator& operator=(const THyphenator&) = delete;
  ~THyphenator() { hnj_hyphen_free(FDict); }

  HyphenDict* Dict() const noexcept { return FDict; }
  bool IsUtf8() const noexcept { return FDict->utf8 != 0; }
  const std::string& Charset() const noexcept { return FCharset; }

 private:
  HyphenDict* FDict;
  std::string FCharset;
};

namespace {

// "en-US" -> {"en", "US"}; nothing for a tag that is not letters, digits and
// hyphens in BCP 47's shape (the tag names a file: nothing else gets through).
bool SplitTag(std::string_view tag, std::string& language, std::string& region) {
  if (tag.empty() || tag.size() > 35) return false;
  std::vector<std::string> parts(1);
  for (const char c : tag) {
    if (c == '-' || c == '_') {
      if (parts.back().empty()) return false;
      parts.emplace_back();
    } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      parts.back() += c;
    } else {
      return false;
    }
  }
  if (parts.back().empty()) return false;
  language = parts[0];
  if (language.size() < 2 || language.size() > 3) return false;
  for (char& c : language) {
    if (c < 'A' || (c > 'Z' && c < 'a')) return false;  // letters only
    c = static_cast<char>(c | 0x20);
  }
  region.clear();
  for (size_t k = 1; k < parts.size(); ++k) {
    const std::string& p = parts[k];
    const bool letters = p.size() == 2 && std::isalpha(static_cast<unsigned char>(p[0])) &&
                         std::isalpha(static_cast<unsigned char>(p[1]));
    const bool digits = p.size() == 3 && std::isdigit(static_cast<unsigned char>(p[0])) &&
                        std::isdigit(static_cast<unsigned char>(p[1])) && std::isdigit(static_cast<unsigned char>(p[2]));
    if (letters || digits) {
      region = p;
      for (char& c : region) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      break;
    }
  }
  return true;
}

// The encoding a dictionary names on its first line ("UTF-8", "ISO8859-1").
std::string DictionaryCharset(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  if (!in || !std::getline(in, line)) return {};
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

std::unique_ptr<THyphenator> Load(const std::string& language, const std::string& region) {
  std::vector<std::string> candidates;
  if (!region.empty()) candidates.push_back(std::string(kDictionaryDir) + "/hyph_" + language + "_" + region + ".dic");
  candidates.push_back(std::string(kDictionaryDir) + "/hyph_" + language + ".dic");
  for (const std::string& path : candidates) {
    std::string charset = DictionaryCharset(path);
    if (charset.empty()) continue;
    if (HyphenDict* dict = hnj_hyphen_load(path.c_str())) return std::make_unique<THyphenator>(dict, std::move(charset));
  }
  return nullptr;
}

bool IsMark(UChar32 c) noexcept {
  const int8_t type = u_charType(c);
  return type == U_NON_SPACING_MARK || type == U_COMBINING_SPACING_MARK || type == U_ENCLOSING_MARK;
}

bool IsLetter(UChar32 c) noexcept { return u_isalpha(c) || IsMark(c); }

struct TConverterClose {
  void operator()(UConverter* c) const noexcept { ucnv_close(c); }
};

// One code point lowercased in the dictionary's encoding, appended to out;
// false when the encoding cannot hold it.
bool Encode(const THyphenator& hyphenator, UConverter* converter, UChar32 c, std::string& out) {
  c = u_tolower(c);
  if (hyphenator.IsUtf8()) {
    char bytes[U8_MAX_LENGTH];
    int32_t n = 0;
    UBool error = false;
    U8_APPEND(reinterpret_cast<uint8_t*>(bytes), n, U8_MAX_LENGTH, c, error);
    if (error) return false;
    out.append(bytes, static_cast<size_t>(n));
    return true;
  }
  if (converter == nullptr) return false;
  UChar units[2];
  int32_t count = 0;
  UBool error = false;
  U16_APPEND(units, count, 2, c, error);
  if (error) return false;
  char bytes[8];
  UErrorCode status = U_ZERO_ERROR;
  const int32_t n = ucnv_fromUChars(converter, bytes, sizeof bytes, units, count, &status);
  if (U_FAILURE(status) || n <= 0) return false;
  out.append(bytes, static_cast<size_t>(n));
  return true;
}

// The offsets in word (UTF-16 units from its start) after which the
// dictionary allows a hyphen; word holds letters and marks only.
void HyphenPoints(const THyphenator& hyphenator, UConverter* converter, std::u16string_view word,
                  std::vector<size_t>& points) {
  points.clear();
  std::string bytes;
  // For each code point: where it ends in bytes and in word, and whether it is a mark.
  struct TChar {
    size_t ByteEnd, UnitEnd;
    bool Mark;
  };
  std::vector<TChar> chars;
  for (size_t i = 0; i < word.size();) {
    UChar32 c = 0;
    U16_NEXT(word.data(), i, word.size(), c);
    if (!Encode(hyphenator, converter, c, bytes) || bytes.size() > kMaxWordBytes) return;
    chars.push_back({bytes.size(), i, IsMark(c)});
  }
  std::vector<char> hyphens(bytes.size() + 5, 0);
  char** rep = nullptr;
  int* pos = nullptr;
  int* cut = nullptr;
  const int failed =
      hnj_hyphen_hyphenate3(hyphenator.Dict(), bytes.data(), static_cast<int>(bytes.size()), hyphens.data(), nullptr,
                            &rep, &pos, &cut, kMinHyphenLeft, kMinHyphenRight, kMinHyphenLeft, kMinHyphenRight);
  for (size_t k = 0; k + 1 < chars.size(); ++k) {
    const size_t last = chars[k].ByteEnd - 1;
    // Not before a mark, and not where the spelling changes at the break
    // ("ck" to "k-k" in old German), which a soft hyphen cannot show.
    if (failed == 0 && (hyphens[last] & 1) != 0 && !chars[k + 1].Mark && (rep == nullptr || rep[last] == nullptr))
      points.push_back(chars[k].UnitEnd);
  }
  if (rep != nullptr) {
    for (size_t k = 0; k < bytes.size(); ++k) std::free(rep[k]);
    std::free(rep);
  }
  std::free(pos);
  std::free(cut);
}

}  // namespace

const THyphenator* HyphenatorFor(std::string_view languageTag) {
  std::string language, region;
  if (!SplitTag(languageTag, language, region)) return nullptr;
  static std::mutex lock;
  static std::map<std::string, std::unique_ptr<THyphenator>> known;
  const std::string key = region.empty() ? language : language + "_" + region;
  const std::lock_guard<std::mutex> guard(lock);
  const auto found = known.find(key);
  if (found != known.end()) return found->second.get();
  std::unique_ptr<THyphenator> loaded = Load(language, region);
  const THyphenator* result = loaded.get();
  if (known.size() < kMaxRememberedTags) {
    known.emplace(key, std::move(loaded));
  } else if (loaded) {
    // Kept for the process like the others: callers hold it.
    static std::vector<std::unique_ptr<THyphenator>> extra;
    extra.push_back(std::move(loaded));
  }
  return result;
}

bool InsertHyphens(const THyphenator& hyphenator, std::u16string_view run, std::u16string& out) {
  if (run.find(u'\u00AD') != std::u16string_view::npos) return false;
  std::unique_ptr<UConverter, TConverterClose> converter;
  std::vector<size_t> inserts;  // offsets in run
  std::vector<size_t> points;
  size_t i = 0;
  UChar32 before = 0;  // the code point before the word
  while (i < run.size()) {
    UChar32 c = 0;
    const size_t start = i;
    U16_NEXT(run.data(), i, run.size(), c);
    if (!u_isalpha(c)) {
      before = c;
      continue;
    }
    // A word: letters and their marks.
    size_t end = i;
    int letters = 1;
    bool lower = u_islower(c);
    while (end < run.size()) {
      size_t next = end;
      UChar32 d = 0;
      U16_NEXT(run.data(), next, run.size(), d);
      if (!IsLetter(d)) break;
      letters += IsMark(d) ? 0 : 1;
      lower = lower || u_islower(d);
      end = next;
    }
    UChar32 after = 0;
    if (end < run.size()) {
      size_t next = end;
      U16_NEXT(run.data(), next, run.size(), after);
    }
    i = end;
    const bool nextToDigit = u_isdigit(before) || u_isdigit(after);
    before = 0;
    if (letters < kMinHyphenatedWord || !lower || nextToDigit) continue;
    if (!hyphenator.IsUtf8() && !converter) {
      UErrorCode status = U_ZERO_ERROR;
      converter.reset(ucnv_open(hyphenator.Charset().c_str(), &status));
      if (U_FAILURE(status)) return false;
      ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    }
    HyphenPoints(hyphenator, converter.get(), run.substr(start, end - start), points);
    for (const size_t p : points) inserts.push_back(start + p);
  }
  if (inserts.empty()) return false;
  out.clear();
  out.reserve(run.size() + inserts.size());
  size_t from = 0;
  for (const size_t at : inserts) {
    out.append(run.substr(from, at - from));
    out.push_back(u'\u00AD');
    from = at;
  }
  out.append(run.substr(from));
  return true;
}

}  // namespace folium
