#include <folium/layout/sequence.h>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include <unicode/uchar.h>

#include <folium/core/exception.h>
#include <folium/layout/cell.h>
#include <folium/layout/image.h>
#include <folium/layout/word.h>
#include <folium/layout/writer.h>
#include <folium/platform/font.h>

#include "layout/bidi.h"
#include "layout/early_exit.h"
#include "layout/hyphenation.h"
#include "layout/line_breaks.h"

namespace folium {

namespace {

constexpr char16_t kCR = 0x000D;
constexpr char16_t kLF = 0x000A;

bool IsBlank(char16_t c) noexcept { return c <= 0x0020; }

// Ideographs and kana, which lines break between (CJK ideographs with the
// compatibility block, and the supplementary planes' ideographs as surrogate
// pairs): where two texts meet, the second starts a new word when either side
// is one, and a text's words are counted ahead with them. Below U+3000 (all
// alphabets) there are none, which the test says first.
constexpr char32_t kFirstBreakingChar = 0x3000;

bool BreaksAround(char32_t c) noexcept {
  if (c < kFirstBreakingChar) return false;
  return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0x20000 && c <= 0x3FFFF) || (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3000 && c <= 0x303F) ||
         (c >= 0xFF00 && c <= 0xFFEF);
}

// The character at i of s (a surrogate pair as one), and the number of units it takes.
char32_t CharAt(std::u16string_view s, size_t i, size_t& units) noexcept {
  const char16_t c = s[i];
  if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
    units = 2;
    return 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (s[i + 1] - 0xDC00);
  }
  units = 1;
  return c;
}

// The space between two neighbours of a line: the wider their spacing asks
// for, none before a glued word or one that continues its neighbour's word,
// and none before a line break, which ends the line where its last word ends
// (a right-aligned line reaches the edge).
int32_t Gap(const TRenderAtom& prev, const TRenderAtom& item) noexcept {
  return item.IsGlued() || item.IsJoined() || item.IsLineBreak() ? 0
                                                                 : std::max(prev.GetHSpacing(), item.GetHSpacing());
}

// The zero-width space marks a break and is not drawn; the soft hyphen marks
// one that shows a hyphen when the line breaks there.
constexpr char16_t kSoftHyphenChar = 0x00AD;
constexpr char16_t kZeroWidthSpace = 0x200B;

// How a part of a run follows the part before it.
enum class TPiece : uint8_t {
  kFirst,       // the run's first part: as the run follows what came before it
  kGlued,       // a word of a script written without spaces: no gap, a line may break before it
  kInWord,      // after a hyphen, slash or zero-width space: the same word, a line may break before it
  kSoftHyphen,  // the hyphen a soft hyphen shows at a line's end: the same word, no break before it
};

// Calls piece(text, kind) for each part of a run without blanks that a line
// may end after, as Unicode's line breaking rules find them: the run whole,
// unless it breaks after a hyphen, dash or slash, around ideographs and kana
// (except before closing punctuation and small kana, and after opening
// brackets), between the words of Thai, Lao or Khmer, or at a zero-width
// space. No-break spaces and word joiners hold their neighbours together. A
// soft hyphen comes as a part of its own, the text "-".
template <class F>
void CutAtBreaks(std::u16string_view run, F&& piece) {
  if (HasNoInnerBreak(run)) {
    piece(run, TPiece::kFirst);
    return;
  }
  thread_local std::vector<size_t> breaks;
  InnerBreaks(run, breaks);
  size_t start = 0;
  TPiece kind = TPiece::kFirst;
  bool emitted = false;
  const auto emit = [&](size_t end) {
    if (end > start) {
      piece(run.substr(start, end - start), kind);
      emitted = true;
    }
  };
  size_t units = 0;
  char32_t prev = 0;
  size_t next = 0;  // the first break not behind us
  for (size_t i = 0; i < run.size(); i += units) {
    const char32_t c = CharAt(run, i, units);
    while (next < breaks.size() && breaks[next] < i) ++next;
    if (c == kZeroWidthSpace || c == kSoftHyphenChar) {
      emit(i);
      if (c == kSoftHyphenChar) {
        piece(std::u16string_view(u"-"), TPiece::kSoftHyphen);
        emitted = true;
      }
      start = i + units;
      // Right after the blank before the run, the next part still follows that gap.
      kind = emitted ? TPiece::kInWord : TPiece::kFirst;
      prev = 0;
      continue;
    }
    if (i > start && next < breaks.size() && breaks[next] == i) {
      emit(i);
      start = i;
      kind = BreakSeparatesWords(prev, c) ? TPiece::kGlued : TPiece::kInWord;
    }
    prev = c;
  }
  emit(run.size());
}

// Whether a line may break before item: not inside a word, except where the
// word itself allows it (after a hyphen, a dash or a zero-width space).
bool BreakBefore(const TRenderAtom& item) noexcept { return !item.IsJoined() || item.IsGlued(); }

bool SameFont(const TFont& a, const TFont& b) noexcept {
  return a.GetHeight() == b.GetHeight() && a.GetEmHundredths() == b.GetEmHundredths() &&
         a.GetStyle() == b.GetStyle() && a.GetColor() == b.GetColor() &&
         a.GetCharset() == b.GetCharset() && a.GetPitch() == b.GetPitch() && a.GetName() == b.GetName() &&
         a.GetLanguage() == b.GetLanguage() && a.GetFeatures() == b.GetFeatures() &&
         a.GetLetterSpacing() == b.GetLetterSpacing();
}

// The copy of font that words share: one per distinct font among the fonts this
// thread's text was added in lately, not one per paragraph or per word. A copy
// is never changed, so sharing it is the same as each word owning one.
std::shared_ptr<const TFont> SharedFont(const TFont& font) {
  constexpr size_t kRecent = 8;
  thread_local std::array<std::shared_ptr<const TFont>, kRecent> recent;
  thread_local size_t next = 0;
  for (const auto& f : recent)
    if (f && SameFont(*f, font)) return f;
  auto copy = std::make_shared<const TFont>(font);
  recent[next] = copy;
  next = (next + 1) % kRecent;
  return copy;
}

// How many items text adds at most: its words (each ideograph or kana may be
// one), and for each line break a marker and the word of an empty line.
int32_t ItemsOf(std::u16string_view text, bool terminal) noexcept {
  size_t count = 0;
  bool inWord = false;
  for (const char16_t c : text) {
    if (c > 0x0020 && c < kFirstBreakingChar) {  // most characters: a letter of a word
      count += inWord ? 0 : 1;
      inWord = true;
      continue;
    }
    if (c == kLF || (c == kCR && !terminal)) count += 2;
    const bool blank = terminal ? c == kLF : IsBlank(c);
    if (!blank && (!inWord || BreaksAround(c))) ++count;
    inWord = !blank;
  }
  return static_cast<int32_t>(std::min<size_t>(count, INT32_MAX));
}

std::u16string PageText(int32_t n) {
  const std::string digits = std::to_string(n);
  return std::u16string(digits.begin(), digits.end());
}

}  // namespace

namespace {

// The glyph a leader repeats, and how many glyph pitches it takes at least.
std::u16string_view LeaderGlyph(TLeaderStyle style) noexcept { return style == TLeaderStyle::kDash ? u"-" : u"."; }
constexpr int32_t kLeastLeaderPitches = 3;

}  // namespace

TRenderLeader::TRenderLeader(TLeaderStyle style, const TFont& font, TTextMeasurer& measurer)
    : TRenderAtom(0, nullptr), FFont(std::make_unique<TFont>(font)), FStyle(style) {
  measurer.SetFontForCalc(*FFont);
  FGlyphWidth = measurer.CalcStringWidth(LeaderGlyph(style));
  FSpace = std::max(1, measurer.CalcStringWidth(u" "));
  FHeight = measurer.CalcFontHeight();
  FVShift = measurer.CalcFontShift();
  FWidth = XWidth() / 100;
}

TRenderLeader::~TRenderLeader() = default;

int32_t TRenderLeader::XWidth() { return kLeastLeaderPitches * (FGlyphWidth + FSpace); }

void TRenderLeader::DrawSpan(TRenderWriter& Writer, int32_t Left, int32_t Right, int32_t Top, int32_t LineHeight,
                             int32_t Origin) {
  const int32_t from = Left + FSpace;
  const int32_t to = Right - FSpace;
  if (to <= from) return;
  switch (FStyle) {
    case TLeaderStyle::kSpace:
      return;
    case TLeaderStyle::kLine: {
      Writer.DrawThinkness = std::max(0, LineHeight / 20);
      Writer.DrawColor = FFont->GetColor();
      const int32_t y = Top + LineHeight * 9 / 10;
      Writer.DrawLine(from / 100, y, (to - from) / 100, 0);
      return;
    }
    case TLeaderStyle::kDots:
    case TLeaderStyle::kDash:
      break;
  }
  // The glyphs at Origin + k * pitch, each wholly between from and to: one
  // word, its glyphs set a pitch apart by letter spacing.
  const int64_t pitch = int64_t{FGlyphWidth} + FSpace;
  const int64_t first = (int64_t{from} - Origin + pitch - 1) / pitch;  // from >= Origin on a line
  const int64_t last = (int64_t{to} - FGlyphWidth - Origin) / pitch;
  if (last < first) return;
  const std::u16string_view glyph = LeaderGlyph(FStyle);
  std::u16string text;
  text.reserve(static_cast<size_t>(last - first + 1));
  for (int64_t k = first; k <= last; ++k) text += glyph;
  TFont spaced(*FFont);
  spaced.SetLetterSpacing(FFont->GetLetterSpacing() + FSpace);
  const auto x = static_cast<int32_t>(Origin + first * pitch);
  Writer.DrawWord(x, (Top + LineHeight - FHeight - FVShift) * 100, text, spaced);
}

TRenderSequence::TRenderSequence(std::u16string_view text, const TFont* font, TRenderTextAlign align,
                                 const std::string& link)
    : TRenderAtom(0, nullptr, kSequence), FAlign(align) {
  if (!text.empty()) AddText(text, font, link);
}

TRenderSequence::~TRenderSequence() = default;

// The words of one text: one font, selected for measuring once for all of
// them, and its measures taken once.
struct TRenderSequence::TWordMaker {
  TTextMeasurer& Measurer;
  std::shared_ptr<const TFont> Font;
  TRenderWord::TFontMeasure Measure;
};

void TRenderSequence::AddWord(std::u16string_view Word, TWordMaker& Maker, TFollow follow) {
  if (!Maker.Measure.Known) Maker.Measurer.SetFontForCalc(*Maker.Font);  // before the first word only
  auto word = std::unique_ptr<TRenderAtom>(new TRenderWord(Word, Maker.Font, Maker.Measurer, Maker.Measure));
  word->FGlued = follow == kGlued || follow == kInWordBreak;
  word->FJoined = follow == kJoined || follow == kInWordBreak;
  FItems.Add(std::move(word));
  FHeightKept = false;
}

void TRenderSequence::AddText(std::u16string_view text, const TFont* font, const std::string& link) {
  if (text.empty()) return;
  if (font == nullptr) throw EFolium(TErrorCode::kInvalidArgument, "Text added without a font");
  const int32_t before = FItems.Count();
  FMayNeedBidi = FMayNeedBidi || MayNeedBidi(text);
  FResolvedRtl = -1;
  // Nothing else measures until the text is cut: the font is selected once,
  // for the first word.
  TWordMaker maker{Measurer(), SharedFont(*font), {}};
  auto emptyLineWord = [&] {
    if (FItems.Empty() || FItems.Last()->IsLineBreak()) AddWord(u" ", maker);
  };
  const size_t len = text.size();
  const bool terminal = FAlign == rtaTerminal;
  FItems.Reserve(ItemsOf(text, terminal));
  // The first word continues the word the text before ended in, when this
  // text starts inside a word too: right after it, without a line break
  // between them, unless ideographs or kana meet there, which lines break
  // between.
  const auto endsWord = [terminal](char16_t c) { return terminal ? c == kLF || c == kCR : IsBlank(c); };
  TFollow first = kAfterGap;
  if (std::exchange(FHoldNext, false) && text[0] != kCR && text[0] != kLF) {
    first = kJoined;
  } else if (FOpenWord != kNoOpenWord && !endsWord(text[0])) {
    size_t units = 0;
    first = FOpenWord == kOpenIdeographs || BreaksAround(CharAt(text, 0, units)) ? kGlued : kJoined;
  }
  // How the next word follows: as the first word does, then as given.
  const auto follows = [&first](TFollow follow) {
    const TFollow own = std::exchange(first, kAfterGap);
    return own == kAfterGap ? follow : own;
  };
  // Hyphenation: soft hyphens where the language's patterns allow them, in
  // left-aligned and justified paragraphs.
  const THyphenator* hyphenator = nullptr;
  std::u16string hyphenated;
  if (FHyphenation && (FAlign == rtaLeft || FAlign == rtaJustify) && maker.Measurer.GetHyphenation())
    hyphenator = HyphenatorFor(font->GetLanguage().empty() ? maker.Measurer.GetLanguage() : font->GetLanguage());
  size_t pos = 0;
  if (terminal) {
    // Each text line is one word, spaces and tabs included.
    while (pos < len) {
      std::u16string line;
      while (pos < len && text[pos] != kLF) {
        if (text[pos] != kCR) line.push_back(text[pos]);
        ++pos;
      }
      if (!line.empty()) AddWord(line, maker, follows(kAfterGap));
      if (pos < len) {  // at a line feed
        emptyLineWord();
        NewLine();
        ++pos;
      }
    }
  } else {
    for (;;) {
      while (pos < len && IsBlank(text[pos])) {
        if (text[pos] == kCR || text[pos] == kLF) {
          emptyLineWord();
          NewLine();
        }
        ++pos;
      }
      const size_t start = pos;
      while (pos < len && !IsBlank(text[pos])) ++pos;
      if (start == pos) break;
      std::u16string_view run = text.substr(start, pos - start);
      if (hyphenator != nullptr && InsertHyphens(*hyphenator, run, hyphenated)) run = hyphenated;
      CutAtBreaks(run, [&](std::u16string_view piece, TPiece kind) {
        switch (kind) {
          case TPiece::kFirst:
            AddWord(piece, maker, follows(kAfterGap));
            break;
          case TPiece::kGlued:
            AddWord(piece, maker, follows(kGlued));
            break;
          case TPiece::kInWord:
            AddWord(piece, maker, follows(kInWordBreak));
            break;
          case TPiece::kSoftHyphen:
            AddWord(piece, maker, follows(kJoined));
            if (TRenderAtom* hyphen = FItems.Last()) hyphen->FSoftHyphen = true;
            break;
        }
      });
    }
  }
  // Whether the next text may continue this one's last word.
  FOpenWord = kNoOpenWord;
  const TRenderAtom* last = FItems.Count() > before ? FItems.Last() : nullptr;
  if (last != nullptr && !last->IsLineBreak() && !endsWord(text.back())) {
    size_t units = 0;
    const size_t end = text.size() - (text.size() >= 2 && text.back() >= 0xDC00 && text.back() <= 0xDFFF ? 2 : 1);
    FOpenWord = BreaksAround(CharAt(text, end, units)) ? kOpenIdeographs : kOpenWord;
  }
  if (!link.empty()) {
    // One copy of the name, shared by every item of the text.
    const TSharedString target(link);
    for (int32_t k = before; k < FItems.Count(); ++k) FItems[k]->LinkTarget = target;
  }
}

void TRenderSequence::SetAlign(TRenderTextAlign value) noexcept {
  FAlign = value;
  FHeightKept = false;
}

void TRenderSequence::SetDirection(TTextDirection value) noexcept {
  FDirection = value;
  FResolvedRtl = -1;
  FHeightKept = false;
}

bool TRenderSequence::IsRightToLeft() const {
  if (FDirection != tdAuto) return FDirection == tdRightToLeft;
  if (!FMayNeedBidi) return false;
  if (FResolvedRtl < 0) {
    FResolvedRtl = 0;
    for (int32_t k = 0; k < FItems.Count(); ++k) {
      const auto* word = AtomIf<TRenderWord>(FItems[k]);
      if (word == nullptr) continue;
      const int direction = FirstStrongDirection(word->GetWord());
      if (direction >= 0) {
        FResolvedRtl = static_cast<int8_t>(direction);
        break;
      }
    }
  }
  return FResolvedRtl == 1;
}

TRenderAtom* TRenderSequence::AddItem(std::unique_ptr<TRenderAtom> item) {
  TRenderAtom* added = item.get();
  if (std::exchange(FHoldNext, false)) added->FJoined = true;
  FItems.Add(std::move(item));
  // The caller holds the item and may still change its size.
  FOnlyText = false;
  FOpenWord = kNoOpenWord;
  FHeightKept = false;
  return added;
}

TRenderLeader* TRenderSequence::AddLeader(TLeaderStyle style, const TFont& font) {
  auto* leader = static_cast<TRenderLeader*>(AddItem(std::make_unique<TRenderLeader>(style, font, Measurer())));
  // No line break before it, nor before what comes next.
  leader->FJoined = true;
  FHoldNext = true;
  return leader;
}

void TRenderSequence::NewLine() {
  FHoldNext = false;
  FItems.Add(std::make_unique<TRenderSplit>(this));
  FOpenWord = kNoOpenWord;
  FHeightKept = false;
}

bool TRenderSequence::KnownHeight(int32_t w, int32_t Indent, int32_t Pitch, int32_t& Height) const noexcept {
  if (!FHeightKept || w != FKeptW || Indent != FKeptIndent || Pitch != FKeptPitch) return false;
  Height = FKeptHeight;
  return true;
}

void TRenderSequence::KeepHeight(int32_t w, int32_t Indent, int32_t Pitch, int32_t Height) noexcept {
  if (!FOnlyText) return;
  FKeptW = w;
  FKeptIndent = Indent;
  FKeptPitch = Pitch;
  FKeptHeight = Height;
  FHeightKept = true;
}

void TRenderSequence::LineBox(int32_t& w, int32_t& Indent) const {
  TRenderCell* cell = AtomAs<TRenderCell>(FParent);
  w = cell->InternalWidth() * 100;
  Indent = (!FSplitUp && (FAlign == rtaJustify || FAlign == StartAlign())) ? cell->Indent * 100 : 0;
}

int32_t TRenderSequence::LinePitch() const {
  const auto* cell = AtomIf<TRenderCell>(FParent);
  return cell ? cell->LineHeight : 0;
}

template <class F>
void TRenderSequence::BreakLines(int32_t w, int32_t Indent, F&& OnLine) {
  int32_t n = FItems.Count();
  if (n == 0) return;
  const int32_t pitch = LinePitch();
  n += CutToFit(0, w - Indent) ? 1 : 0;
  TRenderAtom* prev = FItems[0];
  TLine line{0, 0, std::max(pitch, prev->GetHeight()), prev->XWidth() + Indent, 0};
  int64_t curw = line.Width;
  // The line as it stood before its last item that does not continue the
  // word before it, when that item is not its first (End is that item, else
  // the line's first): a word of several items that overflows the line takes
  // the line back there and starts the next line.
  TLine beforeWord = line;
  for (int32_t i = 1; i < n; ++i) {
    TRenderAtom* item = FItems[i];
    if (BreakBefore(*item)) {
      beforeWord = line;
      beforeWord.End = i;
    }
    const int32_t gap = Gap(*prev, *item);
    const int32_t xw = item->XWidth();
    // A soft hyphen's hyphen takes room only where a line ends with it.
    const int32_t hyphen = prev->FSoftHyphen ? prev->XWidth() : 0;
    curw += static_cast<int64_t>(gap) + xw - hyphen;  // a huge font's widths reach INT32_MAX
    const bool forced = prev->FLineBreak && !item->FLineBreak;
    if (curw > w || forced) {
      if (!forced && !BreakBefore(*item) && beforeWord.End > line.First) {
        line = beforeWord;
        i = beforeWord.End;
        item = FItems[i];
      }
      line.End = i;
      if (!OnLine(static_cast<const TLine&>(line))) return;
      if (CutToFit(i, w)) {
        ++n;
        item = FItems[i];
      }
      const int32_t first = item->XWidth();
      curw = first;
      line = TLine{i, i, std::max(pitch, item->GetHeight()), first, 0};
      beforeWord = line;
    } else {
      line.Width += xw - hyphen;
      line.Spacing += gap;
      line.Height = std::max(line.Height, item->GetHeight());
    }
    prev = item;
  }
  line.End = n;
  OnLine(static_cast<const TLine&>(line));
}

bool TRenderSequence::CutToFit(int32_t Index, int32_t Room) {
  auto* word = AtomIf<TRenderWord>(FItems[Index]);
  // A line with no room at all (padding wider than the cell) takes words
  // whole: cutting them to single letters would not bring them inside.
  if (word == nullptr || Room <= 0 || word->XWidth() <= Room || word->IsPageNumber() || word->FSoftHyphen)
    return false;
  TTextMeasurer& measurer = Measurer();
  measurer.SetFontForCalc(word->GetFont());
  const std::u16string text = word->GetWord();
  const size_t at = FittingPrefix(text, [&](std::u16string_view prefix) {
    return measurer.CalcStringWidth(prefix) <= Room;
  });
  if (at == 0 || at >= text.size()) return false;
  FItems.Insert(Index + 1, TAtomPtr(std::unique_ptr<TRenderAtom>(word->CutAt(at, measurer))));
  FHeightKept = false;
  return true;
}

int32_t TRenderSequence::GetHeight() {
  if (FItems.Empty()) return 0;
  int32_t w = 0;
  int32_t indent = 0;
  LineBox(w, indent);
  const int32_t pitch = LinePitch();
  int32_t h = 0;
  if (KnownHeight(w, indent, pitch, h)) return h;
  BreakLines(w, indent, [&h](const TLine& line) {
    h += line.Height;
    return true;
  });
  KeepHeight(w, indent, pitch, h);
  return h;
}

int32_t TRenderSequence::HeightUpTo(int32_t Limit) {
  if (!LayoutEarlyExit()) return GetHeight();
  if (FItems.Empty()) return 0;
  int32_t w = 0;
  int32_t indent = 0;
  LineBox(w, indent);
  const int32_t pitch = LinePitch();
  int32_t h = 0;
  // The whole height, when known, is one of the answers allowed above Limit.
  if (KnownHeight(w, indent, pitch, h)) return h;
  int32_t end = 0;
  BreakLines(w, indent, [&h, &end, Limit](const TLine& line) {
    h += line.Height;
    end = line.End;
    return h <= Limit;
  });
  // Measured to the last line: that is the whole height.
  if (end == FItems.Count()) KeepHeight(w, indent, pitch, h);
  return h;
}

void TRenderSequence::Recalculate(TRenderWriter& Writer) {
  for (int32_t k = 0; k < FItems.Count(); ++k) {
    auto* word = AtomIf<TRenderWord>(FItems[k]);
    if (word == nullptr || !word->IsPageNumber()) continue;
    word->SetAlterWord(PageText(word->IsPageCount() ? Writer.TotalPages : Writer.CurPageNum),
                       Writer.Measurer ? *Writer.Measurer : Measurer());
    FHeightKept = false;
  }
}

std::unique_ptr<TRenderAtom> TRenderSequence::Split(int32_t Y, TRenderSplitMode mode, int32_t& SplitHeight) {
  SplitHeight = 0;
  if (HeightUpTo(Y) <= Y) return nullptr;
  int32_t w = 0;
  int32_t indent = 0;
  LineBox(w, indent);
  int32_t h = 0;
  int32_t first = 0;
  FittingLines(Y, w, indent, mode == splitForced, h, first);
  // A page that must take something and cannot hold even the first line:
  // pictures taller than the page shrink to it.
  if (first == 0 && mode == splitForced && FitPictures(Y, w, indent)) {
    if (HeightUpTo(Y) <= Y) return nullptr;
    LineBox(w, indent);
    FittingLines(Y, w, indent, true, h, first);
  }
  if (mode == splitTest) {
    SplitHeight = h;
    return nullptr;
  }
  auto rest = std::make_unique<TRenderSequence>(std::u16string_view{}, nullptr, FAlign);
  rest->FItems = FItems.ExtractFrom(first);
  rest->FOnlyText = FOnlyText;
  rest->FHyphenation = FHyphenation;
  // The rest reads in the direction the whole paragraph resolved to.
  rest->FMayNeedBidi = FMayNeedBidi;
  rest->FDirection = FDirection == tdAuto && FMayNeedBidi ? (IsRightToLeft() ? tdRightToLeft : tdLeftToRight)
                                                          : FDirection;
  rest->FOrphans = FOrphans;
  rest->FWidows = FWidows;
  FSplitDown = true;
  rest->FSplitUp = true;
  rest->Role = Role;
  rest->FContinued = true;
  FHeightKept = false;
  return rest;
}

int32_t TRenderSequence::FittingLines(int32_t Y, int32_t w, int32_t Indent, bool Forced, int32_t& h, int32_t& End) {
  h = 0;
  End = 0;
  int32_t lines = 0;
  if (FOrphans <= 1 && FWidows <= 1) {
    BreakLines(w, Indent, [&](const TLine& line) {
      if (h + line.Height > Y) return false;
      h += line.Height;
      End = line.End;
      ++lines;
      return true;
    });
    return lines;
  }
  // Every line, to count those that would move.
  thread_local std::vector<std::pair<int32_t, int32_t>> found;  // (end, height) of each line
  found.clear();
  BreakLines(w, Indent, [](const TLine& line) {
    found.emplace_back(line.End, line.Height);
    return true;
  });
  const int32_t total = static_cast<int32_t>(found.size());
  int32_t fit = 0;
  for (int32_t sum = 0; fit < total && sum + found[static_cast<size_t>(fit)].second <= Y; ++fit)
    sum += found[static_cast<size_t>(fit)].second;
  int32_t kept = fit;
  if (kept < total) {
    if (total - kept < FWidows) kept = total - FWidows;
    if (kept < FOrphans) kept = 0;
  }
  if (kept == 0 && fit > 0 && Forced) {
    Warn("A paragraph cannot keep its widows and orphans on a page of its own: it was divided as it fits");
    kept = fit;
  }
  for (int32_t k = 0; k < kept; ++k) h += found[static_cast<size_t>(k)].second;
  End = kept > 0 ? found[static_cast<size_t>(kept - 1)].first : 0;
  return kept;
}

bool TRenderSequence::FitPictures(int32_t Y, int32_t w, int32_t Indent) {
  if (Y <= 0) return false;
  int32_t end = 0;
  BreakLines(w, Indent, [&end](const TLine& line) {
    end = line.End;
    return false;
  });
  bool fitted = false;
  for (int32_t k = 0; k < end; ++k) {
    auto* image = dynamic_cast<TRenderImage*>(FItems[k]);
    if (image != nullptr && image->FitHeight(Y, *this)) fitted = true;
  }
  if (fitted) FHeightKept = false;
  return fitted;
}

bool TRenderSequence::IsContentsLine() const noexcept {
  const TRenderWord* page = nullptr;
  for (int32_t k = 0; k < FItems.Count() && page == nullptr; ++k) {
    const auto* word = AtomIf<TRenderWord>(FItems[k]);
    if (word != nullptr && word->IsPageNumber() && !word->IsPageCount() && !word->LinkTarget.empty()) page = word;
  }
  if (page == nullptr) return false;
  // All its words lead to that anchor: a page reference inside prose is no entry.
  for (int32_t k = 0; k < FItems.Count(); ++k) {
    const auto* word = AtomIf<TRenderWord>(FItems[k]);
    if (word != nullptr && word->LinkTarget != page->LinkTarget) return false;
  }
  return true;
}

void TRenderSequence::Draw(TRenderWriter& Writer, int32_t X, int32_t Y) {
  if (FItems.Empty()) return;
  X *= 100;
  int32_t w = 0;
  int32_t indent = 0;
  LineBox(w, indent);
  for (int32_t k = 0; k < FItems.Count(); ++k) {
    auto* word = AtomIf<TRenderWord>(FItems[k]);
    if (word == nullptr || !word->IsPageNumber()) continue;
    int32_t n = 0;
    if (word->IsPageCount()) {
      n = Writer.TotalPages;
    } else {
      if (!word->LinkTarget.empty()) n = Writer.GetLinkPageNumber(word->LinkTarget);
      if (n == 0) n = Writer.CurPageNum;
    }
    word->SetAlterWord(PageText(n), Writer.Measurer ? *Writer.Measurer : Measurer());
    FHeightKept = false;
  }
  int32_t top = Y;
  const int32_t n = FItems.Count();
  BreakLines(w, indent, [&](const TLine& line) {
    DrawLine(Writer, X, top, w, indent, line, line.End == n);
    top += line.Height;
    indent = 0;
    return true;
  });
}

// Lays the line's items out by the bidirectional algorithm: the levels of
// its text, character by character, then the order of items and gaps from
// the left. A word takes its characters' level, or where they differ
// (punctuation at a right-to-left word's end inside left-to-right text, say)
// becomes one piece for each run of one level. Each place's Left moves to
// where its item goes; visual holds the pieces from the left.
void TRenderSequence::VisualLine(const TLine& line, std::vector<TPlace>& places, std::vector<TVisualPiece>& visual,
                                 TTextMeasurer& measurer) {
  const int32_t count = line.End - line.First;
  std::u16string text;
  std::vector<size_t> starts;  // item k's text at starts[k]; its gap's space at starts[k + 1] - 1
  std::u16string word;
  for (int32_t m = line.First; m < line.End; ++m) {
    starts.push_back(text.size());
    auto* item = AtomIf<TRenderWord>(FItems[m]);
    if (item != nullptr) {
      item->DrawnTextTo(word);
      text += word.empty() ? std::u16string_view(u"\uFFFC") : std::u16string_view(word);
    } else {
      text += FItems[m]->IsLineBreak() ? u' ' : u'\uFFFC';
    }
    text += u' ';
  }
  starts.push_back(text.size());
  std::vector<uint8_t> levels;
  ResolveLevels(text, IsRightToLeft() ? 1 : 0, levels);
  // The pieces in reading order: each item's (one, or one per run of a
  // level in a word of several), then the gap after it.
  struct TLogical {
    int32_t Item;
    uint32_t Begin, End;  // in the item's text; End UINT32_MAX: the whole item
    int32_t Width;        // -1: the gap after the item
  };
  std::vector<TLogical> logical;
  std::vector<uint8_t> pieces;
  for (int32_t k = 0; k < count; ++k) {
    const size_t begin = starts[k], end = starts[k + 1] - 1;
    bool mixed = false;
    for (size_t i = begin + 1; i < end && !mixed; ++i) mixed = levels[i] != levels[begin];
    auto* item = mixed ? AtomIf<TRenderWord>(FItems[line.First + k]) : nullptr;
    if (item == nullptr) {
      pieces.push_back(levels[begin]);
      logical.push_back({k, 0, UINT32_MAX, places[k].Width});
    } else {
      // Each run measured in the word's font; the last takes what the
      // others leave of the word's width.
      measurer.SetFontForCalc(item->GetFont());
      int32_t rest = places[k].Width;
      for (size_t i = begin; i < end;) {
        size_t j = i;
        while (j < end && levels[j] == levels[i]) ++j;
        const auto from = static_cast<uint32_t>(i - begin), to = static_cast<uint32_t>(j - begin);
        const int32_t width =
            j == end ? std::max(0, rest) : measurer.CalcStringWidth(std::u16string_view(text).substr(i, j - i));
        rest -= width;
        pieces.push_back(levels[i]);
        logical.push_back({k, from, to, width});
        i = j;
      }
    }
    pieces.push_back(levels[end]);
    logical.push_back({k, 0, 0, -1});
  }
  // The line's last gap is no gap: it goes with its item.
  pieces.back() = pieces[pieces.size() - 2];
  std::vector<int32_t> order;
  VisualOrder(pieces, order);
  // Items and gaps laid from the left edge of the line's content.
  int32_t x = places[0].Left;
  for (const int32_t index : order) {
    const TLogical& piece = logical[static_cast<size_t>(index)];
    TPlace& place = places[piece.Item];
    if (piece.Width < 0) {
      if (piece.Item + 1 < count) x += place.Gap;
      continue;
    }
    TVisualPiece drawn{piece.Item, x, piece.Width, piece.Begin, piece.End, false};
    if (piece.End == UINT32_MAX) place.Left = x;
    // Neutral characters set right to left: mirrored (a word with a
    // right-to-left letter is shaped right to left, which mirrors them).
    if ((pieces[static_cast<size_t>(index)] & 1) != 0) {
      const size_t at = starts[piece.Item];
      const size_t end = piece.End == UINT32_MAX ? starts[piece.Item + 1] - 1 : at + piece.End;
      const std::u16string_view own = std::u16string_view(text).substr(at + piece.Begin, end - at - piece.Begin);
      drawn.Mirrored = !HasRightToLeftLetter(own) && MirroredReversed(own) != own;
    }
    visual.push_back(drawn);
    x += piece.Width;
  }
}

void TRenderSequence::DrawLine(TRenderWriter& Writer, int32_t X, int32_t Top, int32_t w, int32_t Indent,
                               const TLine& line, bool LastLine) {
  const int32_t maxh = line.Height;
  DrawLinks(Writer, X / 100, Top);

  bool linkPending = false;
  TSharedString linkTarget;
  TRect linkRect;
  auto MakeLink = [&] {
    if (linkPending) Writer.SetLink(linkTarget, linkRect);
    linkPending = false;
    linkTarget.clear();
  };
  // The rules drawn along the words of a style: one span for each run of
  // neighbouring words that have it, in the colour of the first, maxh / 20
  // thick; the underline below the baseline, the strike-out line through the
  // lower-case letters.
  struct TRuleSpan {
    TFontStyle Style;
    int32_t Y;
    bool Pending = false;
    int32_t Left = 0, Right = 0, Color = 0;
  };
  TRuleSpan rules[] = {{TFontStyle::fsUnderline, Top + maxh * 9 / 10}, {TFontStyle::fsStrikeOut, Top + maxh * 11 / 20}};
  auto EndRule = [&](TRuleSpan& rule) {
    if (!rule.Pending) return;
    Writer.DrawThinkness = maxh / 20;
    Writer.DrawColor = rule.Color;
    Writer.DrawLine(rule.Left, rule.Y, rule.Right - rule.Left, 0);
    rule.Pending = false;
  };
  // Extends or ends each rule at an item drawn at left with font, or without
  // a font (not a word).
  auto FollowRules = [&](const TFont* font, int32_t left, int32_t width) {
    for (TRuleSpan& rule : rules) {
      if (font == nullptr || !font->GetStyle().Contains(rule.Style)) {
        EndRule(rule);
        continue;
      }
      if (!rule.Pending) {
        rule.Pending = true;
        rule.Left = left;
        rule.Color = font->GetColor();
      }
      rule.Right = left + width;
    }
  };

  // Where each item goes, in reading order: the gaps justification widens
  // are not those inside a word of several items.
  int32_t k = 0;
  int32_t leaders = 0;  // they take the room left instead
  for (int32_t m = line.First; m < line.End; ++m) {
    const TRenderAtom* item = FItems[m];
    if (m > line.First) k += item->FJoined ? 0 : 1;
    if (item->Kind() == kOther && dynamic_cast<const TRenderLeader*>(item) != nullptr) ++leaders;
  }
  const int32_t asw = w - line.Width - line.Spacing;
  const bool rtl = IsRightToLeft();
  const bool justify = leaders == 0 && FAlign == rtaJustify && k != 0 && (!LastLine || FSplitDown) &&
                       !FItems[line.End - 1]->FLineBreak;
  // A right-to-left paragraph has its indent on the right, and the last
  // line of a justified one at the right. Leaders take the room left.
  int32_t xx = leaders != 0                                                     ? 0
               : FAlign == rtaRight || (rtl && FAlign == rtaJustify && !justify) ? asw
               : FAlign == rtaCenter                                            ? asw / 2
                                                                                : 0;
  if (!rtl) xx += Indent;
  // Each leader's share of the room left.
  const int32_t room = std::max(0, asw);
  int32_t leader = 0;
  const int32_t count = line.End - line.First;
  // The storage of the line drawn last, taken over (a line drawn inside
  // this one finds none and makes its own).
  static thread_local std::vector<TPlace> spare;
  std::vector<TPlace> places = std::move(spare);
  places.resize(static_cast<size_t>(count));
  int32_t widened = 0;
  for (int32_t m = line.First; m < line.End; ++m) {
    TRenderAtom* item = FItems[m];
    TPlace& place = places[m - line.First];
    place.Left = xx;
    // A soft hyphen's hyphen shows only at the end of the line.
    place.Width = !item->FSoftHyphen || m + 1 == line.End ? item->XWidth() : 0;
    if (leaders != 0 && item->Kind() == kOther && dynamic_cast<TRenderLeader*>(item) != nullptr) {
      ++leader;
      place.Width += (room * leader) / leaders - (room * (leader - 1)) / leaders;
    }
    xx += place.Width;
    if (m + 1 < line.End) xx += Gap(*item, *FItems[m + 1]);
    if (justify && (m + 1 == line.End || !FItems[m + 1]->FJoined)) {
      ++widened;
      xx += (asw * widened) / k - ((widened - 1) * asw) / k;
    }
    place.Gap = xx - place.Left - place.Width;
  }
  std::vector<TVisualPiece> visual;
  if (FMayNeedBidi || rtl) VisualLine(line, places, visual, Writer.Measurer ? *Writer.Measurer : Measurer());

  std::u16string text;  // the word being drawn; its storage serves the whole line
  TSharedString tagLink;  // the link whose element is open (tagged output)
  const int32_t drawn = visual.empty() ? count : static_cast<int32_t>(visual.size());
  for (int32_t v = 0; v < drawn; ++v) {
    const TVisualPiece* piece = visual.empty() ? nullptr : &visual[static_cast<size_t>(v)];
    const int32_t m = line.First + (piece != nullptr ? piece->Item : v);
    // A part of a word, drawn by itself.
    const bool part = piece != nullptr && piece->End != UINT32_MAX;
    TRenderAtom* item = FItems[m];
    if (item->FSoftHyphen && m + 1 != line.End) continue;
    // In a tagged document the linked items are a link element.
    if (Writer.Tagging && item->LinkTarget != tagLink) {
      if (!tagLink.empty()) Writer.EndTag();
      tagLink = item->LinkTarget;
      if (!tagLink.empty()) Writer.BeginTag(TTagRole::kLink, item, true);
    }
    TSharedString target = std::move(item->LinkTarget);
    const int32_t at = X + (piece != nullptr ? piece->Left : places[m - line.First].Left);
    const int32_t itemLeft = at / 100;
    const int32_t itemWidth = part ? piece->Width / 100 : item->FWidth;
    auto* word = AtomIf<TRenderWord>(item);
    if (word != nullptr) {
      const TFont& font = word->GetFont();
      word->DrawnTextTo(text);
      if (part) text = text.substr(piece->Begin, piece->End - piece->Begin);
      if (piece != nullptr && piece->Mirrored) text = MirroredReversed(text);
      Writer.DrawWord(at, (Top + maxh - word->GetHeight() - word->GetVShift()) * 100, text, font);
      FollowRules(&font, itemLeft, itemWidth);
    } else if (auto* filler = item->Kind() == kOther ? dynamic_cast<TRenderLeader*>(item) : nullptr) {
      const int32_t width = places[m - line.First].Width;
      item->FWidth = width / 100;
      filler->DrawSpan(Writer, at, at + width, Top, maxh, X);
      FollowRules(nullptr, itemLeft, 0);
    } else {
      item->Draw(Writer, itemLeft, Top + maxh - item->GetHeight());
      FollowRules(nullptr, itemLeft, 0);
    }
    item->LinkTarget = std::move(target);
    if (item->LinkTarget != linkTarget) {
      MakeLink();
      linkTarget = item->LinkTarget;
      linkPending = !linkTarget.empty();
      linkRect = TRect{itemLeft, Top, itemLeft + itemWidth, Top + maxh};
    } else if (!item->LinkTarget.empty()) {
      linkRect.Right = itemLeft + itemWidth;
    }
  }
  if (!tagLink.empty()) Writer.EndTag();
  MakeLink();
  for (TRuleSpan& rule : rules) EndRule(rule);
  spare = std::move(places);
}

}  // namespace folium
