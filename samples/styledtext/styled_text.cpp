/*
 * Builds the run lists of the styled-text model and flattens them back to plain text.
 * FromPlainText fills its paragraphs through Append, which skips empty text and merges equal
 * neighbours.
 */
#include "styled_text.h"

namespace styledtext {

void TParagraph::Append(std::u16string_view text, const TCharFormat& format) {
  if (text.empty()) return;
  if (!Runs.empty() && Runs.back().Format == format)
    Runs.back().Text += text;
  else
    Runs.push_back(TRun{format, std::u16string(text)});
}

std::u16string TParagraph::Text() const {
  std::u16string text;
  for (const TRun& run : Runs) text += run.Text;
  return text;
}

std::u16string TStyledDocument::Text() const {
  std::u16string text;
  for (size_t i = 0; i < Paragraphs.size(); ++i) {
    if (i > 0) text += u'\n';
    text += Paragraphs[i].Text();
  }
  return text;
}

TStyledDocument FromPlainText(std::u16string_view text, const TCharFormat& format) {
  TStyledDocument document;
  document.Paragraphs.emplace_back();
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'\r' || c == u'\n') {
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      document.Paragraphs.emplace_back();
      continue;
    }
    size_t end = i;
    while (end < text.size() && text[end] != u'\r' && text[end] != u'\n') ++end;
    document.Paragraphs.back().Append(text.substr(i, end - i), format);
    // end is one past the piece, so the loop's ++i lands on the line break itself: in "ab\ncd", i
    // goes from 0 to 1 and then to 2.
    i = end - 1;
  }
  return document;
}

}  // namespace styledtext
