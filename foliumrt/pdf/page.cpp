/*
 * Builds the content stream of a page. Lines, boxes, ellipses and pictures go into Data() as PDF
 * operators at once, while words wait in FWords with the font state and stream position they were
 * placed under, for the context to merge in later. Neighbouring strokes or fills share one path,
 * and the last colours written are remembered to spare repeated operators; both shortcuts rest on
 * fields that must keep in step with the stream. Park moves a page's content and words to a
 * temporary file, and PrintFull fetches them back, merges the text and writes the page.
 */
#include <folium/pdf/page.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <typeinfo>

#include <folium/core/codepage.h>
#include <folium/core/exception.h>
#include <folium/fonts/font_manager.h>
#include <folium/pdf/context.h>
#include <folium/platform/bitmap.h>
#include <folium/platform/color.h>
#include <folium/platform/jpeg_image.h>
#include <folium/platform/metafile.h>
#include <folium/platform/stream.h>

#include "core/number_text.h"
#include "pdf/image.h"

namespace folium {
namespace {

// Half of the circle constant applied to the full width and height.
constexpr long double kArc = 0.2761423749154L;


}  // namespace

// For a page 842 high the matrix is "1 0 0 -1 0 842 cm": y = 0 lands at 842, the top in PDF's own
// coordinates, and y = 842 at 0. The operators appended later begin with a space, so this first
// one needs none at its end.
TPdfPage::TPdfPage(TCreateKey key, TPoint PageSize) : TPdfStream(key), FPageSize(PageSize) {
  // Origin at the top-left corner with y growing downwards; projecting square line caps.
  WriteFmt("1 0 0 -1 0 %d cm 2 J", {PageSize.y});
}

TPdfPage::~TPdfPage() = default;

// Copies the text into the page's own blocks, so the caller's buffer may go away after the call.
// FWord is a view into such a block: the blocks must stay where they are for as long as the words
// are in use.
void TPdfPage::AddWordW(std::u16string_view Word, int32_t x, int32_t y) {
  // Words' text goes into blocks of 8 KB: a page of prose holds about 7,000
  // characters, so larger blocks left most of their last one unused.
  constexpr size_t kTextBlock = 4096;
  // What is left of the block before is given up when the word does not fit. A word of 5,000
  // characters gets a block of exactly that size, which it fills, so the next non-empty word
  // starts another one.
  if (Word.size() > FWordTextFree) {
    const size_t size = std::max(kTextBlock, Word.size());
    FWordText.push_back(std::make_unique_for_overwrite<char16_t[]>(size));
    FWordTextNext = FWordText.back().get();
    FWordTextFree = size;
  }
  std::copy(Word.begin(), Word.end(), FWordTextNext);
  TFontManager& fonts = GetContext()->GetFonts();
  TPdfWord& word = FWords.emplace_back();
  word.FWord = std::u16string_view(FWordTextNext, Word.size());
  FWordTextNext += Word.size();
  FWordTextFree -= Word.size();
  word.Font = fonts.CurrentFont();
  word.x = x;
  word.y = y;
  word.Size = GetContext()->GetCurFontSize();
  word.Width = fonts.StringWidthW(Word);
  word.Features = fonts.Features();
  word.Shaped = fonts.LastShaped();
  word.Color = GetContext()->GetCurTextColor();
  word.FBaseLineShift = GetContext()->GetCurFontBaseLine();
  word.CharSpacing = GetContext()->GetCurCharSpacing();
  // The length of the content at this moment: what was drawn before the word lies below this
  // offset, what is drawn after it lies above.
  word.StreamPos = Size();
}

namespace {

// A parked page: the length of its content and its content, the number of
// its words, the words with their text's length in place of the text, and
// the words' text one after another.
struct TParkedWord {
  // Written to the file as a bare pointer, which has a meaning only while this process runs and
  // the font exists; the temporary file is no exchange format.
  TLogicalFont* Font;
  const std::string* Features;  // the font set's own copy, which outlives the pages
  int32_t Size, Width, Color, x, y, StreamPos, FBaseLineShift, CharSpacing;
  // Counted in char16_t units, not bytes. The texts follow the records without separators, so
  // these lengths are what cuts them apart again.
  uint32_t Length;
  bool Shaped;
};

// An empty block is skipped, since an empty vector may hand over a null pointer. A short count
// means the write failed, and errno then gives the reason.
void SpillWrite(std::FILE* spill, const void* data, size_t size) {
  if (size != 0 && std::fwrite(data, 1, size, spill) != size)
    throw EFolium(TErrorCode::kFileError, std::string("Cannot write the pages' temporary file: ") + std::strerror(errno));
}

void SpillRead(std::FILE* spill, void* data, size_t size) {
  if (size != 0 && std::fread(data, 1, size, spill) != size)
    throw EFolium(TErrorCode::kFileError, "Cannot read the pages' temporary file back");
}

}  // namespace

// Appends the page at the end of the file, behind pages parked earlier: two 64-bit sizes, the
// content, the word records, then the texts. Unpark reads in this same order, so the two must
// change together. The page's own fields are touched after the last write, so an exception on the
// way leaves the page in memory as it was.
void TPdfPage::Park(std::FILE* spill) {
  if (IsParked()) return;
  // The move to the end matters after an Unpark too, which leaves the position inside the file; C
  // also asks for a positioning call between reading a stream and writing to it.
  if (std::fseek(spill, 0, SEEK_END) != 0)
    throw EFolium(TErrorCode::kFileError, std::string("Cannot write the pages' temporary file: ") + std::strerror(errno));
  const int64_t at = ::ftello(spill);
  const std::string& data = GetData();
  const uint64_t sizes[2] = {data.size(), FWords.size()};
  SpillWrite(spill, sizes, sizeof sizes);
  SpillWrite(spill, data.data(), data.size());
  std::vector<TParkedWord> words;
  words.reserve(FWords.size());
  for (const TPdfWord& w : FWords)
    words.push_back(TParkedWord{w.Font, w.Features, w.Size, w.Width, w.Color, w.x, w.y, w.StreamPos,
                                w.FBaseLineShift, w.CharSpacing, static_cast<uint32_t>(w.FWord.size()), w.Shaped});
  SpillWrite(spill, words.data(), words.size() * sizeof(TParkedWord));
  for (const TPdfWord& w : FWords) SpillWrite(spill, w.FWord.data(), w.FWord.size() * sizeof(char16_t));
  FSpill = spill;
  FParkedAt = at;
  // Keeps the number of words at hand while the words themselves are in the file.
  FParkedWords = FWords.size();
  // Swapping with an empty string gives the buffer back; clear() would normally keep its capacity,
  // and parking would save little.
  std::string().swap(Data());
  ReleaseWords();
}

// Restores what Park wrote, and does nothing for a page that is in memory. FParkedAt is reset at
// the very end, so a read that throws leaves the recorded position in place.
void TPdfPage::Unpark() {
  if (!IsParked()) return;
  if (::fseeko(FSpill, FParkedAt, SEEK_SET) != 0)
    throw EFolium(TErrorCode::kFileError, "Cannot read the pages' temporary file back");
  uint64_t sizes[2] = {0, 0};
  SpillRead(FSpill, sizes, sizeof sizes);
  Data().resize(sizes[0]);
  SpillRead(FSpill, Data().data(), sizes[0]);
  std::vector<TParkedWord> words(sizes[1]);
  SpillRead(FSpill, words.data(), words.size() * sizeof(TParkedWord));
  // The texts come back with one read into one block. Words of 5 and 3 characters need 8 units,
  // and their views start at 0 and 5.
  size_t length = 0;
  for (const TParkedWord& w : words) length += w.Length;
  ReleaseWords();
  // The size is at least 1, so a page without words still gets a real block and a valid pointer.
  FWordText.push_back(std::make_unique_for_overwrite<char16_t[]>(std::max<size_t>(length, 1)));
  char16_t* text = FWordText.back().get();
  SpillRead(FSpill, text, length * sizeof(char16_t));
  FWords.reserve(words.size());
  for (const TParkedWord& w : words) {
    TPdfWord& word = FWords.emplace_back();
    word.FWord = std::u16string_view(text, w.Length);
    text += w.Length;
    word.Font = w.Font;
    word.Size = w.Size;
    word.Width = w.Width;
    word.Color = w.Color;
    word.x = w.x;
    word.y = w.y;
    word.StreamPos = w.StreamPos;
    word.FBaseLineShift = w.FBaseLineShift;
    word.CharSpacing = w.CharSpacing;
    word.Features = w.Features;
    word.Shaped = w.Shaped;
  }
  FParkedAt = -1;
  FParkedWords = 0;
}

// A parked page has its words merged here, between reading it back and writing it; a page in
// memory is written as it stands, so its text must have been merged by then.
void TPdfPage::PrintFull() {
  if (!IsParked()) {
    TPdfStream::PrintFull();
    return;
  }
  Unpark();
  GetContext()->MergePageText(*this);
  TPdfStream::PrintFull();
  // The content has been written, so its buffer is freed at once and parked pages do not pile up
  // in memory while the document is being output.
  std::string().swap(Data());
}

// The converted string is a temporary that lives until the call returns, which is enough because
// AddWordW copies the characters.
void TPdfPage::AddWord(std::string_view Word, int32_t x, int32_t y) { AddWordW(AnsiToWide(Word), x, y); }

// Red is in the lowest byte, so shifts of 0, 8 and 16 give the red, green, blue order PDF expects.
// 0x0000FF becomes the operands 1, 0 and 0.
void TPdfPage::AppendColor(std::string& out, int32_t rgb, std::string_view op) {
  for (int shift = 0; shift <= 16; shift += 8) {
    out += ' ';
    AppendShortNumber(out, ((rgb >> shift) & 0xFF) / 255.0, 3);
  }
  out += ' ';
  out += op;
}

// Compares after the conversion to RGB, so two colour values that stand for the same RGB count as
// one. The remembered colour must match the graphics state: whatever restores an older state has
// to reset it, as RemoveClip does.
void TPdfPage::WriteFillColor(int32_t color) {
  const int32_t rgb = ColorToRGB(color);
  if (rgb == FCurFillColor) return;
  FCurFillColor = rgb;
  AppendColor(Data(), rgb, "rg");
}

// Remembered apart from the fill colour, because PDF keeps the two as separate parts of its
// graphics state.
void TPdfPage::WriteStrokeColor(int32_t color) {
  const int32_t rgb = ColorToRGB(color);
  if (rgb == FCurStrokeColor) return;
  FCurStrokeColor = rgb;
  AppendColor(Data(), rgb, "RG");
}

// Takes 64-bit operands so that callers can pass the sum of two 32-bit coordinates without
// overflow.
void TPdfPage::WriteOperator(std::initializer_list<int64_t> operands, std::string_view op) {
  std::string& out = Data();
  for (int64_t v : operands) {
    out += ' ';
    AppendInteger(out, v);
  }
  out += ' ';
  out += op;
}

void TPdfPage::WriteStrokeWidth(int32_t width) { WriteOperator({width}, "w"); }

// Draws a path of its own with the width and colour in force. StrokeLine is the variant that sets
// both and joins its neighbour's path.
void TPdfPage::WriteLine(int32_t left, int32_t top, int32_t width, int32_t height) {
  WriteOperator({left, top}, "m");
  WriteOperator({int64_t{left} + width, int64_t{top} + height}, "l S");
}

void TPdfPage::WriteRect(int32_t left, int32_t top, int32_t width, int32_t height) {
  WriteOperator({left, top, width, height}, "re S");
}

void TPdfPage::WriteFillRect(int32_t left, int32_t top, int32_t width, int32_t height) {
  WriteOperator({left, top, width, height}, "re f");
}

// Tries to go on with the path ClosePath ended last, by taking its painting operator off again.
// That needs the same paint, no byte written since and no word placed since, as a word's StreamPos
// would otherwise fall inside a path. After " 0 0 m 10 0 l S" a second line cuts the " S", adds
// its own segment and paints both with one "S".
bool TPdfPage::ReopenPath(TPathPaint paint, int32_t lineWidth) {
  std::string& out = Data();
  if (paint == FPathPaint && out.size() == FPathEnd && FWords.size() == FPathWords &&
      (paint != TPathPaint::Stroke || lineWidth == FPathWidth)) {
    out.resize(out.size() - 2);  // " S" or " f"
    return true;
  }
  // A new stroke path states its width first. The width cannot be changed between building a path
  // and painting it, which is why a different width prevents joining.
  if (paint == TPathPaint::Stroke) WriteStrokeWidth(lineWidth);
  return false;
}

// Paints the path and notes the state ReopenPath compares with. Both operators take two characters
// with their space, the length ReopenPath cuts off.
void TPdfPage::ClosePath(TPathPaint paint, int32_t lineWidth) {
  std::string& out = Data();
  out += paint == TPathPaint::Stroke ? " S" : " f";
  FPathEnd = out.size();
  FPathWords = FWords.size();
  FPathWidth = lineWidth;
  FPathPaint = paint;
}

void TPdfPage::StrokeLine(int32_t color, int32_t lineWidth, int32_t left, int32_t top, int32_t width,
                          int32_t height) {
  // The colour comes before ReopenPath: a changed colour lengthens the stream, so the path before
  // it is left closed and keeps its own colour.
  WriteStrokeColor(color);
  ReopenPath(TPathPaint::Stroke, lineWidth);
  WriteOperator({left, top}, "m");
  WriteOperator({int64_t{left} + width, int64_t{top} + height}, "l");
  ClosePath(TPathPaint::Stroke, lineWidth);
}

void TPdfPage::StrokeRect(int32_t color, int32_t lineWidth, int32_t left, int32_t top, int32_t width,
                          int32_t height) {
  WriteStrokeColor(color);
  ReopenPath(TPathPaint::Stroke, lineWidth);
  WriteOperator({left, top, width, height}, "re");
  ClosePath(TPathPaint::Stroke, lineWidth);
}

void TPdfPage::FillRect(int32_t color, int32_t left, int32_t top, int32_t width, int32_t height) {
  WriteFillColor(color);
  const TFillBox& last = FFill;
  // ReopenPath has to be tested first: its success means that FFill describes the rectangle just
  // before. If a later test fails, the path stays open and the new rectangle joins it as a
  // separate one. With 10, 20, 30, 5 before it, a rectangle at 40, 20 of 50 by 5 touches its right
  // edge, and both become 10, 20, 80, 5.
  if (ReopenPath(TPathPaint::Fill, 0) && top == last.Top && height == last.Height && width >= 0 &&
      last.Width >= 0 && left == int64_t{last.Left} + last.Width &&
      int64_t{width} + last.Width <= std::numeric_limits<int32_t>::max()) {
    // Continues the rectangle before it on its right: one rectangle for both.
    Data().resize(FFillAt);
    width += last.Width;
    left = last.Left;
  }
  // Where this rectangle's operands begin, so that the next call can cut them off and write a
  // wider one.
  FFillAt = Data().size();
  FFill = TFillBox{left, top, width, height};
  WriteOperator({left, top, width, height}, "re");
  ClosePath(TPathPaint::Fill, 0);
}

// Appends a whole ellipse inscribed in the rectangle, as four Bézier curves from the leftmost
// point over the top, the right and the bottom. It leaves the path unpainted: the caller adds the
// painting operator. For a 100 by 100 box at 0, 0 the first curve is "0 22.386 22.386 0 50.000 0
// c".
void TPdfPage::WriteArc(int32_t left, int32_t top, int32_t width, int32_t height) {
  const long double xc = left + width / 2.0L;
  const long double yc = top + height / 2.0L;
  const long double kx = width * kArc;
  const long double ky = height * kArc;
  const int64_t right = int64_t{left} + width;
  const int64_t bottom = int64_t{top} + height;
  WriteFmt(" %d %.3f m", {left, yc});
  WriteFmt(" %d %.3f %.3f %d %.3f %d c", {left, yc - ky, xc - kx, top, xc, top});
  WriteFmt(" %.3f %d %d %.3f %d %.3f c", {xc + kx, top, right, yc - ky, right, yc});
  WriteFmt(" %d %.3f %.3f %d %.3f %d c", {right, yc + ky, xc + kx, bottom, xc, bottom});
  WriteFmt(" %.3f %d %d %.3f %d %.3f c", {xc - kx, bottom, left, yc + ky, left, yc});
}

// Finds or makes the image object and draws it. The search goes from cheap to costly: first the
// picture's serial, then its content, and a new object if both fail.
void TPdfPage::WriteImage(int32_t left, int32_t top, int32_t width, int32_t height, const TGraphic* graphic,
                          bool raster) {
  if (const auto* emf = dynamic_cast<const TMetafile*>(graphic)) {
    // Metafiles are drawn as vector graphics, never as image objects...
    if (!raster) {
      WriteMetaFile(left, top, width, height, *emf);
      return;
    }
    // ...or, asked for a raster, at the resolution of the placement rather
    // than at the metafile's natural size.
    graphic = &emf->RasterFor(width, height);
  }
  // picture remembers that the source is a JPEG even when a raster was asked for; jpeg is set only
  // when its data may go in unchanged.
  const auto* picture = dynamic_cast<const TJPEGImage*>(graphic);
  const TJPEGImage* jpeg = raster ? nullptr : picture;
  TPdfArray* images = GetContext()->GetXObjects();
  // The image's number in the /X names: its index among the XObjects plus one, with 0 for not
  // found yet.
  int32_t n = 0;
  for (int32_t i = 0; i < images->Count(); ++i) {
    const auto* image = dynamic_cast<const TPdfImage*>(images->GetItems(i));
    // This match ignores how the image was stored, so a JPEG asked for as a raster can meet its
    // earlier TPdfJpeg. The orientation step below therefore looks at the object found, not at the
    // raster flag.
    if (image != nullptr && image->GetGraphicSerial() == graphic->GetSerial()) {
      n = i + 1;
      break;
    }
  }
  if (n == 0) {
    // Another picture of the same content, placed before: its image serves.
    // A JPEG's content is its data, which its image holds as it is; other
    // images keep the bytes they were made from, with their pixel size (a
    // metafile's rasters at two sizes share their bytes).
    std::string content;
    if (jpeg == nullptr) {
      TStringStream saved;
      graphic->SaveToStream(saved);
      content = std::string(typeid(*graphic).name()) + '\0' + std::to_string(graphic->GetWidth()) + 'x' +
                std::to_string(graphic->GetHeight()) + '\0' + saved.DataString();
      if (const auto* bitmap = dynamic_cast<const TBitmap*>(graphic); bitmap != nullptr && bitmap->HasAlpha())
        content.append(reinterpret_cast<const char*>(bitmap->Alpha().data()), bitmap->Alpha().size());
    }
    const std::string& bytes = jpeg != nullptr ? jpeg->Data() : content;
    const uint64_t hash = std::hash<std::string_view>()(bytes);
    for (int32_t i = 0; i < images->Count() && n == 0; ++i) {
      const auto* image = dynamic_cast<const TPdfImage*>(images->GetItems(i));
      if (image == nullptr || image->GetContentHash() != hash) continue;
      // Equal hashes only suggest equal content; the kind of object and the full bytes decide, so
      // a collision cannot show the wrong picture.
      const bool same = jpeg != nullptr ? dynamic_cast<const TPdfJpeg*>(image) != nullptr && image->GetData() == bytes
                                        : dynamic_cast<const TPdfBitmap*>(image) != nullptr && image->GetContent() == bytes;
      if (same) n = i + 1;
    }
    if (n == 0) {
      TPdfImage* image = jpeg != nullptr ? static_cast<TPdfImage*>(TPdfJpeg::Create(*GetContext(), *jpeg))
                                         : static_cast<TPdfImage*>(TPdfBitmap::Create(*GetContext(), *graphic));
      // For a bitmap, bytes refers to content, so neither may be read after this move.
      image->SetContent(hash, std::move(content));
      n = images->Count();
    }
  }
  // Maps the image's unit square onto the rectangle, first row at the top; a
  // JPEG stored turned or mirrored is turned upright on the way. Placements
  // come from metafiles too, whose coordinates can be anything 32 bits hold:
  // the sums are taken in 64 bits.
  const int64_t w = width, h = height, x = left, y = top;
  // The six operands of cm. For 100 by 50 at 10, 20 they are 100 0 0 -50 10 70: the image's
  // top-left corner (0, 1) goes to 10, 20 and its bottom-left (0, 0) to 10, 70.
  int64_t m[6] = {w, 0, 0, -h, x, y + h};
  const bool stored = picture != nullptr && dynamic_cast<const TPdfJpeg*>(images->GetItems(n - 1)) != nullptr;
  switch (stored ? picture->GetOrientation() : 1) {
    case 2: m[0] = -w; m[4] = x + w; break;
    case 3: m[0] = -w; m[3] = h; m[4] = x + w; m[5] = y; break;
    case 4: m[3] = h; m[5] = y; break;
    case 5: m[0] = 0; m[1] = h; m[2] = -w; m[3] = 0; m[4] = x + w; m[5] = y; break;
    // A quarter turn: the stored top-left corner (0, 1) goes to x + w, y and the top-right (1, 1)
    // to x + w, y + h, so the first row runs down the right edge.
    case 6: m[0] = 0; m[1] = h; m[2] = w; m[3] = 0; m[4] = x; m[5] = y; break;
    case 7: m[0] = 0; m[1] = -h; m[2] = w; m[3] = 0; m[4] = x; m[5] = y + h; break;
    case 8: m[0] = 0; m[1] = -h; m[2] = -w; m[3] = 0; m[4] = x + w; m[5] = y + h; break;
    default: break;
  }
  // The q and Q keep the matrix to this image. No colour changes between them, so the remembered
  // colours stay right.
  WriteFmt(" q %d %d %d %d %d %d cm /X%d Do Q", {m[0], m[1], m[2], m[3], m[4], m[5], n});
}

// Saves the graphics state before clipping, because a clip can only shrink: restoring the state is
// the way to lift it. Each call needs its RemoveClip.
void TPdfPage::SetClip(int32_t x, int32_t y, int32_t width, int32_t height) {
  WriteFmt(" q %d %d %d %d re W n", {x, y, width, height});
}

void TPdfPage::RemoveClip() {
  Write(" Q");
  // The restored state has the colours of before the clip, whatever they were.
  FCurFillColor = -1;
  FCurStrokeColor = -1;
}

}  // namespace folium
