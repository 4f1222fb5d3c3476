// Text of any kind through line breaking, hyphenation and shaping: random
// UTF-8 (invalid sequences, lone surrogates, marks, scripts of every
// direction, soft hyphens, zero-width spaces) set in a narrow cell in every
// alignment, then written, always ends in a document or a clear error, never
// a crash, a hang or a read out of bounds.
//
// The first byte chooses the alignment, the cell's width and the language;
// the second's top bits the paragraph's direction; the rest is the text, split into two runs at a point the second byte
// chooses, so that runs continuing words are exercised too.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <folium/component/folium.h>
#include <folium/core/codepage.h>
#include <folium/core/exception.h>
#include <folium/layout/cell.h>
#include <folium/layout/sequence.h>
#include <folium/layout/table.h>
#include <folium/platform/font.h>
#include <folium/platform/stream.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 4096) return 0;
  const uint8_t choice = data[0];
  const size_t cut = 2 + data[1] % (size - 1);
  const std::string_view first(reinterpret_cast<const char*>(data) + 2, cut - 2);
  const std::string_view second(reinterpret_cast<const char*>(data) + cut, size - cut);
  static const folium::TRenderTextAlign kAligns[] = {folium::rtaLeft, folium::rtaRight, folium::rtaCenter,
                                                     folium::rtaJustify, folium::rtaTerminal};
  static const char* const kLanguages[] = {"", "en-US", "de-DE", "xx"};
  const int32_t width = 8 + (choice >> 3) * 6;  // 8 to 194 points
  try {
    folium::TFolium document;
    document.SetLanguage(kLanguages[(choice >> 1) & 3]);
    auto* table = static_cast<folium::TRenderTable*>(document.GetDocument().GetSection(0)->AddItem(
        0, 0, std::make_unique<folium::TRenderTable>(std::vector<int32_t>{width})));
    folium::TFont font;
    font.SetSize(10);
    folium::TFont bold = font;
    bold.SetStyle(folium::TFontStyle::fsBold);
    bold.SetFeatures((choice & 1) != 0 ? "-liga,-kern" : "");
    folium::TRenderCell* cell = table->GetCells(0, 0);
    const folium::TRenderTextAlign align = kAligns[choice % 5];
    cell->AddText(folium::Utf8ToWide(std::string(first)), font, align);
    cell->AddText(folium::Utf8ToWide(std::string(second)), bold, align);
    static const folium::TTextDirection kDirections[] = {folium::tdAuto, folium::tdLeftToRight,
                                                         folium::tdRightToLeft, folium::tdAuto};
    if (auto* sequence = dynamic_cast<folium::TRenderSequence*>(cell->Atoms().Last()))
      sequence->SetDirection(kDirections[data[1] >> 6]);
    folium::TMemoryStream pdf;
    document.GenerateToStream(pdf);
  } catch (const folium::EFolium&) {
    // A clear error is a valid outcome.
  }
  return 0;
}
