#pragma once
// Conversion between the styled-text model and Qt's text document, so that
// QTextEdit edits what the RTF reader read and the export walks what was edited.

#include <QTextCharFormat>

#include "styled_text.h"

class QTextDocument;

namespace styledtext {

// Replaces the document's content with the model's.
void ToQtDocument(const TStyledDocument& model, QTextDocument& document);
TStyledDocument FromQtDocument(const QTextDocument& document);

QTextCharFormat ToQtFormat(const TCharFormat& format);
// defaultPointSize stands in for a format without a size of its own.
TCharFormat FromQtFormat(const QTextCharFormat& format, const QFont& defaultFont);

// Twentieths of a point and the pixels of a 96 dots-per-inch text layout.
inline double TwipsToPixels(int32_t twips) { return twips / 15.0; }
inline int32_t PixelsToTwips(double pixels) { return static_cast<int32_t>(pixels * 15.0 + (pixels < 0 ? -0.5 : 0.5)); }

}  // namespace styledtext
