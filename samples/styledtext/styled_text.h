#pragma once
// The styled-text model the editor, the RTF reader and writer and the PDF
// export share: paragraphs with alignment, indents and a bullet flag, each a
// list of runs of text in one character format. Free of any toolkit.

#include <cstdint>
#include <string>
#include <vector>

#include <folium/platform/font.h>

namespace styledtext {

// The paragraph alignments; the values are the tags of the tool bar's buttons.
enum class TAlignment : uint8_t { Left = 0, Right = 1, Center = 2, Justify = 3 };

// The six character attributes that decide where one run ends and the next
// begins.
struct TCharFormat {
  uint8_t Charset = 0;                   // Windows character set (0 = ANSI)
  int32_t Color = 0;                     // 0x00BBGGRR
  std::u16string Family = u"Times New Roman";
  folium::TFontPitch Pitch = folium::TFontPitch::fpDefault;
  int32_t HalfPoints = 24;               // size in half points
  folium::TFontStyles Style;             // bold, italic, underline, strike-out

  friend bool operator==(const TCharFormat&, const TCharFormat&) = default;
};

// Indents are in twentieths of a point: the left indent of every line, the
// first line's indent relative to it (negative for a hanging indent) and the
// right indent.
struct TParaFormat {
  TAlignment Alignment = TAlignment::Left;
  int32_t FirstIndent = 0;
  int32_t LeftIndent = 0;
  int32_t RightIndent = 0;
  bool Bullet = false;

  friend bool operator==(const TParaFormat&, const TParaFormat&) = default;
};

// Text of a run: tabs are U+0009, line breaks inside a paragraph U+2028.
struct TRun {
  TCharFormat Format;
  std::u16string Text;

  friend bool operator==(const TRun&, const TRun&) = default;
};

struct TParagraph {
  TParaFormat Format;
  std::vector<TRun> Runs;  // never two neighbours with equal formats, none empty

  // Appends text, extending the last run when its format is the same.
  void Append(std::u16string_view text, const TCharFormat& format);
  std::u16string Text() const;

  friend bool operator==(const TParagraph&, const TParagraph&) = default;
};

constexpr char16_t kLineBreak = u'\u2028';

struct TStyledDocument {
  std::vector<TParagraph> Paragraphs;  // at least one once read

  std::u16string Text() const;  // paragraphs joined with LF
  friend bool operator==(const TStyledDocument&, const TStyledDocument&) = default;
};

// Plain text: one paragraph per line (LF, CR LF or CR), all in one format.
TStyledDocument FromPlainText(std::u16string_view text, const TCharFormat& format = {});

}  // namespace styledtext
