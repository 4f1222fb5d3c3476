#pragma once
// Test helpers for the layout: a writer that records every call with its
// arguments, boxes of chosen size that mark where they are drawn, fonts from
// the test font set and widths measured independently of the layout.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <folium/core/codepage.h>
#include <folium/fonts/font_manager.h>
#include <folium/layout/atom.h>
#include <folium/layout/writer.h>
#include <folium/platform/font.h>
#include <folium/platform/graphic.h>

#include "support/test_support.h"

namespace folium::test {

struct TCall {
  std::string Op;
  std::vector<int32_t> Args;
  std::string Text;  // word text (UTF-8) or link name
  const TRenderAtom* Obj = nullptr;

  std::string ToString() const {
    std::string s = Op + "(";
    for (size_t k = 0; k < Args.size(); ++k) s += (k ? "," : "") + std::to_string(Args[k]);
    if (!Text.empty()) s += (Args.empty() ? "" : ",") + Text;
    return s + ")";
  }
};

class TRecordingWriter : public TRenderWriter {
 public:
  void DrawLine(int32_t x, int32_t y, int32_t dx, int32_t dy) override {
    Calls.push_back({"DrawLine", {x, y, dx, dy, DrawThinkness, DrawColor}, {}, nullptr});
  }
  void DrawRect(int32_t x, int32_t y, int32_t width, int32_t height) override {
    Calls.push_back({"DrawRect", {x, y, width, height, DrawThinkness, DrawColor}, {}, nullptr});
  }
  void FillRect(int32_t x, int32_t y, int32_t width, int32_t height, int32_t color) override {
    Calls.push_back({"FillRect", {x, y, width, height, color}, {}, nullptr});
  }
  void DrawWord(int32_t x, int32_t y, const std::u16string& Word, const TFont& Font) override {
    Calls.push_back({"DrawWord", {x, y, Font.GetSize(), Font.GetColor()}, WideToUtf8(Word), nullptr});
  }
  void DrawImage(int32_t x, int32_t y, int32_t width, int32_t height, const TGraphic& Image, bool Raster) override {
    Calls.push_back({"DrawImage", {x, y, width, height, Image.GetWidth(), Raster ? 1 : 0}, {}, nullptr});
  }
  void SetLink(const std::string& Target, const TRect& Bounds) override {
    Calls.push_back({"SetLink", {Bounds.Left, Bounds.Top, Bounds.Right, Bounds.Bottom}, Target, nullptr});
  }
  void ResolveLink(const std::string& Target, int32_t X, int32_t Y, TRenderAtom* Obj) override {
    Calls.push_back({"ResolveLink", {X, Y}, Target, Obj});
  }
  int32_t GetLinkPageNumber(const std::string& Target) override {
    const auto it = Pages.find(Target);
    return it == Pages.end() ? 0 : it->second;
  }
  void SetClip(int32_t x, int32_t y, int32_t width, int32_t height) override {
    Calls.push_back({"SetClip", {x, y, width, height}, {}, nullptr});
  }
  void RemoveClip() override { Calls.push_back({"RemoveClip", {}, {}, nullptr}); }

  // The calls of one kind, in order.
  std::vector<TCall> Only(const std::string& op) const {
    std::vector<TCall> result;
    for (const TCall& call : Calls)
      if (call.Op == op) result.push_back(call);
    return result;
  }
  std::string Transcript() const {
    std::string s;
    for (const TCall& call : Calls) s += call.ToString() + "\n";
    return s;
  }

  std::vector<TCall> Calls;
  std::map<std::string, int32_t> Pages;  // answers of GetLinkPageNumber
};

// An atom of chosen size and spacing that marks where it is drawn with a
// FillRect in the colour Id.
class TBox : public TRenderAtom {
 public:
  TBox(int32_t Id, int32_t Width, int32_t Height, int32_t HSpacing = 0) : TRenderAtom(Width), FId(Id) {
    FHeight = Height;
    FHSpacing = HSpacing;
  }
  void Draw(TRenderWriter& Writer, int32_t X, int32_t Y) override {
    TRenderAtom::Draw(Writer, X, Y);
    Writer.FillRect(X, Y, FWidth, FHeight, FId);
  }
  void SetHeight(int32_t Height) { FHeight = Height; }

 private:
  int32_t FId;
};

inline TFont TestFont(int32_t size = 10, TFontStyles style = {}, int32_t color = 0) {
  UseTestFonts();
  TFont font;
  font.SetName(u"Liberation Sans");
  font.SetSize(size);
  font.SetStyle(style);
  font.SetColor(color);
  return font;
}

// Em height in points of font, from its metrics.
inline int32_t EmHeight(const TFont& font) {
  const TTextMetric tm = GetTextMetrics(font);
  return tm.Height - tm.InternalLeading;
}

// Width of text in font, hundredths of a point, from the font registry directly.
inline int32_t TextWidth(const TFont& font, const std::u16string& text) {
  const TFontStyles style = font.GetStyle();
  FontManager().SelectFont(WideToAnsi(font.GetName()), style.Contains(TFontStyle::fsBold),
                           style.Contains(TFontStyle::fsItalic));
  return FontManager().StringWidthW(text) * EmHeight(font) / 10;
}

}  // namespace folium::test
