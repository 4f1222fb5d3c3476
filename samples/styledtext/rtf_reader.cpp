// The RTF reader: a tokenizer over the bytes and a stack of group states.

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <iconv.h>

#include <folium/core/codepage.h>
#include <folium/core/exception.h>

#include "rtf.h"

namespace styledtext {

namespace {

using folium::EFormatError;
using folium::TFontPitch;
using folium::TFontStyle;
using folium::TFontStyles;

// Where a group's content goes: into paragraphs, the font or colour table, or the list item's
// text. Bullet only looks for the word that marks a bulleted paragraph, and Skip drops everything.
enum class TDest : uint8_t { Text, FontTable, ColorTable, ListText, Bullet, Skip };

// The properties that braces scope. OpenGroup copies the top state and CloseGroup drops it, so a
// change made inside a group ends with that group.
struct TGroupState {
  TDest Dest = TDest::Text;
  int32_t FontIndex = -1;  // -1: the document's default font
  int32_t ColorIndex = 0;
  int32_t HalfPoints = 24;
  TFontStyles Style;
  int32_t Uc = 1;  // bytes of fallback after each \uN
  TParaFormat Para;
};

struct TFontEntry {
  std::u16string Name;
  uint8_t Charset = 0;
  TFontPitch Pitch = TFontPitch::fpDefault;
};

struct TColorEntry {
  int32_t Red = 0, Green = 0, Blue = 0;
  bool Set = false;  // an entry without values is the automatic colour
};

// Destinations whose content is never text of the document.
bool IsSkippedDestination(std::string_view word) {
  // These words are skipped even without a leading \*. ControlWord separately skips starred words
  // it does not know.
  static const std::string_view kSkipped[] = {
      "stylesheet", "info",      "pict",      "object",    "header",     "headerl",   "headerr",
      "headerf",    "footer",    "footerl",   "footerr",   "footerf",    "footnote",  "annotation",
      "xe",         "tc",        "txe",       "rxe",       "fldinst",    "themedata", "listtable",
      "listoverridetable", "revtbl", "rsidtbl", "generator", "userprops", "shp",       "shpinst",
      "nonshppict", "shppict",   "objdata",   "datastore", "latentstyles", "pntxtb",  "pntxta",
      "filetbl",    "ftnsep",    "ftnsepc",   "ftncn",     "aftnsep",    "aftnsepc",  "aftncn",
      "template",   "do",        "bkmkstart", "bkmkend",   "field_inst", "colorschememapping",
      "xmlnstbl",   "mmathPr",   "falt",      "panose",    "result"};
  return std::find(std::begin(kSkipped), std::end(kSkipped), word) != std::end(kSkipped);
}

// The code page of a Windows character set; 0 for the document's own.
int CodePageOfCharset(int charset) {
  // A result of 0 makes the callers use FCodePage. Character set 204 gives 1251, for example,
  // while set 0 follows the document.
  switch (charset) {
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    default: return 0;
  }
}

// Read takes tokens from FIn and hands them to ControlWord, ControlSymbol and TextByte, which
// change the top group state or add text. The reader works once, as Read moves the finished
// document out.
class TRtfReader {
 public:
  explicit TRtfReader(std::string_view bytes) : FIn(bytes) {}
  // The object owns its iconv descriptors, and a copy would close them a second time.
  TRtfReader(const TRtfReader&) = delete;
  TRtfReader& operator=(const TRtfReader&) = delete;
  ~TRtfReader() {
    for (auto& [cp, cd] : FConverters)
      if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  }

  TStyledDocument Read();

 private:
  TGroupState& State() { return FStack.back(); }
  void OpenGroup();
  void CloseGroup();
  void ControlWord(std::string_view word, bool hasParam, int32_t param);
  void ControlSymbol(char c);
  void TextByte(char c);
  void FlushBytes();
  void Emit(std::u16string_view text);
  void EndParagraph(const TParaFormat& format);
  void EndFontEntry();
  void EndColorEntry();
  bool SkipFallback();
  TCharFormat CurrentFormat();
  int CurrentCodePage();
  std::u16string Decode(std::string_view bytes, int codePage);

  // Only a view: the caller's bytes must outlive the reader.
  std::string_view FIn;
  size_t FPos = 0;
  std::vector<TGroupState> FStack;
  bool FStarred = false;      // "\*" seen: the next word names an optional destination
  int32_t FFallbackLeft = 0;  // bytes of a \uN fallback still to skip
  // A character of a double-byte code page can arrive as two \'hh escapes, so bytes gather here
  // until something may change the font or destination.
  std::string FBytes;         // text bytes waiting to be decoded
  int FCodePage = 1252;
  int32_t FDefaultFont = 0;
  std::map<int32_t, TFontEntry> FFonts;
  // The number of the font entry being read, or -1 between entries.
  int32_t FFontEntry = -1;
  std::string FFontName;  // bytes of the entry's name
  // The position in this list is the number that \cf uses.
  std::vector<TColorEntry> FColors;
  TColorEntry FColor;
  std::u16string FListText;
  // Set by a list item's symbol or by \pnlvlblt and used up by the next paragraph that ends.
  bool FPendingBullet = false;
  TParagraph FParagraph;
  // Needed for a last paragraph without \par: by then the root group may be closed and its state
  // gone.
  TParaFormat FTextPara;  // paragraph properties when text was last added
  TStyledDocument FDocument;
  std::map<int, iconv_t> FConverters;
};

TStyledDocument TRtfReader::Read() {
  // Stands for the root group, whose brace ReadRtf has already removed, so the matching closing
  // brace empties the stack.
  FStack.emplace_back();
  // The opening brace of the root group was checked by the caller.
  while (FPos < FIn.size()) {
    const char c = FIn[FPos++];
    if (c == '{') {
      // The waiting bytes belong to the font and destination in force before the brace, so they
      // must be decoded before the state changes.
      FlushBytes();
      OpenGroup();
    } else if (c == '}') {
      FlushBytes();
      CloseGroup();
      if (FStack.empty()) break;  // the root group ends the document
    } else if (c == '\\') {
      if (FPos >= FIn.size()) break;
      const char n = FIn[FPos];
      if ((n >= 'a' && n <= 'z') || (n >= 'A' && n <= 'Z')) {
        const size_t start = FPos;
        while (FPos < FIn.size() && ((FIn[FPos] >= 'a' && FIn[FPos] <= 'z') || (FIn[FPos] >= 'A' && FIn[FPos] <= 'Z')))
          ++FPos;
        // Only the first 32 letters are kept for comparison, but the position moves past the whole
        // word.
        std::string_view word = FIn.substr(start, std::min<size_t>(FPos - start, 32));
        bool hasParam = false;
        bool negative = false;
        int64_t value = 0;
        // A minus sign belongs to the number only when a digit follows; otherwise it stays in the
        // input as text.
        if (FPos < FIn.size() && FIn[FPos] == '-' && FPos + 1 < FIn.size() && FIn[FPos + 1] >= '0' &&
            FIn[FPos + 1] <= '9') {
          negative = true;
          ++FPos;
        }
        while (FPos < FIn.size() && FIn[FPos] >= '0' && FIn[FPos] <= '9') {
          hasParam = true;
          // Holding the value at INT32_MAX keeps the next multiplication within 64 bits and lets
          // the result, negated or not, fit in 32.
          value = std::min<int64_t>(value * 10 + (FIn[FPos] - '0'), INT32_MAX);
          ++FPos;
        }
        // One space after a control word is part of it; a second one is text.
        if (FPos < FIn.size() && FIn[FPos] == ' ') ++FPos;
        const auto param = static_cast<int32_t>(negative ? -value : value);
        if (word == "bin") {
          // Raw binary data: skipped whole, counting as one fallback byte.
          FlushBytes();
          // The count is cut to what remains of the input, so a large \bin length ends at the end
          // of the data. A missing or negative length skips nothing.
          FPos += std::min<size_t>(hasParam && param > 0 ? static_cast<size_t>(param) : 0, FIn.size() - FPos);
          if (FFallbackLeft > 0) --FFallbackLeft;
          continue;
        }
        // A whole control word counts as one unit of the fallback, whatever its length.
        if (SkipFallback()) continue;
        FlushBytes();
        ControlWord(word, hasParam, param);
      } else {
        ++FPos;
        if (n == '\'') {
          const auto hex = [](char h) -> int {
            if (h >= '0' && h <= '9') return h - '0';
            if (h >= 'a' && h <= 'f') return h - 'a' + 10;
            if (h >= 'A' && h <= 'F') return h - 'A' + 10;
            return -1;
          };
          int value = 0;
          int digits = 0;
          // Takes one or two digits: \'e9 gives 14 * 16 + 9 = 233.
          while (digits < 2 && FPos < FIn.size() && hex(FIn[FPos]) >= 0) {
            value = value * 16 + hex(FIn[FPos++]);
            ++digits;
          }
          // An escape without digits is dropped before SkipFallback runs, so it uses up no
          // fallback.
          if (digits == 0 || SkipFallback()) continue;
          // No flush here, so that neighbouring bytes are decoded together.
          FBytes.push_back(static_cast<char>(value));
          continue;
        }
        if (SkipFallback()) continue;
        FlushBytes();
        ControlSymbol(n);
      }
    } else if (c == '\r' || c == '\n') {
      // Line breaks in the source are not text. They neither flush nor count as fallback, so a
      // double-byte character split over two lines stays whole.
      continue;
    } else {
      if (SkipFallback()) continue;
      TextByte(c);
    }
  }
  FlushBytes();
  // Text not closed by \par still becomes a paragraph, and an empty document gets one empty
  // paragraph. A file that ends with \par gets no extra one.
  if (!FParagraph.Runs.empty() || FDocument.Paragraphs.empty()) {
    FParagraph.Format = FParagraph.Runs.empty() ? TParaFormat{} : FTextPara;
    FParagraph.Format.Bullet = FParagraph.Format.Bullet || FPendingBullet;
    FDocument.Paragraphs.push_back(std::move(FParagraph));
  }
  return std::move(FDocument);
}

bool TRtfReader::SkipFallback() {
  if (FFallbackLeft <= 0) return false;
  --FFallbackLeft;
  return true;
}

void TRtfReader::OpenGroup() {
  // A fallback ends at a group boundary, and so does a \* with no word after it.
  FFallbackLeft = 0;
  FStarred = false;
  // The root state counts too, so with 1000 states on the stack the next brace is refused.
  if (static_cast<int>(FStack.size()) >= kMaxRtfDepth)
    throw EFormatError(folium::TErrorCode::kLimitExceeded,
                       "RTF groups are nested more than " + std::to_string(kMaxRtfDepth) + " deep");
  FStack.push_back(FStack.back());
}

void TRtfReader::CloseGroup() {
  FFallbackLeft = 0;
  FStarred = false;
  // Remembered before the pop, because the tests below compare it with the parent's destination.
  // In {\fonttbl{\f0 Arial;}} the inner group's parent is also the font table, so only the outer
  // brace passes the test.
  const TDest closed = State().Dest;
  FStack.pop_back();
  if (FStack.empty()) return;
  if (closed == TDest::FontTable && State().Dest != TDest::FontTable) EndFontEntry();
  if (closed == TDest::ListText && State().Dest != TDest::ListText) {
    // The text a producer wrote for a list item's number or bullet: a lone
    // symbol marks a bulleted paragraph, anything else is kept as text.
    std::u16string text = FListText;
    FListText.clear();
    while (!text.empty() && (text.back() == u'\t' || text.back() == u' ')) text.pop_back();
    const bool symbol = text.size() == 1 && !((text[0] >= u'0' && text[0] <= u'9') ||
                                              (text[0] >= u'a' && text[0] <= u'z') ||
                                              (text[0] >= u'A' && text[0] <= u'Z'));
    // A lone middle dot followed by a tab marks a bullet, while "1." and a tab stay as text in
    // front of the paragraph.
    if (symbol) {
      FPendingBullet = true;
    } else if (!text.empty() && State().Dest == TDest::Text) {
      // The group is already popped, so the text takes the format of the surrounding paragraph.
      Emit(text + u"\t");
    }
  }
}

// A font name without the spaces around it (producers write "{\\f0 Arial;}").
std::u16string TrimmedName(std::u16string_view name) {
  const size_t first = name.find_first_not_of(u' ');
  if (first == std::u16string_view::npos) return {};
  return std::u16string(name.substr(first, name.find_last_not_of(u' ') - first + 1));
}

// Looks up the font and colour numbers when text is added. A font missing from the table leaves
// the format's own defaults in place.
TCharFormat TRtfReader::CurrentFormat() {
  const TGroupState& s = State();
  TCharFormat f;
  const auto font = FFonts.find(s.FontIndex < 0 ? FDefaultFont : s.FontIndex);
  if (font != FFonts.end()) {
    // Trimmed here as well: a run may take a font whose entry never ended.
    std::u16string name = TrimmedName(font->second.Name);
    if (!name.empty()) f.Family = std::move(name);
    f.Charset = font->second.Charset;
    f.Pitch = font->second.Pitch;
  }
  // Number 0 and numbers beyond the table keep the default colour.
  if (s.ColorIndex > 0 && static_cast<size_t>(s.ColorIndex) < FColors.size()) {
    const TColorEntry& c = FColors[static_cast<size_t>(s.ColorIndex)];
    // Red goes into the low byte: red 255 with green 128 gives 255 + 32768 = 33023.
    if (c.Set) f.Color = c.Red | (c.Green << 8) | (c.Blue << 16);
  }
  f.HalfPoints = s.HalfPoints;
  f.Style = s.Style;
  return f;
}

int TRtfReader::CurrentCodePage() {
  int32_t index = State().FontIndex < 0 ? FDefaultFont : State().FontIndex;
  // Inside the font table a name is written in the character set of its own entry, not in that of
  // the current font.
  if (State().Dest == TDest::FontTable) index = FFontEntry;
  const auto font = FFonts.find(index);
  const int cp = font == FFonts.end() ? 0 : CodePageOfCharset(font->second.Charset);
  return cp != 0 ? cp : FCodePage;
}

std::u16string TRtfReader::Decode(std::string_view bytes, int codePage) {
  if (codePage == 1252) return folium::AnsiToWide(bytes);
  auto it = FConverters.find(codePage);
  if (it == FConverters.end()) {
    const std::string name = codePage == 10000 ? "MACINTOSH" : "CP" + std::to_string(codePage);
    // A failed open is stored as well, so an unsupported code page is tried once and then decoded
    // by AnsiToWide.
    it = FConverters.emplace(codePage, iconv_open("UTF-16LE", name.c_str())).first;
  }
  iconv_t cd = it->second;
  if (cd == reinterpret_cast<iconv_t>(-1)) return folium::AnsiToWide(bytes);
  // Clears any shift state left over from the previous text.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  std::u16string out;
  std::string in(bytes);
  char* inPtr = in.data();
  size_t inLeft = in.size();
  std::vector<char> buffer(in.size() * 4 + 8);
  while (inLeft > 0) {
    char* outPtr = buffer.data();
    size_t outLeft = buffer.size();
    const size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    for (char* p = buffer.data(); p + 1 < outPtr; p += 2)
      out.push_back(static_cast<char16_t>(static_cast<uint8_t>(p[0]) | (static_cast<uint8_t>(p[1]) << 8)));
    // Dropping one byte after each failure guarantees that the loop ends, and the reset lets
    // decoding start afresh at the next byte.
    if (r == static_cast<size_t>(-1) && inLeft > 0) {
      // An undefined byte or an incomplete sequence: one replacement character.
      out.push_back(u'\uFFFD');
      ++inPtr;
      --inLeft;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  return out;
}

void TRtfReader::FlushBytes() {
  if (FBytes.empty()) return;
  std::string bytes;
  bytes.swap(FBytes);
  switch (State().Dest) {
    case TDest::Text:
    case TDest::ListText:
      Emit(Decode(bytes, CurrentCodePage()));
      break;
    case TDest::FontTable:
      FFontName += bytes;
      break;
    default:
      break;
  }
}

// Sends decoded text to the current destination. Waiting bytes must be flushed first, or they
// would land behind this text.
void TRtfReader::Emit(std::u16string_view text) {
  if (text.empty()) return;
  switch (State().Dest) {
    case TDest::Text:
      FTextPara = State().Para;
      FParagraph.Append(text, CurrentFormat());
      break;
    case TDest::ListText:
      FListText += text;
      break;
    case TDest::FontTable:
      // A \uN in a font name.
      if (FFontEntry >= 0) {
        TFontEntry& entry = FFonts[FFontEntry];
        entry.Name += Decode(FFontName, CurrentCodePage());
        FFontName.clear();
        entry.Name += text;
      }
      break;
    default:
      break;
  }
}

void TRtfReader::TextByte(char c) {
  const TDest dest = State().Dest;
  if (dest == TDest::Skip || dest == TDest::Bullet) return;
  if (dest == TDest::ColorTable) {
    if (c == ';') EndColorEntry();
    return;
  }
  if (dest == TDest::FontTable && c == ';') {
    // The end of the name may still wait in FBytes and has to reach FFontName before the entry is
    // closed.
    FlushBytes();
    EndFontEntry();
    return;
  }
  if (c == '\t') {
    FlushBytes();
    Emit(u"\t");
    return;
  }
  // The cast matters where char is signed: bytes from 0x80 up would be negative and be dropped as
  // control characters.
  if (static_cast<unsigned char>(c) < 0x20) return;
  FBytes.push_back(c);
}

void TRtfReader::EndFontEntry() {
  // Lets the semicolon, the next \f and the end of the table each call this; whichever comes first
  // closes the entry.
  if (FFontEntry < 0) return;
  TFontEntry& entry = FFonts[FFontEntry];
  const int cp = CodePageOfCharset(entry.Charset);
  entry.Name += Decode(FFontName, cp != 0 ? cp : FCodePage);
  FFontName.clear();
  entry.Name = TrimmedName(entry.Name);
  FFontEntry = -1;
}

// Each semicolon adds an entry. In {\colortbl;\red255;} entry 0 stays unset, the automatic colour,
// and entry 1 is red.
void TRtfReader::EndColorEntry() {
  FColors.push_back(FColor);
  FColor = {};
}

// Empty paragraphs are stored too, as they are blank lines of the document.
void TRtfReader::EndParagraph(const TParaFormat& format) {
  FParagraph.Format = format;
  FParagraph.Format.Bullet = format.Bullet || FPendingBullet;
  FPendingBullet = false;
  FDocument.Paragraphs.push_back(std::move(FParagraph));
  FParagraph = {};
}

void TRtfReader::ControlSymbol(char c) {
  switch (c) {
    // Only noted here; the next ControlWord reads and clears it.
    case '*': FStarred = true; return;
    case '\\': case '{': case '}': {
      const char s[2] = {c, 0};
      const TDest dest = State().Dest;
      if (dest == TDest::Text || dest == TDest::ListText || dest == TDest::FontTable) Emit(folium::AnsiToWide(s));
      return;
    }
    case '~': Emit(u"\u00A0"); return;
    case '_': Emit(u"\u2011"); return;
    // A backslash before a line break means \par. With CR LF the CR ends the paragraph, and Read
    // then drops the LF as a plain line break.
    case '\r': case '\n':
      if (State().Dest == TDest::Text) EndParagraph(State().Para);
      return;
    default: return;  // \- optional hyphen, \: index entry and the unknown
  }
}

// The order of the tests matters: skipped groups first, then words that open a destination, then
// words with a meaning inside a special destination, and document text last.
void TRtfReader::ControlWord(std::string_view word, bool hasParam, int32_t param) {
  const bool starred = FStarred;
  FStarred = false;
  TGroupState& s = State();
  const TDest dest = s.Dest;
  const auto clamp = [](int32_t v, int32_t lo, int32_t hi) { return std::clamp(v, lo, hi); };
  // A switch such as \b is on without a number or with a nonzero one, and off as \b0.
  const auto on = [&] { return !hasParam || param != 0; };

  // Groups nested in a skipped one inherit Skip with the copied state, so nothing inside can open
  // another destination.
  if (dest == TDest::Skip) return;

  // Destinations.
  if (word == "fonttbl") { s.Dest = TDest::FontTable; return; }
  if (word == "colortbl") { s.Dest = TDest::ColorTable; FColors.clear(); FColor = {}; return; }
  if (word == "listtext" || word == "pntext") { s.Dest = TDest::ListText; FListText.clear(); return; }
  if (word == "pn") { s.Dest = TDest::Bullet; return; }
  // The Bullet exception keeps a starred word inside \pn from turning the rest of that group into
  // skipped content.
  if (IsSkippedDestination(word) || (starred && dest != TDest::Bullet)) { s.Dest = TDest::Skip; return; }

  if (dest == TDest::Bullet) {
    if (word == "pnlvlblt") FPendingBullet = true;
    return;
  }
  if (word == "u") {
    const int32_t unit = param < 0 ? param + 65536 : param;
    Emit(std::u16string(1, unit >= 0 && unit <= 0xFFFF ? static_cast<char16_t>(unit) : u'\uFFFD'));
    FFallbackLeft = s.Uc;
    return;
  }
  if (word == "uc") { s.Uc = clamp(param, 0, 10); return; }
  if (dest == TDest::FontTable) {
    if (word == "f") {
      // Closes a previous entry that had no semicolon before its name could mix with the next.
      EndFontEntry();
      FFontEntry = param;
      FFonts[FFontEntry];
    } else if (FFontEntry >= 0) {
      TFontEntry& entry = FFonts[FFontEntry];
      if (word == "fcharset") entry.Charset = static_cast<uint8_t>(clamp(param, 0, 255));
      else if (word == "fprq") entry.Pitch = param == 1 ? TFontPitch::fpFixed : param == 2 ? TFontPitch::fpVariable : TFontPitch::fpDefault;
    }
    return;
  }
  if (dest == TDest::ColorTable) {
    if (word == "red") { FColor.Red = clamp(param, 0, 255); FColor.Set = true; }
    else if (word == "green") { FColor.Green = clamp(param, 0, 255); FColor.Set = true; }
    else if (word == "blue") { FColor.Blue = clamp(param, 0, 255); FColor.Set = true; }
    return;
  }

  // Document settings.
  if (word == "ansicpg") { if (param > 0 && param < 100000) FCodePage = param; return; }
  if (word == "mac") { FCodePage = 10000; return; }
  if (word == "pc") { FCodePage = 437; return; }
  if (word == "pca") { FCodePage = 850; return; }
  if (word == "deff") { FDefaultFont = param; return; }

  // Characters.
  if (word == "par" || word == "row") { if (dest == TDest::Text) EndParagraph(s.Para); return; }
  // Breaks end a paragraph only if it has text, so \par followed by \page adds no blank line.
  if (word == "sect" || word == "page") {
    if (dest == TDest::Text && !FParagraph.Runs.empty()) EndParagraph(s.Para);
    return;
  }
  struct TSpecial { std::string_view Word; const char16_t* Text; };
  // Cells end in a tab and \row ends the paragraph, so a table row becomes one line of tabbed
  // text.
  static const TSpecial kSpecials[] = {
      {"line", u"\u2028"}, {"tab", u"\t"}, {"cell", u"\t"}, {"nestcell", u"\t"}, {"emdash", u"\u2014"},
      {"endash", u"\u2013"}, {"bullet", u"\u2022"}, {"lquote", u"\u2018"}, {"rquote", u"\u2019"},
      {"ldblquote", u"\u201C"}, {"rdblquote", u"\u201D"}, {"emspace", u"\u2003"}, {"enspace", u"\u2002"},
      {"qmspace", u"\u2005"}, {"zwj", u"\u200D"}, {"zwnj", u"\u200C"}};
  for (const TSpecial& special : kSpecials)
    if (word == special.Word) { Emit(special.Text); return; }

  // Character properties.
  if (word == "plain") {
    s.FontIndex = -1; s.ColorIndex = 0; s.HalfPoints = 24; s.Style = {};
  } else if (word == "f") {
    s.FontIndex = param;
  } else if (word == "fs") {
    s.HalfPoints = clamp(hasParam ? param : 24, 2, 3276);
  } else if (word == "cf") {
    s.ColorIndex = clamp(param, 0, INT32_MAX);
  } else if (word == "b" || word == "i" || word == "strike" || word == "striked") {
    const TFontStyle bit = word == "b" ? TFontStyle::fsBold : word == "i" ? TFontStyle::fsItalic : TFontStyle::fsStrikeOut;
    if (on()) s.Style.Include(bit); else s.Style.Exclude(bit);
  } else if (word == "ul" || word == "uld" || word == "uldb" || word == "ulw" || word == "uldash" ||
             word == "ulth" || word == "ulwave" || word == "uldashd" || word == "uldashdd") {
    // All these kinds of underline become the model's single one.
    if (on()) s.Style.Include(TFontStyle::fsUnderline); else s.Style.Exclude(TFontStyle::fsUnderline);
  } else if (word == "ulnone") {
    s.Style.Exclude(TFontStyle::fsUnderline);
  // Paragraph properties.
  } else if (word == "pard") {
    s.Para = {};
  } else if (word == "ql") {
    s.Para.Alignment = TAlignment::Left;
  } else if (word == "qr") {
    s.Para.Alignment = TAlignment::Right;
  } else if (word == "qc") {
    s.Para.Alignment = TAlignment::Center;
  } else if (word == "qj") {
    s.Para.Alignment = TAlignment::Justify;
  } else if (word == "fi") {
    // The limit of 31680 twips is 22 inches at 1440 twips to the inch.
    s.Para.FirstIndent = clamp(param, -31680, 31680);
  } else if (word == "li" || word == "lin") {
    s.Para.LeftIndent = clamp(param, -31680, 31680);
  } else if (word == "ri" || word == "rin") {
    s.Para.RightIndent = clamp(param, -31680, 31680);
  }
}

}  // namespace

bool LooksLikeRtf(std::string_view bytes) noexcept {
  size_t i = 0;
  while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n')) ++i;
  // The index is at most the size, so substr cannot throw here; input of nothing but white space
  // compares as empty.
  return bytes.substr(i, 5) == "{\\rtf";
}

TStyledDocument ReadRtf(std::string_view bytes) {
  if (!LooksLikeRtf(bytes)) throw EFormatError("Not an RTF file: it does not begin with \"{\\rtf\"");
  // The check above guarantees a brace after the white space, so find succeeds and the reader
  // starts inside the root group.
  bytes.remove_prefix(bytes.find('{') + 1);
  return TRtfReader(bytes).Read();
}

}  // namespace styledtext
