/*
 * Turns a styled document into a PDF body and moves documents between disk and the model. WalkRuns
 * cuts the text into pieces and pushes them to a sink; TSectionSink makes library cells and fonts
 * of them. BuildStyledTextDocument runs that walk between the page header and the pricing part,
 * and the order of its AddParagraph calls is the order of the body.
 */
#include "styledtext_document.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "rtf.h"
#include "sample_text.h"

namespace styledtext {

using namespace folium;

// Characters gather in text while font and alignment hold the format they were gathered under.
// Each change therefore flushes first and updates afterwards; the other way round, the waiting
// text would go out in the new format.
void WalkRuns(const TStyledDocument& document, const TCharFormat& runFormat, TRunSink& sink) {
  TCharFormat font = runFormat;
  const TParaFormat* para = nullptr;  // the paragraph format of the current library paragraph
  TAlignment alignment = TAlignment::Left;
  std::u16string text;
  size_t line = 0;
  const auto flush = [&] {
    if (!text.empty()) sink.AddText(text, font, alignment);
    text.clear();
  };
  for (size_t i = 0; i < document.Paragraphs.size(); ++i) {
    const TParagraph& p = document.Paragraphs[i];
    const bool last = i + 1 == document.Paragraphs.size();
    // The paragraph's end mark counts like a character that keeps the format
    // before it; the last paragraph has none.
    if (p.Runs.empty() && last) break;
    // The LF joins the waiting text before the paragraph formats are compared, so it stays with
    // the paragraph it ends: "ab" set left, then "cd" set right, give AddText("ab\n"),
    // NewParagraph, AddText("cd").
    if (i != line) {
      text += u'\n';
      line = i;
    }
    // Bullet takes no part, so two paragraphs that differ in nothing else continue one library
    // paragraph.
    const auto paragraphMatches = [&] {
      return para != nullptr && para->Alignment == p.Format.Alignment && para->FirstIndent == p.Format.FirstIndent &&
             para->LeftIndent == p.Format.LeftIndent && para->RightIndent == p.Format.RightIndent;
    };
    // para is null at the first paragraph, so NewParagraph reaches the sink before any AddText.
    if (!paragraphMatches()) {
      flush();
      para = &p.Format;
      alignment = p.Format.Alignment;
      sink.NewParagraph(p.Format);
    }
    for (const TRun& run : p.Runs) {
      // Until the first run, font is still runFormat, so the ends of empty paragraphs before it go
      // out in that format.
      if (!(run.Format == font)) {
        flush();
        font = run.Format;
      }
      for (const char16_t c : run.Text) text += c == kLineBreak ? u'\n' : c;
    }
  }
  flush();
}

TFont MakeFont(const TCharFormat& format) {
  TFont font;
  font.SetName(format.Family);
  // Half points become whole points, an odd count rounding up: 23 and 24 both give 12, 25 gives
  // 13.
  font.SetSize((format.HalfPoints + 1) / 2);
  font.SetStyle(format.Style);
  font.SetColor(format.Color);
  font.SetCharset(format.Charset);
  font.SetPitch(format.Pitch);
  return font;
}

TRenderTextAlign LibraryAlignment(TAlignment alignment) {
  switch (alignment) {
    case TAlignment::Right: return rtaRight;
    case TAlignment::Center: return rtaCenter;
    case TAlignment::Justify: return rtaJustify;
    default: return rtaLeft;
  }
}

namespace {

TFont Font(const char16_t* family, int size, TFontStyles style, TColor color) {
  TFont font;
  font.SetName(family);
  font.SetSize(size);
  font.SetStyle(style);
  font.SetColor(color);
  return font;
}

}  // namespace

void TSectionSink::NewParagraph(const TParaFormat& format) {
  FCell = FSection->AddParagraph();
  // Indents are in twips, the library's in points. A negative left or right
  // side would mean "the table's padding", so they stop at zero.
  FCell->Padding.Left = std::max(0, format.LeftIndent / 20);
  FCell->Padding.Right = std::max(0, format.RightIndent / 20);
  // Not stopped at zero like the sides, because a hanging indent is negative: -360 twips become
  // -18 points.
  FCell->Indent = format.FirstIndent / 20;
}

void TSectionSink::AddText(std::u16string_view text, const TCharFormat& format, TAlignment alignment) {
  FCell->AddText(text, MakeFont(format), LibraryAlignment(alignment));
}

void BuildStyledTextDocument(const TStyledDocument& document, const TCharFormat& runFormat,
                             const std::string& dataDir, TFolium& pdf) {
  TPicture logo;
  logo.LoadFromFile(dataDir + "/" + kLogoFile);
  TPicture slogan;
  slogan.LoadFromFile(dataDir + "/" + kSloganFile);

  pdf.GetPageInfo().SetSize(psA4);
  for (auto set : {&TFoliumPageInfo::SetMarginLeft, &TFoliumPageInfo::SetMarginRight, &TFoliumPageInfo::SetMarginTop,
                   &TFoliumPageInfo::SetMarginBottom})
    (pdf.GetPageInfo().*set)(5);
  TFoliumDocument& doc = pdf.GetDocument();
  doc.MainTable()->Padding.Left = 28;
  doc.MainTable()->Padding.Right = 28;

  const TFont tableHeaderFont = Font(u"Segoe UI", 12, {}, clBlack);
  const TFont textFont = Font(u"Times New Roman", 12, {}, clBlack);
  const TFont linkFont = Font(u"Times New Roman", 12, {}, clBlue);
  const TFont headerFont = Font(u"Times New Roman", 12, TFontStyle::fsBold, clNavy);

  // Page header: the logo at the left, the slogan at the right edge.
  TRenderCell* section = doc.GetSection(0);
  // Both tables take their column widths from w by integer division, which can fall short of the
  // whole: 539 gives 269 + 134 + 134 = 537 in the pricing table.
  const int32_t w = section->InternalWidth();
  auto header = std::make_unique<TRenderTable>(std::vector<int32_t>{w / 2, w / 2});
  header->Border = -1;
  header->AddRow();
  header->GetCells(0, 0)->AddItem(0, 0, std::make_unique<TRenderImage>(*logo.GetGraphic(), false));
  TRenderCell* right = header->GetCells(1, 0);
  right->AddText(u"", textFont, rtaRight);
  right->AddTextItem(std::make_unique<TRenderImage>(*slogan.GetGraphic(), false));
  doc.GetHeader()->AddItem(0, 0, std::move(header));
  doc.GetHeader()->LinkName = "Header";
  pdf.GetContents().Add("Header", "Header");

  // The edited text.
  TRenderCell* anchor = section->AddParagraph();
  // The outline entry refers to this name, so both strings must change together. The cell is added
  // apart from the walk, which leaves "Main Text" a target even when WalkRuns sends nothing.
  anchor->LinkName = "doc";
  pdf.GetContents().Add("Main Text", "doc");
  TSectionSink sink(section);
  WalkRuns(document, runFormat, sink);

  // Pricing heading and table.
  TRenderCell* heading = section->AddParagraph();
  heading->LinkName = "table";
  pdf.GetContents().Add("Pricing Information", "table");
  heading->Padding.Left = 36;
  heading->AddText(u"\nPricing Information\n\n", headerFont, rtaCenter);

  auto table = std::make_unique<TRenderTable>(std::vector<int32_t>{w / 2, w / 4, w / 4});
  table->Padding = TRect{2, 2, 2, 2};
  table->AddRow()->BgColor = 15780518;
  table->GetCells(0, 0)->AddText(u"Product Description", tableHeaderFont, rtaCenter);
  table->GetCells(1, 0)->AddText(u"Price", tableHeaderFont, rtaCenter);
  table->GetCells(0, 1)->AddText(u"Folium Suite", textFont, rtaLeft);
  table->GetCells(1, 1)->AddText(u"$195", textFont, rtaCenter);
  table->GetCells(2, 1)->AddText(u"Buy now", linkFont, rtaCenter, kPurchasePage);
  // std::move leaves table null, so its cells have to be filled before this line.
  section->AddParagraph()->AddItem(0, 0, std::move(table));

  // Closing paragraph.
  TRenderCell* closing = section->AddParagraph();
  closing->AddText(u"\nYou can also purchase Folium Suite in a bundle along with several other our products and save "
                   u"a lot of your money!\n\n",
                   textFont, rtaLeft);
  closing->AddText(u"For more information please visit our site at ", textFont, rtaLeft);
  closing->AddText(AnsiToWide(kProductPage) + u"\n\n", linkFont, rtaLeft, kPurchasePage);
}

TStyledDocument LoadStyledText(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) throw EFolium(TErrorCode::kFileError, "Cannot open \"" + path + "\"");
  // The file was opened at its end, so tellg gives its length; the -1 of a failed tellg becomes 0
  // instead of a huge size.
  std::string bytes(static_cast<size_t>(std::max<std::streamoff>(0, in.tellg())), '\0');
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!in) throw EFolium(TErrorCode::kFileError, "Cannot read \"" + path + "\"");
  if (LooksLikeRtf(bytes)) return ReadRtf(bytes);
  if (!folium::samples::IsText(bytes, folium::samples::TTextEncoding::Utf8OrWindows1252))
    throw folium::samples::ENotText("\"" + path + "\" is neither RTF nor text");
  // Text files: UTF-8 when they decode as such, otherwise code page 1252.
  std::u16string text = Utf8ToWide(bytes);
  // U+FFFD marks bytes that did not decode, unless the file itself holds that character as EF BF
  // BD; then the UTF-8 reading stands. A lone E9 byte is no UTF-8 and reads as "é" in code page
  // 1252.
  if (text.find(u'\uFFFD') != std::u16string::npos && bytes.find("\xEF\xBF\xBD") == std::string::npos)
    text = AnsiToWide(bytes);
  return FromPlainText(text);
}

void SaveStyledText(const TStyledDocument& document, const std::string& path) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << WriteRtf(document);
  // Closing writes out what is still buffered, so a disk that fills up at the end shows in the
  // check below. A failed open is caught there too, as the stream stays in its failed state.
  out.close();
  if (!out) throw EFolium(TErrorCode::kFileError, "Cannot write \"" + path + "\"");
}

}  // namespace styledtext
