// Enhanced metafiles end to end: recording with TMetafileCanvas, the file it
// writes, reading damaged files, and rasterising with Cairo.
#include <folium/platform/metafile.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <folium/core/exception.h>
#include <folium/platform/bitmap.h>
#include <folium/platform/metafile_canvas.h>
#include <folium/platform/stream.h>

#include "platform/emf.h"
#include "platform/emf_builder.h"
#include "platform/emf_context.h"

#include "support/test_support.h"

namespace folium {
namespace {

using test::TEmfBuilder;

std::string Fixture(const std::string& name) { return test::ReadFile(FOLIUM_TEST_DATA_DIR "/emf/" + name); }

// The header comes out of the reader as the first element, so records[1] is the first record after
// it. Reading ends when Next returns false; damage that makes the reader throw passes through to
// the caller.
std::vector<TEmfRecord> Records(const std::string& bytes) {
  std::vector<TEmfRecord> result;
  TEmfReader reader(bytes);
  TEmfRecord r;
  while (reader.Next(r)) result.push_back(r);
  return result;
}

// ---- the file the canvas writes ------------------------------------------

TEST(TMetafileCanvas, WritesAStandardEmf) {
  TMetafile m;
  m.SetWidth(200);
  m.SetHeight(100);
  {
    // The inner block ends the canvas's life before the metafile is read, an order the other
    // recording tests keep too. A canvas still alive could have a trailer and header totals yet to
    // write.
    TMetafileCanvas canvas(m);
    canvas.SetPen({PS_SOLID, 2, clRed});
    canvas.Rectangle(10, 10, 50, 50);
    canvas.Comment("note");
  }
  EXPECT_EQ(m.GetWidth(), 200);
  EXPECT_EQ(m.GetHeight(), 100);
  // Bounds are inclusive, so a width of 200 puts the right edge at pixel 199, not 200.
  EXPECT_EQ(m.GetBounds().Right, 199);
  // 0.01 mm on a 96 dpi screen: 199 pixels are 5265.4 of them.
  EXPECT_EQ(m.GetFrame().Right, 5265);
  // The last row is 99, and 99 / 96 inch is 2619.4 hundredths of a millimetre, so rounding and
  // truncating both give 2619.
  EXPECT_EQ(m.GetFrame().Bottom, 2619);

  const std::string& data = m.Data();
  EXPECT_EQ(m.Size(), data.size());
  TEmfReader reader(data);
  // The size of the file is known only once the last record is written, so this checks that the
  // header agrees with the finished data.
  EXPECT_EQ(reader.Header().Bytes, data.size());
  EXPECT_EQ(reader.Header().Device.Cx, 1920);
  EXPECT_EQ(reader.Header().Millimeters.Cx, 508);
  const std::vector<TEmfRecord> records = Records(data);
  // The header's count includes the header record itself and the closing EMR_EOF, just as Records
  // does: six here.
  EXPECT_EQ(reader.Header().Records, records.size());
  std::vector<uint32_t> types;
  for (const TEmfRecord& r : records) types.push_back(r.Type);
  // SetPen turns into two records, one creating the pen and one selecting it. The order also fixes
  // the index used next: the comment is records[4].
  EXPECT_EQ(types, (std::vector<uint32_t>{EMR_HEADER, EMR_CREATEPEN, EMR_SELECTOBJECT, EMR_RECTANGLE,
                                          EMR_GDICOMMENT, EMR_EOF}));
  EXPECT_EQ(emf::CommentData(records[4]), "note");

  // Saved and loaded again, byte for byte.
  TStringStream saved;
  m.SaveToStream(saved);
  TMetafile again;
  again.LoadFromBytes(saved.DataString());
  EXPECT_EQ(again.Data(), data);
}

// With no width or height set, the bounds have to be gathered from the shapes, after the world
// transform has been applied to them.
TEST(TMetafileCanvas, BoundsFollowTheDrawingWithoutASize) {
  TMetafile m;
  {
    TMetafileCanvas canvas(m);
    canvas.Rectangle(10, 20, 50, 60);
    canvas.SetWorldTransform({1, 0, 0, 1, 100, 0});
    // The line starts at the untouched current position (0, 0) and both ends are shifted by 100,
    // so it runs from (100, 0) to (110, 0) on the device. That sets the top and right bounds,
    // while the rectangle sets the left and bottom ones.
    canvas.LineTo(10, 0);
  }
  EXPECT_LE(m.GetBounds().Left, 10);
  EXPECT_LE(m.GetBounds().Top, 0);
  EXPECT_GE(m.GetBounds().Right, 110);
  // The rectangle leaves out its lower edge, so row 59 is the last one it must reach.
  EXPECT_GE(m.GetBounds().Bottom, 59);
  // The two spare pixels leave room for the pen's width. A transform applied twice would end at
  // 210 and fail here.
  EXPECT_LE(m.GetBounds().Right, 112);

  TMetafile empty;
  { TMetafileCanvas canvas(empty); }
  // A recording without drawing is still a file, with a header and an end record, so Empty() is
  // false even though the width is 0.
  EXPECT_FALSE(empty.Empty());
  EXPECT_EQ(empty.GetWidth(), 0);
}

// ---- damaged files ---------------------------------------------------------

TEST(TEmfReader, RejectsDamagedFilesWithAClearMessage) {
  struct TCase {
    const char* Name;
    std::string Bytes;
    const char* Message;
    TErrorCode Code = TErrorCode::kMalformedInput;
  };
  // One 32-bit value as payload. With the 8-byte record head it makes 12 bytes, while the Raw
  // cases state sizes of 0, 10, 4 and 4000 for it.
  const std::string one(4, '\x01');
  auto savedTooOften = [] {
    TEmfBuilder b;
    // The loop runs from 0 to 4096 inclusive, so it saves 4097 times, one more than the limit
    // allows.
    for (int i = 0; i <= 4096; ++i) b.Add(EMR_SAVEDC, {});
    return b.Bytes();
  };
  // Several counts are picked to trip careless arithmetic. 0x40000000 figures of 4 bytes each wrap
  // to 0 in 32 bits, and bits of 0x7FFFFFF0 bytes at offset 80 end beyond the signed 32-bit range.
  // Others are just slightly off: 0x10001 holds a single 16-bit point, (1, 1), where 3 are
  // claimed, and the figures of 2 + 2 points stand against a stated total of 3.
  const std::vector<TCase> cases = {
      {"record size 0", TEmfBuilder().Raw(EMR_SETBKMODE, one, 0).Bytes(), "record 1 at offset 108 has size 0"},
      {"size not a multiple of 4", TEmfBuilder().Raw(EMR_SETBKMODE, one, 10).Bytes(), "not a multiple of 4"},
      {"size below the record head", TEmfBuilder().Raw(EMR_SETBKMODE, one, 4).Bytes(), "too small"},
      {"record past the end", TEmfBuilder().Raw(EMR_SETBKMODE, one, 4000).Bytes(), "runs past the end of the file"},
      {"second header", TEmfBuilder().Add(EMR_HEADER, {0, 0, 0, 0}).Bytes(), "is a second header"},
      {"point count beyond the record", TEmfBuilder().Add(EMR_POLYLINE, {0, 0, 9, 9, 1000, 1, 1, 2, 2}).Bytes(),
       "has 1000 points, more than the record holds"},
      {"16-bit point count beyond the record", TEmfBuilder().Add(EMR_POLYGON16, {0, 0, 9, 9, 3, 0x10001}).Bytes(),
       "has 3 points"},
      {"figure counts that do not add up",
       TEmfBuilder().Add(EMR_POLYPOLYGON, {0, 0, 9, 9, 2, 3, 2, 2, 0, 0, 1, 1, 2, 2}).Bytes(), "add up to 4, not 3"},
      {"figure count beyond the record", TEmfBuilder().Add(EMR_POLYPOLYLINE, {0, 0, 9, 9, 0x40000000, 0}).Bytes(),
       "figures, more than the record holds"},
      {"object index beyond the table", TEmfBuilder().Add(EMR_CREATEPEN, {99, 0, 1, 0, 0}).Bytes(),
       "uses object index 99 outside the handle table of 4"},
      {"object index 0", TEmfBuilder().Add(EMR_SELECTOBJECT, {0}).Bytes(), "uses object index 0"},
      {"absurd object index", TEmfBuilder().Add(EMR_DELETEOBJECT, {0x7FFFFFFF}).Bytes(), "outside the handle table"},
      {"record shorter than its fields", TEmfBuilder().Add(EMR_RECTANGLE, {1, 2}).Bytes(), "shorter than its fields"},
      {"bitmap bits beyond the record",
       TEmfBuilder()
           .Add(EMR_STRETCHDIBITS, {0, 0, 1, 1, 0, 0, 0, 0, 1, 1, 80, 0, 80, 0x7FFFFFF0, 0, 0xCC0020, 1, 1})
           .Bytes(),
       "has bitmap bits beyond the record"},
      {"text beyond the record",
       TEmfBuilder().Add(EMR_EXTTEXTOUTW, {0, 0, 1, 1, 1, 0, 0, 0, 0, 0x40000000, 76, 0, 0, 0, 0, 0, 0}).Bytes(),
       "characters beyond the record"},
      {"comment beyond the record", TEmfBuilder().Add(EMR_GDICOMMENT, {4000, 0}).Bytes(),
       "has a comment of 4000 bytes beyond the record"},
      {"saved states without end", savedTooOften(), "saves more than 4096 states", TErrorCode::kLimitExceeded},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Loading and playing share one try block because a case may fail in either step. An exception
    // of another type is not caught here and fails the whole test, ending the loop.
    try {
      TMetafile m;
      m.LoadFromBytes(c.Bytes);
      TEmfContext dc;
      PlayMetafile(m, dc, TMetafileRect{0, 0, 20, 20});  // structure is checked on loading, fields when played
      ADD_FAILURE() << "no error";
    } catch (const EFormatError& e) {
      const std::string message = e.what();
      EXPECT_EQ(e.Code(), c.Code) << message;
      // Searching backwards from position 0 can match only at the very start, so this demands the
      // prefix. The case's own words may stand anywhere in the message.
      EXPECT_EQ(message.rfind("Malformed EMF picture: ", 0), 0u) << message;
      EXPECT_NE(message.find(c.Message), std::string::npos) << message;
    }
  }
}

// Drawing leaves out a damaged record (the reader stays in bounds) and draws the rest.
TEST(TEmfReader, ADamagedRecordCostsOnlyThatRecord) {
  const std::string bytes = TEmfBuilder()
                                .Add(EMR_POLYGON16, {0, 0, 9, 9, 3, 0x10001})  // points beyond the record
                                .Add(EMR_SELECTOBJECT, {kStockObject | NULL_PEN})
                                .Add(EMR_SELECTOBJECT, {kStockObject | BLACK_BRUSH})
                                .Add(EMR_RECTANGLE, {10, 10, 90, 90})
                                .Bytes();
  TMetafile m;
  // Loading succeeds because the polygon record's size is sound; only the point count inside it is
  // wrong. PlayMetafile throws on such a record in the test above, whereas Draw has to go on to
  // the next one.
  m.LoadFromBytes(bytes);
  TBitmap raster(100, 100);
  m.Draw(raster);
  // The null pen and black brush are selected after the damaged record, so a black middle proves
  // that the later records still took effect. The white pixel outside the rectangle relies on a
  // new bitmap starting out white.
  EXPECT_EQ(raster.GetPixel(50, 50), clBlack);
  EXPECT_EQ(raster.GetPixel(5, 5), clWhite);
}

TEST(TEmfReader, AFileWithoutEofEndsAtItsStatedSize) {
  // Passing false leaves out the end record, which leaves the header and EMR_SETBKMODE: two
  // records. The eight 0xFF bytes added below would state a record size of 4294967295 if they were
  // read as a record.
  const std::string bytes = TEmfBuilder().Add(EMR_SETBKMODE, {1}).Bytes(false);
  EXPECT_EQ(Records(bytes).size(), 2u);
  // Bytes after the stated size are not records.
  EXPECT_EQ(Records(bytes + std::string(8, '\xFF')).size(), 2u);
}

// ---- rasterising -------------------------------------------------------------

struct TProbe {
  int X, Y;
  TColor Color;
};

TColor Pixel(const TBitmap& b, int x, int y) { return b.GetPixel(x, y); }

// Compares the three colour channels one by one and ignores the top byte, so that blending by the
// rasteriser does not fail a probe. With the default tolerance 0x98 still matches 0x80, being 24
// away, but 0x99 does not.
bool Near(TColor a, TColor b, int tolerance = 24) {
  for (int shift : {0, 8, 16})
    if (std::abs(((a >> shift) & 0xFF) - ((b >> shift) & 0xFF)) > tolerance) return false;
  return true;
}

// Uses EXPECT rather than ASSERT, so one run reports all the wrong pixels of a case. Colours are
// printed in hexadecimal.
void ExpectProbes(const TBitmap& raster, const std::vector<TProbe>& probes) {
  for (const TProbe& p : probes)
    EXPECT_TRUE(Near(Pixel(raster, p.X, p.Y), p.Color))
        << "pixel (" << p.X << ", " << p.Y << ") is " << std::hex << Pixel(raster, p.X, p.Y) << ", expected "
        << p.Color;
}

// Five corners on a circle of radius 45 around (50, 50), each 144 degrees on from the last. The
// outline therefore crosses itself and goes round the middle twice, which is what sets the two
// fill modes apart.
std::vector<TEmfPoint> Star(bool) {
  std::vector<TEmfPoint> points;
  for (int k = 0; k < 5; ++k) {
    const double a = (90 + 144.0 * k) * 3.14159265358979 / 180;
    // The sine is subtracted because y grows downwards. For k = 0 the angle is 90 degrees and the
    // corner is (50, 5), the top; for k = 1 it is 234 degrees, giving (24, 86).
    points.push_back({int32_t(std::lround(50 + 45 * std::cos(a))), int32_t(std::lround(50 - 45 * std::sin(a)))});
  }
  return points;
}

// Each case records on a 100 x 100 metafile and draws it on a bitmap of the same size, so probe
// positions are the same numbers as the drawing coordinates, apart from the case that sets a world
// transform.
TEST(TMetafileDraw, PaintsWhatThePlayerReports) {
  struct TCase {
    const char* Name;
    std::function<void(TMetafileCanvas&)> Draw;
    std::vector<TProbe> Probes;
  };
  // Without an outline, probes close to an edge show the brush alone.
  const TEmfPen nullPen{PS_NULL, 0, clBlack};
  const std::vector<TCase> cases = {
      {"filled rectangle without outline",
       [&](TMetafileCanvas& c) {
         c.SetPen(nullPen);
         c.SetBrush({BS_SOLID, clRed, 0});
         c.Rectangle(10, 10, 60, 60);
       },
       {{30, 30, clRed}, {12, 57, clRed}, {5, 5, clWhite}, {70, 70, clWhite}}},
      {"outlined rectangle, hollow brush",
       [&](TMetafileCanvas& c) {
         // No pen is set, so the outline shows the canvas's default black pen. The probe at x = 59
         // rather than 60 reflects that the right edge is left out.
         c.SelectStockObject(NULL_BRUSH);
         c.Rectangle(10, 10, 60, 60);
       },
       {{10, 30, clBlack}, {59, 30, clBlack}, {30, 30, clWhite}}},
      {"ellipse",
       [&](TMetafileCanvas& c) {
         c.SetPen(nullPen);
         c.SetBrush({BS_SOLID, clBlue, 0});
         // The corner probe (4, 4) lies about 65 from the centre, outside the radius of 50, so a
         // filled bounding box would be noticed.
         c.Ellipse(0, 0, 100, 100);
       },
       {{50, 50, clBlue}, {50, 3, clBlue}, {4, 4, clWhite}, {95, 95, clWhite}}},
      {"thick geometric line with flat ends",
       [&](TMetafileCanvas& c) {
         // A width of 9 reaches 4.5 to either side of y = 50, so row 53 is painted and row 60 is
         // not. Round or square ends would stretch the line to x = 5.5 and colour the probe at x =
         // 6.
         c.SetPen({PS_GEOMETRIC | PS_ENDCAP_FLAT, 9, clLime});
         c.MoveTo(10, 50);
         c.LineTo(90, 50);
       },
       {{50, 50, clLime}, {50, 53, clLime}, {50, 60, clWhite}, {6, 50, clWhite}}},
      {"star, alternate fill leaves the middle",
       [&](TMetafileCanvas& c) {
         c.SetPen(nullPen);
         c.SetBrush({BS_SOLID, clNavy, 0});
         // The fill mode is left at its default, alternate: the middle is enclosed twice, an even
         // number, and stays empty. The point at (50, 12) is enclosed once and is filled.
         c.Polygon(Star(true));
       },
       {{50, 50, clWhite}, {50, 12, clNavy}}},
      {"star, winding fill covers the middle",
       [&](TMetafileCanvas& c) {
         c.SetPen(nullPen);
         c.SetBrush({BS_SOLID, clNavy, 0});
         // Winding fill paints wherever the outline's turns do not cancel out, so the middle,
         // circled twice in the same direction, is now filled.
         c.SetPolyFillMode(WINDING);
         c.Polygon(Star(true));
       },
       {{50, 50, clNavy}, {50, 12, clNavy}}},
      {"world transform moves the shape",
       [&](TMetafileCanvas& c) {
         c.SetPen(nullPen);
         c.SetBrush({BS_SOLID, clRed, 0});
         // Shifts x by 50, so the rectangle covers 50 to 90. The probe at (20, 20) is where it
         // would land without the transform.
         c.SetWorldTransform({1, 0, 0, 1, 50, 0});
         c.Rectangle(0, 0, 40, 40);
       },
       {{70, 20, clRed}, {20, 20, clWhite}}},
      {"filled path",
       [&](TMetafileCanvas& c) {
         c.SetBrush({BS_SOLID, clTeal, 0});
         c.BeginPath();
         c.MoveTo(10, 90);
         c.LineTo(50, 10);
         c.LineTo(90, 90);
         c.CloseFigure();
         c.EndPath();
         // Between BeginPath and EndPath the lines only build the path; this call is what paints
         // it, with the current brush.
         c.FillPath();
       },
       {{50, 60, clTeal}, {15, 20, clWhite}}},
      {"shapes inside a bracket paint nothing by themselves",
       [&](TMetafileCanvas& c) {
         c.SetBrush({BS_SOLID, clRed, 0});
         c.BeginPath();
         c.Rectangle(10, 10, 60, 60);
         // No fill or stroke call follows, so neither the red inside nor the outline may appear.
         c.EndPath();
       },
       {{30, 30, clWhite}, {10, 30, clWhite}}},
      {"pie with hollow brush is only outlined",
       [&](TMetafileCanvas& c) {
         c.SelectStockObject(NULL_BRUSH);
         c.SetPen({PS_SOLID, 3, clBlack});
         // The two rays go through (100, 50) and (50, 0), and the arc runs counterclockwise
         // between them, making the upper right quarter. The probes look at its hollow inside and
         // at both straight sides, which the 3-pixel pen makes thick enough to hit.
         c.Pie(0, 0, 101, 101, 100, 50, 50, 0);
       },
       {{75, 25, clWhite}, {50, 25, clBlack}, {75, 50, clBlack}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TMetafile m;
    m.SetWidth(100);
    m.SetHeight(100);
    {
      TMetafileCanvas canvas(m);
      c.Draw(canvas);
    }
    TBitmap raster(100, 100);
    m.Draw(raster);
    ExpectProbes(raster, c.Probes);
  }
}

TEST(TMetafileDraw, StretchesBitmaps) {
  TBitmap source(2, 2);
  source.SetPixel(0, 0, clRed);
  source.SetPixel(1, 0, clLime);
  source.SetPixel(0, 1, clBlue);
  source.SetPixel(1, 1, clYellow);
  TMetafile m;
  m.SetWidth(100);
  m.SetHeight(100);
  {
    TMetafileCanvas canvas(m);
    // The last two numbers are a width and a height, so each source pixel becomes a 20 x 20 block.
    // The probes sit at the block centres, such as (40, 20) for the second pixel, away from seams
    // where smoothing may mix colours.
    canvas.StretchDraw(10, 10, 40, 40, source);
  }
  TBitmap raster(100, 100);
  m.Draw(raster);
  ExpectProbes(raster, {{20, 20, clRed}, {40, 20, clLime}, {20, 40, clBlue}, {40, 40, clYellow}, {60, 60, clWhite}});
}

TEST(TMetafileDraw, HandMadeFiles) {
  struct TCase {
    const char* File;
    TColor Background;
    std::vector<TProbe> Probes;
  };
  // The 24-bit bitmap contains a white pixel, which could not be told from an unpainted white
  // page; on grey both can be checked.
  const TColor grey = 0x808080;
  const std::vector<TCase> cases = {
      {"anisotropic.emf", clWhite, {{25, 25, clRed}, {75, 75, clBlue}, {75, 25, clWhite}, {25, 75, clWhite}}},
      {"emfplus.emf", clWhite, {{50, 50, clLime}, {10, 10, clWhite}}},
      {"stretchdibits24.emf",
       grey,
       {{20, 20, clRed}, {40, 20, clLime}, {20, 40, clBlue}, {40, 40, clWhite}, {5, 5, grey}, {60, 60, grey}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File);
    TMetafile m;
    m.LoadFromBytes(Fixture(c.File));
    EXPECT_EQ(m.GetWidth(), 100);
    TBitmap raster(100, 100);
    raster.Fill(c.Background);
    m.Draw(raster);
    ExpectProbes(raster, c.Probes);
  }
}

TEST(TMetafileDraw, HandMadeFilesReadBack) {
  // EMF+ comments are recognised and change nothing of the EMF state.
  TMetafile plus;
  plus.LoadFromBytes(Fixture("emfplus.emf"));
  int plusComments = 0;
  TEmfContext dc;
  EnumMetafile(plus, dc, {0, 0, 100, 100}, [&](TEmfContext& c, const TEmfRecord& r) {
    if (r.Type == EMR_GDICOMMENT && emf::IsEmfPlusComment(r)) ++plusComments;
    // The callback plays the record itself, so counting the comments does not stop the device
    // state from advancing. Returning true asks for the next record.
    c.PlayRecord(r);
    return true;
  });
  EXPECT_EQ(plusComments, 3);

  // The 24-bit bitmap of the STRETCHDIBITS record, exactly.
  TMetafile dib;
  dib.LoadFromBytes(Fixture("stretchdibits24.emf"));
  const std::vector<TEmfRecord> records = Records(dib.Data());
  // An assertion that ends the test, because the calls below interpret this record as a bitmap
  // record.
  ASSERT_EQ(records[1].Type, EMR_STRETCHDIBITS);
  TBitmap raster;
  // The bitmap starts without a size and takes it from the record, which is why the width is
  // asserted before any pixel is read.
  TEmfContext::RecordBitmap(records[1], raster);
  ASSERT_EQ(raster.GetWidth(), 2);
  EXPECT_EQ(raster.GetPixel(0, 0), clRed);
  EXPECT_EQ(raster.GetPixel(1, 0), clLime);
  EXPECT_EQ(raster.GetPixel(0, 1), clBlue);
  EXPECT_EQ(raster.GetPixel(1, 1), clWhite);
  const emf::TStretchDiBits s = emf::StretchDiBits(records[1]);
  EXPECT_EQ(s.CxDest, 40);
  EXPECT_EQ(s.CxSrc, 2);

  // The anisotropic mapping: 1000 logical units across 100 pixels.
  TMetafile aniso;
  aniso.LoadFromBytes(Fixture("anisotropic.emf"));
  TEmfContext dc2;
  PlayMetafile(aniso, dc2, {0, 0, 100, 100});
  EXPECT_EQ(dc2.GetMapMode(), MM_ANISOTROPIC);
  // 100 pixels / 1000 units = 0.1. The scale of the file's own mapping is looked for in the world
  // transform, since that is where playing into a target rectangle leaves it.
  EXPECT_NEAR(dc2.GetWorldTransform().eM11, 0.1, 1e-3);
  EXPECT_NEAR(dc2.GetWorldTransform().eM22, 0.1, 1e-3);
}

}  // namespace
}  // namespace folium
