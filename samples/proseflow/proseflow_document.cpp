#include "proseflow_document.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include <folium/folium.h>

#include "sample_text.h"

using namespace folium;

namespace proseflow {

namespace {

// What each paragraph is, by its position in the memo; paragraphs past the
// list are left out.
enum TParagraphKind { pkNone, pkHeading, pkBody };
constexpr TParagraphKind kParagraphKinds[] = {pkHeading, pkBody,    pkBody, pkHeading, pkBody,
                                              pkHeading, pkBody,    pkHeading, pkBody, pkHeading,
                                              pkBody,    pkHeading, pkBody};

TParagraphKind KindOf(size_t k) {
  return k < std::size(kParagraphKinds) ? kParagraphKinds[k] : pkNone;
}

TFont MakeFont(int size, TColor color, TFontStyles style = {}) {
  TFont font;
  font.SetName(u"Times New Roman");
  font.SetSize(size);
  font.SetColor(color);
  font.SetStyle(style);
  return font;
}

void ReplaceAll(std::u16string& text, std::u16string_view from, std::u16string_view to) {
  for (size_t at = text.find(from); at != std::u16string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// The text without trailing blanks (spaces and control characters).
std::u16string TrimRight(std::u16string text) {
  while (!text.empty() && text.back() <= u' ') text.pop_back();
  return text;
}

}  // namespace

std::vector<std::u16string> LoadLines(const std::string& path) {
  struct TCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, TCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) throw EFolium(TErrorCode::kFileError, "Cannot open file \"" + path + "\". " + std::strerror(errno));
  std::string bytes;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) bytes.append(buffer, n);
  if (std::ferror(file.get()))
    throw EFolium(TErrorCode::kFileError, "Cannot read file \"" + path + "\". " + std::strerror(errno));
  if (!folium::samples::IsText(bytes))
    throw folium::samples::ENotText("File \"" + path + "\" is not a text file (UTF-8, without control characters).");

  std::vector<std::u16string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string_view line(bytes.data() + start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(Utf8ToWide(line));
    start = end + 1;
  }
  return lines;
}

void BuildMemo(const std::vector<std::u16string>& lines, TFolium& pdf) {
  pdf.GetPageInfo().SetSize(psA4);
  pdf.GetPageInfo().SetMarginLeft(5);
  pdf.GetPageInfo().SetMarginTop(5);
  pdf.GetPageInfo().SetMarginRight(5);
  pdf.GetPageInfo().SetMarginBottom(5);

  const TFont textFont = MakeFont(10, clBlack);
  const TFont linkFont = MakeFont(10, clBlue);
  const TFont headerFont = MakeFont(11, clNavy, TFontStyle::fsBold);
  const TFont documentHeaderFont = MakeFont(12, clBlack, TFontStyle::fsBold);

  // The memo as one text: a blank line ends a paragraph (marked by U+0001),
  // a single line break inside a paragraph becomes a space.
  std::u16string text;
  for (const std::u16string& line : lines) text += line + u"\r\n";
  text += u"\r\n\r\n";
  ReplaceAll(text, u"\r\n\r\n", u"\x01");
  ReplaceAll(text, u"\r\n", u" ");

  TFoliumDocument& document = pdf.GetDocument();
  document.GetHeader()->AddText(kTitle, documentHeaderFont, rtaCenter);

  // Section 0, the table of contents: a cell of its own paragraphs, the title
  // first, then one linked line per heading.
  TRenderCell* toc = document.GetSection(0)->AddParagraph();
  TRenderCell* title = toc->AddParagraph();
  title->Indent = 28;
  title->AddText(u"Table Of Contents\n\n", headerFont, rtaLeft);
  title->LinkName = "TableOfContents";
  pdf.GetContents().Add("Table Of Contents", "TableOfContents");

  // Section 1, which starts a new page: the paragraphs. The CR LF that ends
  // each one gives a line break and an empty line after it.
  TRenderCell* para = document.GetSection(1)->AddParagraph();
  std::u16string paragraph;
  size_t k = 0;
  for (const char16_t c : text) {
    paragraph += c;
    if (c != u'\x01') continue;
    paragraph.back() = u'\r';
    paragraph += u'\n';
    switch (KindOf(k)) {
      case pkHeading: {
        const std::u16string heading = TrimRight(paragraph);
        para->Indent = 28;
        para->LinkName = std::to_string(k);
        para->AddText(paragraph, headerFont, rtaLeft);
        pdf.GetContents().Add(WideToAnsi(heading), para->LinkName);
        toc->AddParagraph();
        toc->AddText(heading, linkFont, rtaLeft, para->LinkName);
        break;
      }
      case pkBody:
        para->AddText(paragraph, textFont, rtaLeft);
        break;
      case pkNone:
        break;
    }
    para = document.GetSection(1)->AddParagraph();
    paragraph.clear();
    ++k;
  }
}

}  // namespace proseflow
