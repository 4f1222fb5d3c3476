// Metafile records as page operators: the exact operator sequences of the
// painting procedure, and what is left out.
#include <folium/pdf/page.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <folium/core/exception.h>
#include <folium/fonts/font_manager.h>
#include <folium/pdf/context.h>
#include <folium/pdf/object.h>
#include <folium/platform/bitmap.h>
#include <folium/platform/metafile.h>
#include <folium/platform/metafile_canvas.h>
#include <folium/platform/stream.h>

#include "pdf/pdf_fixture.h"
#include "platform/emf_builder.h"
#include "platform/emf_context.h"

#include "support/test_support.h"

namespace folium {
namespace {

using test::PdfTest;

std::vector<std::string> gDebugMessages;
void RecordDebug(std::string_view fmt, TPdfArgs args) {
  std::string message(fmt);
  if (!args.empty() && args[0].VType == vtAnsiString) message += std::string(" ") + args[0].VAnsiString;
  gDebugMessages.push_back(message);
}

class MetafileTranslationTest : public PdfTest {
 protected:
  void SetUp() override {
    PdfTest::SetUp();
    page = context->AddPage();
  }
  // The operators one metafile, drawn with the canvas, writes into (10, 20, 100, 50).
  std::string Translate(const std::function<void(TMetafileCanvas&)>& draw) {
    TMetafile m;
    m.SetWidth(100);
    m.SetHeight(50);
    {
      TMetafileCanvas canvas(m);
      draw(canvas);
    }
    const size_t start = page->GetData().size();
    page->WriteMetaFile(10, 20, 100, 50, m);
    return page->GetData().substr(start);
  }
  TPdfPage* page = nullptr;
};

size_t Count(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

TEST_F(MetafileTranslationTest, EmptyMetafileWritesOnlyTheFrame) {
  const std::string out = Translate([](TMetafileCanvas&) {});
  // White fill (the page's cache held black), width 0, clip, inner state, header mapping.
  const std::string head = " 1 1 1 rg 0 w q 10 20 100 50 re W n q ";
  ASSERT_EQ(out.substr(0, head.size()), head);
  EXPECT_EQ(out.substr(out.size() - 7), " cm Q Q");
  EXPECT_EQ(Count(out, " cm"), 1u);
}

TEST_F(MetafileTranslationTest, RectangleWithBrushAndPen) {
  const std::string out = Translate([](TMetafileCanvas& c) {
    c.SetBrush({BS_SOLID, clRed, 0});
    c.SetPen({PS_SOLID, 1, clBlack});
    c.Rectangle(10, 20, 50, 60);
  });
  const size_t update = out.find(" Q q ");
  ASSERT_NE(update, std::string::npos);
  const std::string rest = out.substr(out.find(" cm", update) + 3);
  EXPECT_EQ(rest, " 1 0 0 rg 1 w 0 0 0 RG 1 J 1 j 49 20 m 10 20 l 10 59 l 49 59 l h b* Q Q");
}

TEST_F(MetafileTranslationTest, PaintingDecisions) {
  struct TCase {
    const char* Name;
    std::function<void(TMetafileCanvas&)> Draw;
    std::vector<std::string> Has;
    std::vector<std::string> HasNot;
  };
  const std::vector<TCase> cases = {
      {"polyline with a null pen writes no path",
       [](TMetafileCanvas& c) {
         c.SelectStockObject(NULL_PEN);
         c.Polyline({{0, 0}, {10, 10}});
       },
       {},
       {" m", " S"}},
      {"pie with a null brush is stroked only",
       [](TMetafileCanvas& c) {
         c.SelectStockObject(NULL_BRUSH);
         c.Pie(0, 0, 101, 101, 100, 50, 50, 0);
       },
       {" 50 50 m 100 50 l", " h S Q Q"},
       {" f", " b"}},
      {"winding fill",
       [](TMetafileCanvas& c) {
         c.SelectStockObject(NULL_PEN);
         c.SetPolyFillMode(WINDING);
         c.Polygon({{0, 0}, {10, 0}, {5, 5}});
       },
       {" 0 0 m 10 0 l 5 5 l h f Q"},
       {" f*"}},
      {"shapes in a path bracket wait for the painting record",
       [](TMetafileCanvas& c) {
         c.BeginPath();
         c.Rectangle(0, 0, 11, 11);
         c.Ellipse(0, 0, 11, 11);
         c.EndPath();
         c.StrokePath();
       },
       {" 10 0 m 0 0 l 0 10 l 10 10 l h 10 5 m"},
       {" b"}},
      {"flat caps and mitre joins of a geometric pen",
       [](TMetafileCanvas& c) {
         c.SetPen({PS_GEOMETRIC | PS_ENDCAP_FLAT | PS_JOIN_MITER, 4, clBlue});
         c.MoveTo(0, 0);
         c.LineTo(10, 0);
       },
       {" 4 w 0 0 1 RG 0 J 0 j 0 0 m 10 0 l S"},
       {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string out = Translate(c.Draw);
    for (const std::string& s : c.Has) EXPECT_NE(out.find(s), std::string::npos) << s << " in " << out;
    for (const std::string& s : c.HasNot) EXPECT_EQ(out.find(s), std::string::npos) << s << " in " << out;
  }
}

TEST_F(MetafileTranslationTest, ATransformChangeRewritesTheColour) {
  const std::string out = Translate([](TMetafileCanvas& c) {
    c.SelectStockObject(NULL_PEN);
    c.SetBrush({BS_SOLID, clRed, 0});
    c.Rectangle(0, 0, 10, 10);
    c.Rectangle(20, 0, 30, 10);  // same state: no new operators
    c.SetWorldTransform({1, 0, 0, 1, 5, 5});
    c.Rectangle(0, 0, 10, 10);
  });
  EXPECT_EQ(Count(out, " Q q "), 2u);
  EXPECT_EQ(Count(out, " 1 0 0 rg"), 2u);
}

TEST_F(MetafileTranslationTest, BitmapsAndBitBlts) {
  TBitmap b(2, 2);
  b.SetPixel(0, 0, clRed);
  // A bitmap copied at its own size is drawn as well as a stretched one.
  const std::string same = Translate([&](TMetafileCanvas& c) { c.StretchDraw(0, 0, 2, 2, b); });
  EXPECT_EQ(context->GetXObjects()->Count(), 1);
  EXPECT_NE(same.find(" q 2 0 0 -2 0 2 cm /X1 Do Q"), std::string::npos) << same;
  // The same pixels again, stretched: the image written for them serves.
  const std::string stretched = Translate([&](TMetafileCanvas& c) { c.StretchDraw(0, 0, 20, 20, b); });
  EXPECT_EQ(context->GetXObjects()->Count(), 1);
  EXPECT_NE(stretched.find(" q 20 0 0 -20 0 20 cm /X1 Do Q"), std::string::npos) << stretched;

  gDebugMessages.clear();
  const TDebugProc saved = debug;
  debug = &RecordDebug;
  TMetafile m;
  // A BITBLT without a source bitmap: SRCCOPY is not a pattern fill.
  std::string bytes;
  {
    TMetafileCanvas canvas(m);
  }
  bytes = m.Data();
  std::string blt;
  auto put = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) blt += char((v >> (8 * i)) & 0xFF);
  };
  put(EMR_BITBLT);
  put(100);
  for (uint32_t v : {0u, 0u, 9u, 9u, 1u, 2u, 3u, 4u, 0x00CC0020u, 0u, 0u}) put(v);
  for (int i = 0; i < 6; ++i) put(0);  // source transform
  for (int i = 0; i < 6; ++i) put(0);  // background, usage, no bitmap
  ASSERT_EQ(blt.size(), 100u);
  const size_t eof = bytes.size() - 20;
  bytes.insert(eof, blt);
  for (int i = 0; i < 4; ++i) bytes[48 + size_t(i)] = char((bytes.size() >> (8 * i)) & 0xFF);
  bytes[52] = char(bytes[52] + 1);
  m.LoadFromBytes(bytes);
  page->WriteMetaFile(0, 0, 10, 10, m);
  debug = saved;
  EXPECT_EQ(gDebugMessages, (std::vector<std::string>{"unsupported bitblt rop %s 00CC0020"}));
}

// Text records measure and record words, so they need the test fonts.
class MetafileTextTest : public MetafileTranslationTest {
 protected:
  static void SetUpTestSuite() { test::UseTestFonts(); }

  static TEmfLogFont Font(int32_t height, int32_t escapement) {
    TEmfLogFont f;
    f.Height = height;
    f.Escapement = escapement;
    f.Weight = 700;
    f.FaceName = u"Liberation Sans";
    return f;
  }
};

TEST_F(MetafileTextTest, TextWithoutEscapementIsAddedAtItsBounds) {
  const std::string out = Translate([](TMetafileCanvas& c) {
    c.SetFont(Font(-20, 0));
    c.SetTextColor(clRed);
    c.TextOut(30, 40, u"Flat");
  });
  // Only the transformation update: no group of its own.
  const size_t update = out.find(" Q q ");
  ASSERT_NE(update, std::string::npos) << out;
  EXPECT_EQ(out.substr(out.find(" cm", update) + 3), " Q Q");
  ASSERT_EQ(page->GetWords().size(), 1u);
  const TPdfWord& w = page->GetWords()[0];
  EXPECT_EQ(w.FWord, u"Flat");
  EXPECT_EQ(w.x, 3000);
  EXPECT_EQ(w.y, 4000);
  EXPECT_EQ(w.Size, 2000);  // the em of a character height of 20 logical units, in hundredths
  EXPECT_EQ(w.Color, clRed);
  ASSERT_NE(w.Font, nullptr);
  EXPECT_EQ(w.Font->Style, 1);  // weight 700
  // The word lies under the metafile's transformation, after its " cm".
  EXPECT_EQ(page->GetData().substr(size_t(w.StreamPos) - 3, 3), " cm");
}

TEST_F(MetafileTextTest, EscapementTurnsTheWordAboutTheReferencePoint) {
  struct TCase {
    int32_t Escapement;
    bool YUpwards;  // a mapping with logical y upwards
    std::string Group;
  };
  const TCase cases[] = {
      {900, false, " q 0.00000 -1.00000 1.00000 0.00000 30 40 cm Q"},
      {-900, false, " q 0.00000 1.00000 -1.00000 0.00000 30 40 cm Q"},
      {1800, false, " q -1.00000 0.00000 0.00000 -1.00000 30 40 cm Q"},
      {300, false, " q 0.86603 -0.50000 0.50000 0.86603 30 40 cm Q"},
      // With y upwards the frame is turned back, so glyphs stay upright and
      // escapement still turns counter-clockwise as seen.
      {0, true, " q 1.00000 0.00000 0.00000 -1.00000 30 40 cm Q"},
      {900, true, " q 0.00000 1.00000 1.00000 0.00000 30 40 cm Q"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Escapement);
    SCOPED_TRACE(c.YUpwards);
    const size_t before = page->GetWords().size();
    const std::string out = Translate([&](TMetafileCanvas& canvas) {
      if (c.YUpwards) {
        canvas.SetMapMode(MM_ANISOTROPIC);
        canvas.SetWindowExt(1, 1);
        canvas.SetViewportExt(1, -1);
      }
      canvas.SetFont(Font(-20, c.Escapement));
      canvas.TextOut(30, 40, u"Up");
    });
    const size_t at = out.find(c.Group);
    ASSERT_NE(at, std::string::npos) << out;
    EXPECT_EQ(out.substr(at + c.Group.size()), " Q Q");
    ASSERT_EQ(page->GetWords().size(), before + 1);
    const TPdfWord& w = page->GetWords().back();
    EXPECT_EQ(w.FWord, u"Up");
    EXPECT_EQ(w.x, 0);
    EXPECT_EQ(w.y, 0);
    // Inside the group, right after its " cm".
    const std::string data = page->GetData();
    EXPECT_EQ(data.substr(size_t(w.StreamPos) - 8, 10), "30 40 cm Q");
  }
}

TEST_F(MetafileTextTest, MalformedTextRecordsAreLeftOut) {
  // EXTTEXTOUTW: bounds, graphics mode, scales, reference, then nChars and offString.
  auto text = [](uint32_t chars, uint32_t offString) {
    std::string body;
    for (uint32_t v : {0u, 0u, 10u, 10u, 1u, 0u, 0u, 5u, 5u}) test::TEmfBuilder::Put(body, v);
    test::TEmfBuilder::Put(body, chars);
    test::TEmfBuilder::Put(body, offString);
    for (uint32_t v : {0u, 0u, 0u, 0u, 0u, 0u}) test::TEmfBuilder::Put(body, v);  // options, rectangle, offDx
    body.append("H\0i\0", 4);
    return body;
  };
  struct TCase {
    const char* Name;
    std::string Body;
  };
  const TCase cases[] = {
      {"string offset past the record", text(2, 200)},
      {"characters past the record", text(40, 76)},
      {"count that wraps the size", text(0x80000001u, 76)},
      {"record too short for its fields", std::string(40, '\0')},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TMetafile m;
    m.LoadFromBytes(test::TEmfBuilder().Raw(EMR_EXTTEXTOUTW, c.Body).Bytes());
    // The reader refuses the record; the translation leaves it out and goes on.
    TEmfReader reader(m.Data());
    TEmfRecord rec;
    ASSERT_TRUE(reader.Next(rec) && reader.Next(rec));
    EXPECT_THROW(emf::ExtTextOut(rec), EFormatError);
    const size_t start = page->GetData().size();
    EXPECT_NO_THROW(page->WriteMetaFile(0, 0, 100, 100, m));
    EXPECT_EQ(Count(page->GetData().substr(start), " q"), 2u) << "the clip and inner states only";
  }
  EXPECT_TRUE(page->GetWords().empty());
  // The same record with sound counts is a word.
  TMetafile good;
  good.LoadFromBytes(test::TEmfBuilder().Raw(EMR_EXTTEXTOUTW, text(2, 76)).Bytes());
  page->WriteMetaFile(0, 0, 100, 100, good);
  ASSERT_EQ(page->GetWords().size(), 1u);
  EXPECT_EQ(page->GetWords()[0].FWord, u"Hi");
}

}  // namespace
}  // namespace folium

namespace folium {
namespace {

// Where poppler puts the ink of a metafile's texts: each text is a T, whose bar
// shows which way is up.
TEST(MetafileTextPixels, TextLandsWhereTheMetafilePutsItUpright) {
  test::UseTestFonts();
  TEmfLogFont font;
  font.Height = -40;
  font.FaceName = u"Liberation Sans";
  TMetafile m;
  m.SetWidth(300);
  m.SetHeight(300);
  {
    TMetafileCanvas c(m);
    c.SetFont(font);
    c.TextOut(20, 20, u"T");  // flat, top-left corner of the text at (20, 20)
    font.Escapement = 900;
    c.SetFont(font);
    c.TextOut(150, 280, u"T");  // running upwards from (150, 280), tops to the left
    // Logical y upwards from the bottom edge: logical (100, 200) is (100, 100) on the page.
    c.SetMapMode(MM_ANISOTROPIC);
    c.SetWindowExt(300, 300);
    c.SetViewportExt(300, -300);
    c.SetViewportOrg(0, 300);
    font.Escapement = 0;
    c.SetFont(font);
    c.TextOut(100, 200, u"T");
  }
  const std::string path = test::ScratchFile("metafile_text.pdf");
  {
    TFileStream file(path, TFileMode::fmCreate);
    TPdfContext pdf(&file, 300, 300, 0, 0, "", "", test::Reproducible());
    pdf.AddPage()->WriteImage(0, 0, 300, 300, &m, false);
    pdf.Generate(true);
    file.Flush();
  }
  test::ExpectQpdfCheck(path);
  const test::TRun text = test::Run({"pdftotext", path, "-"});
  EXPECT_EQ(Count(text.Output, "T"), 3u) << text.Output;

  const test::TRaster r = test::RenderPage(path, 1);
  ASSERT_EQ(r.Width, 300);
  struct TInk {
    int Left = 1000, Top = 1000, Right = -1, Bottom = -1;
    std::vector<int> Rows, Cols;  // ink per row and column of the area
  };
  // Ink inside the area (l, t)..(r, b), exclusive.
  auto ink = [&](int l, int t, int rt, int b) {
    TInk k;
    k.Rows.assign(size_t(b - t), 0);
    k.Cols.assign(size_t(rt - l), 0);
    for (int y = t; y < b; ++y)
      for (int x = l; x < rt; ++x) {
        if (!test::Near(r.Pixel(x, y), 0x000000, 100)) continue;
        k.Left = std::min(k.Left, x), k.Right = std::max(k.Right, x);
        k.Top = std::min(k.Top, y), k.Bottom = std::max(k.Bottom, y);
        ++k.Rows[size_t(y - t)];
        ++k.Cols[size_t(x - l)];
      }
    return k;
  };
  auto maxAt = [](const std::vector<int>& v) { return int(std::max_element(v.begin(), v.end()) - v.begin()); };

  // A 40-point T: cap height about 29, width about 24, cap top about 7 below the text's top.
  {
    SCOPED_TRACE("flat");
    const TInk k = ink(0, 0, 100, 100);
    EXPECT_NEAR(k.Left, 21, 3);
    EXPECT_NEAR(k.Top, 27, 3);
    EXPECT_NEAR(k.Bottom, 56, 3);
    EXPECT_LT(maxAt(k.Rows), k.Top + 6);  // the bar on top
  }
  {
    SCOPED_TRACE("escapement 900");
    const TInk k = ink(100, 200, 300, 300);
    EXPECT_NEAR(k.Bottom, 279, 3);
    EXPECT_NEAR(k.Left, 157, 3);
    EXPECT_NEAR(k.Right, 185, 3);
    EXPECT_LT(maxAt(k.Cols) + 100, k.Left + 6);  // the bar on the left
  }
  {
    SCOPED_TRACE("logical y upwards");
    const TInk k = ink(100, 100, 200, 200);
    EXPECT_NEAR(k.Left, 101, 3);
    EXPECT_NEAR(k.Top, 107, 3);
    EXPECT_NEAR(k.Bottom, 136, 3);
    EXPECT_LT(maxAt(k.Rows) + 100, k.Top + 6);  // the bar on top, not upside down
  }
}

// The translated page, rendered by poppler, shows what the Cairo rasteriser
// draws from the same records (compared away from edges, where antialiasing differs).
TEST(MetafileTranslationPixels, PopplerMatchesTheRasteriser) {
  TBitmap dib(2, 2);
  dib.SetPixel(0, 0, clRed);
  dib.SetPixel(1, 1, clBlue);
  TMetafile m;
  m.SetWidth(100);
  m.SetHeight(100);
  {
    TMetafileCanvas c(m);
    c.SelectStockObject(NULL_PEN);
    c.SetBrush({BS_SOLID, clRed, 0});
    c.Rectangle(5, 5, 45, 45);
    c.SetBrush({BS_SOLID, clBlue, 0});
    c.Ellipse(50, 5, 95, 45);
    c.SetPen({PS_GEOMETRIC | PS_ENDCAP_FLAT, 6, clLime});
    c.SetBrush({BS_SOLID, clYellow, 0});
    c.Pie(5, 50, 45, 90, 45, 70, 25, 50);
    c.StretchDraw(55, 55, 20, 20, dib);
    c.SaveDC();
    c.SetMapMode(MM_ANISOTROPIC);
    c.SetWindowExt(100, 100);
    c.SetViewportExt(50, 50);
    c.SetViewportOrg(75, 75);
    c.SelectStockObject(NULL_PEN);
    c.SetBrush({BS_SOLID, clFuchsia, 0});
    c.Rectangle(0, 0, 40, 40);  // 20 x 20 pixels from (75, 75)
    c.RestoreDC(-1);
  }
  TBitmap reference(100, 100);
  m.Draw(reference);

  const std::string path = test::ScratchFile("metafile.pdf");
  {
    TFileStream file(path, TFileMode::fmCreate);
    TPdfContext pdf(&file, 100, 100, 0, 0, "", "", test::Reproducible());
    TPdfPage* page = pdf.AddPage();
    page->WriteImage(0, 0, 100, 100, &m, false);
    pdf.Generate(true);
    file.Flush();
  }
  test::ExpectQpdfCheck(path);
  const test::TRaster r = test::RenderPage(path, 1);
  ASSERT_EQ(r.Width, 100);
  int compared = 0;
  for (int y = 2; y < 98; y += 3)
    for (int x = 2; x < 98; x += 3) {
      const TColor c = reference.GetPixel(x, y);
      bool flat = true;  // the same colour all around: no edge nearby
      for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) flat = flat && reference.GetPixel(x + dx, y + dy) == c;
      if (!flat) continue;
      ++compared;
      const unsigned rgb = unsigned((c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF));
      EXPECT_TRUE(test::Near(r.Pixel(x, y), rgb, 40))
          << "(" << x << ", " << y << ") poppler " << std::hex << r.Pixel(x, y) << ", rasteriser " << rgb;
    }
  EXPECT_GT(compared, 500);
  // The fuchsia square of the anisotropic mapping is where both put it.
  EXPECT_EQ(reference.GetPixel(85, 85), clFuchsia);
}

}  // namespace
}  // namespace folium
