/*
 * Turns the model's paragraphs and runs into the blocks and fragments of a QTextDocument, and back
 * again. Indents change between twips and pixels, sizes between half points and points, and
 * colours between a packed integer and a brush. Character set and pitch travel as user properties
 * of the character format, so the way back can read them again. Loading replaces the whole content
 * in one edit block and leaves the document unmodified, while reading back walks the blocks
 * without changing them.
 */
#include "qt_text.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

namespace styledtext {

namespace {

// Properties Qt's formats have no place for, kept so that they survive editing.
constexpr int kCharsetProperty = QTextFormat::UserProperty + 1;
constexpr int kPitchProperty = QTextFormat::UserProperty + 2;

// AlignAbsolute keeps left and right physical; without it Qt swaps them in right-to-left
// paragraphs.
Qt::Alignment ToQtAlignment(TAlignment alignment) {
  switch (alignment) {
    case TAlignment::Right: return Qt::AlignRight | Qt::AlignAbsolute;
    case TAlignment::Center: return Qt::AlignHCenter;
    case TAlignment::Justify: return Qt::AlignJustify;
    default: return Qt::AlignLeft | Qt::AlignAbsolute;
  }
}

// Tests single flags, because the value can also carry AlignAbsolute. Without a flag tested here
// the paragraph counts as left.
TAlignment FromQtAlignment(Qt::Alignment alignment) {
  if (alignment & Qt::AlignRight) return TAlignment::Right;
  if (alignment & Qt::AlignHCenter) return TAlignment::Center;
  if (alignment & Qt::AlignJustify) return TAlignment::Justify;
  return TAlignment::Left;
}

// Indents go from twips to pixels: 720 twips become 48. The bullet is not set here, since Qt keeps
// it as list membership, which ToQtDocument handles.
QTextBlockFormat ToQtBlockFormat(const TParaFormat& format) {
  QTextBlockFormat block;
  block.setAlignment(ToQtAlignment(format.Alignment));
  block.setTextIndent(TwipsToPixels(format.FirstIndent));
  block.setLeftMargin(TwipsToPixels(format.LeftIndent));
  block.setRightMargin(TwipsToPixels(format.RightIndent));
  return block;
}

}  // namespace

QTextCharFormat ToQtFormat(const TCharFormat& format) {
  QTextCharFormat f;
  f.setFontFamilies(QStringList{QString::fromStdU16String(format.Family)});
  f.setFontPointSize(format.HalfPoints / 2.0);
  f.setFontWeight(format.Style.Contains(folium::TFontStyle::fsBold) ? QFont::Bold : QFont::Normal);
  f.setFontItalic(format.Style.Contains(folium::TFontStyle::fsItalic));
  f.setFontUnderline(format.Style.Contains(folium::TFontStyle::fsUnderline));
  f.setFontStrikeOut(format.Style.Contains(folium::TFontStyle::fsStrikeOut));
  // The red component sits in the low byte and blue in the third, so 0x0000FF is pure red.
  f.setForeground(QColor(format.Color & 0xFF, (format.Color >> 8) & 0xFF, (format.Color >> 16) & 0xFF));
  f.setFontFixedPitch(format.Pitch == folium::TFontPitch::fpFixed);
  f.setProperty(kCharsetProperty, static_cast<int>(format.Charset));
  f.setProperty(kPitchProperty, static_cast<int>(format.Pitch));
  return f;
}

TCharFormat FromQtFormat(const QTextCharFormat& format, const QFont& defaultFont) {
  TCharFormat f;
  const QStringList families = format.fontFamilies().toStringList();
  f.Family = (families.isEmpty() ? defaultFont.family() : families.first()).toStdU16String();
  const double points = format.hasProperty(QTextFormat::FontPointSize) ? format.fontPointSize() : defaultFont.pointSizeF();
  // Adding 0.5 rounds to the nearest half point: 10.5 points give 21.5, cut to 21.
  f.HalfPoints = std::clamp(static_cast<int32_t>(points * 2 + 0.5), 2, 3276);
  // Weights from DemiBold up become plain bold, so finer weights do not survive the conversion.
  if (format.fontWeight() >= QFont::DemiBold) f.Style.Include(folium::TFontStyle::fsBold);
  if (format.fontItalic()) f.Style.Include(folium::TFontStyle::fsItalic);
  if (format.fontUnderline()) f.Style.Include(folium::TFontStyle::fsUnderline);
  if (format.fontStrikeOut()) f.Style.Include(folium::TFontStyle::fsStrikeOut);
  // Text without a brush of its own keeps the model's default colour.
  if (format.hasProperty(QTextFormat::ForegroundBrush)) {
    const QColor c = format.foreground().color();
    f.Color = c.red() | (c.green() << 8) | (c.blue() << 16);
  }
  f.Charset = static_cast<uint8_t>(format.intProperty(kCharsetProperty));
  // The stored pitch wins over Qt's flag, which cannot tell variable from default pitch. The clamp
  // keeps the cast within 0 to 2.
  if (format.hasProperty(kPitchProperty))
    f.Pitch = static_cast<folium::TFontPitch>(std::clamp(format.intProperty(kPitchProperty), 0, 2));
  else if (format.fontFixedPitch())
    f.Pitch = folium::TFontPitch::fpFixed;
  return f;
}

void ToQtDocument(const TStyledDocument& model, QTextDocument& document) {
  document.clear();
  QTextCursor cursor(&document);
  cursor.beginEditBlock();
  QTextList* list = nullptr;
  for (size_t i = 0; i < model.Paragraphs.size(); ++i) {
    const TParagraph& p = model.Paragraphs[i];
    const QTextCharFormat mark = p.Runs.empty() ? QTextCharFormat() : ToQtFormat(p.Runs.front().Format);
    // A cleared document still holds one empty block, which takes the first paragraph. Inserting a
    // block here would leave an empty line at the top.
    if (i == 0) {
      cursor.setBlockFormat(ToQtBlockFormat(p.Format));
      cursor.setBlockCharFormat(mark);
    } else {
      cursor.insertBlock(ToQtBlockFormat(p.Format), mark);
    }
    if (p.Format.Bullet) {
      // Bulleted paragraphs in a row share one list, and a plain paragraph between them starts a
      // new one.
      if (list == nullptr) {
        QTextListFormat bullets;
        bullets.setStyle(QTextListFormat::ListDisc);
        // Zero keeps the list from adding an indent to the paragraph's left margin.
        bullets.setIndent(0);
        list = cursor.createList(bullets);
      } else {
        list->add(cursor.block());
      }
    } else {
      list = nullptr;
    }
    for (const TRun& r : p.Runs) cursor.insertText(QString::fromStdU16String(r.Text), ToQtFormat(r.Format));
  }
  cursor.endEditBlock();
  // Must follow the edits, since they mark the document as modified.
  document.setModified(false);
}

TStyledDocument FromQtDocument(const QTextDocument& document) {
  TStyledDocument model;
  const QFont defaultFont = document.defaultFont();
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    TParagraph p;
    const QTextBlockFormat b = block.blockFormat();
    p.Format.Alignment = FromQtAlignment(b.alignment());
    p.Format.FirstIndent = PixelsToTwips(b.textIndent());
    p.Format.LeftIndent = PixelsToTwips(b.leftMargin());
    p.Format.RightIndent = PixelsToTwips(b.rightMargin());
    // Membership in a list of whatever style, numbered ones included, reads back as a bullet.
    p.Format.Bullet = block.textList() != nullptr;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.isValid()) continue;
      p.Append(fragment.text().toStdU16String(), FromQtFormat(fragment.charFormat(), defaultFont));
    }
    model.Paragraphs.push_back(std::move(p));
  }
  if (model.Paragraphs.empty()) model.Paragraphs.emplace_back();
  return model;
}

}  // namespace styledtext
