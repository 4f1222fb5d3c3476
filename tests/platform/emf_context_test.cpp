/*
 * Plays enhanced metafiles through TEmfContext and checks the state this leaves: paths,
 * transforms, selected objects, save levels and text. The metafiles are either drawn with a
 * TMetafileCanvas, which goes out of scope before playback, or put together record by record with
 * TEmfBuilder and read by Load. PlayAll runs a whole metafile so that a test can query the context
 * afterwards, while ShapePath stops at one record and returns its outline. Tests that need the
 * state between records pass EnumMetafile a callback, which has to play each record itself for the
 * context to move on.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <folium/core/exception.h>
#include <folium/fonts/font_manager.h>
#include <folium/platform/font.h>
#include <folium/platform/metafile.h>
#include <folium/platform/metafile_canvas.h>

#include "platform/emf_builder.h"
#include "platform/emf_context.h"
#include "platform/emf_text.h"

namespace folium {
namespace {

using test::TEmfBuilder;
using P = TPathPoint;

// Returns an owning pointer. Where a test writes *Load(...) inside a call, the metafile lives
// until that full expression ends, so it must not be referred to afterwards.
std::unique_ptr<TMetafile> Load(const std::string& bytes) {
  auto m = std::make_unique<TMetafile>();
  m->LoadFromBytes(bytes);
  return m;
}

// The shape of the first record of the given type, played inside a path
// bracket the way the PDF translation turns a shape into a path.
std::vector<TPathPoint> ShapePath(const TMetafile& m, uint32_t type) {
  // Stays empty if the type never occurs, and the check at the end then reports it.
  std::vector<TPathPoint> path;
  bool found = false;
  TEmfContext dc;
  // The callback returns true to go on to the next record and false to stop.
  EnumMetafile(m, dc, TMetafileRect{0, 0, 100, 100}, [&](TEmfContext& c, const TEmfRecord& r) {
    // Earlier records still have to be played, since the shape depends on what they set, such as
    // the arc direction or the current position.
    if (r.Type != type) {
      c.PlayRecord(r);
      return true;
    }
    // The bracket opens right before the shape, so the path holds the points of this record only.
    // It is read after EndPath because an open path reads back empty.
    c.BeginPath();
    c.PlayRecord(r);
    c.EndPath();
    path = c.GetPath();
    found = true;
    return false;
  });
  // EXPECT is used because gtest's ASSERT macros return without a value and so do not compile in a
  // function that returns one.
  EXPECT_TRUE(found) << "no record of type " << type;
  return path;
}

// Plays every record and leaves the context as the last record left it.
void PlayAll(const TMetafile& m, TEmfContext& dc, TMetafileRect target = {0, 0, 100, 100}) {
  // With the default target and the builder's default frame, logical units map 1:1 to target units
  // apart from the half-unit offset.
  PlayMetafile(m, dc, target);
}

// Compares with a tolerance of a few units in the last place, because factors such as 0.1f are not
// exact in binary.
void ExpectXForm(const TXForm& actual, const TXForm& expected) {
  EXPECT_FLOAT_EQ(actual.eM11, expected.eM11);
  EXPECT_FLOAT_EQ(actual.eM12, expected.eM12);
  EXPECT_FLOAT_EQ(actual.eM21, expected.eM21);
  EXPECT_FLOAT_EQ(actual.eM22, expected.eM22);
  EXPECT_FLOAT_EQ(actual.eDx, expected.eDx);
  EXPECT_FLOAT_EQ(actual.eDy, expected.eDy);
}

// Each point is x, y and a type using the Windows values: 6 starts a figure, 2 is the end of a
// line, 4 is a Bezier point, and adding 1 closes the figure. So 3 is a closing line and 5 a
// closing curve.
TEST(TEmfContext, ShapesBecomeExactPathPoints) {
  struct TCase {
    const char* Name;
    void (*Draw)(TMetafileCanvas&);
    uint32_t Type;
    std::vector<TPathPoint> Expected;
  };
  // Boxes leave out their right and bottom edges: Rectangle(10, 20, 50, 60) reaches 49 and 59. By
  // default it starts at the top right and runs counter-clockwise. For the curves, a box of 0 to
  // 101 spans 0 to 100 with its centre at 50, and a quarter curve puts its control points about
  // 0.5523 of the radius from its ends: 50 - 27.6 rounds to 22 and 50 + 27.6 to 78.
  const std::vector<TCase> cases = {
      {"rectangle, right and bottom edges inside", [](TMetafileCanvas& c) { c.Rectangle(10, 20, 50, 60); },
       EMR_RECTANGLE, {{49, 20, 6}, {10, 20, 2}, {10, 59, 2}, {49, 59, 3}}},
      {"rectangle clockwise",
       [](TMetafileCanvas& c) {
         // The corners are also given in reverse, so this case shows both that they are put in
         // order and that the clockwise path starts at the top left.
         c.SetArcDirection(AD_CLOCKWISE);
         c.Rectangle(50, 60, 10, 20);
       },
       EMR_RECTANGLE, {{10, 20, 6}, {49, 20, 2}, {49, 59, 2}, {10, 59, 3}}},
      {"polyline stays open", [](TMetafileCanvas& c) { c.Polyline({{0, 0}, {10, 5}, {20, 0}}); }, EMR_POLYLINE,
       {{0, 0, 6}, {10, 5, 2}, {20, 0, 2}}},
      {"polygon closes", [](TMetafileCanvas& c) { c.Polygon({{0, 0}, {10, 5}, {20, 0}}); }, EMR_POLYGON,
       {{0, 0, 6}, {10, 5, 2}, {20, 0, 3}}},
      {"bezier", [](TMetafileCanvas& c) { c.PolyBezier({{0, 0}, {10, 20}, {30, 20}, {40, 0}}); }, EMR_POLYBEZIER,
       {{0, 0, 6}, {10, 20, 4}, {30, 20, 4}, {40, 0, 4}}},
      {"line from the current position",
       [](TMetafileCanvas& c) {
         // MoveTo is a record of its own, played before the bracket opens, so the first path point
         // can come only from the current position.
         c.MoveTo(5, 5);
         c.LineTo(15, 25);
       },
       EMR_LINETO, {{5, 5, 6}, {15, 25, 2}}},
      {"pie: centre, start, a quarter turn counter-clockwise",
       [](TMetafileCanvas& c) { c.Pie(0, 0, 101, 101, 100, 50, 50, 0); }, EMR_PIE,
       {{50, 50, 6}, {100, 50, 2}, {100, 22, 4}, {78, 0, 4}, {50, 0, 5}}},
      {"chord closes its arc", [](TMetafileCanvas& c) { c.Chord(0, 0, 101, 101, 100, 50, 50, 0); }, EMR_CHORD,
       {{100, 50, 6}, {100, 22, 4}, {78, 0, 4}, {50, 0, 5}}},
      {"arc clockwise goes the long way",
       [](TMetafileCanvas& c) {
         c.SetArcDirection(AD_CLOCKWISE);
         c.Arc(0, 0, 101, 101, 50, 0, 100, 50);
       },
       EMR_ARC, {{50, 0, 6}, {78, 0, 4}, {100, 22, 4}, {100, 50, 4}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TMetafile m;
    {
      // The canvas lives in its own block so that it is destroyed before the metafile is played.
      TMetafileCanvas canvas(m);
      c.Draw(canvas);
    }
    std::vector<TPathPoint> path = ShapePath(m, c.Type);
    // Long arcs: compare the first curve only.
    if (path.size() > c.Expected.size()) path.resize(c.Expected.size());
    EXPECT_EQ(path, c.Expected);
  }
}

TEST(TEmfContext, EllipsesAndRoundRectsAreClosedCurves) {
  TMetafile m;
  {
    TMetafileCanvas canvas(m);
    canvas.Ellipse(0, 0, 101, 51);
    canvas.RoundRect(0, 0, 101, 51, 20, 20);
  }
  // The box spans 0 to 100 by 0 to 50, so the centre is (50, 25). The curve starts at the right,
  // passes the top at index 3 and the left at index 6, and comes back to the right at index 12.
  // That makes 1 + 4 * 3 = 13 points. The control point at y 11 is 25 - 25 * 0.5523, rounded.
  const std::vector<TPathPoint> ellipse = ShapePath(m, EMR_ELLIPSE);
  ASSERT_EQ(ellipse.size(), 13u);  // a move and four quarter curves
  EXPECT_EQ(ellipse[0], (P{100, 25, 6}));
  EXPECT_EQ(ellipse[1], (P{100, 11, 4}));
  EXPECT_EQ(ellipse[2], (P{78, 0, 4}));
  EXPECT_EQ(ellipse[3], (P{50, 0, 4}));
  EXPECT_EQ(ellipse[6], (P{0, 25, 4}));
  EXPECT_EQ(ellipse[12], (P{100, 25, 5}));

  // A corner ellipse of 20 by 20 has a radius of 10, so the top edge runs from x 90 back to x 10
  // and the left edge ends at y 40, ten above the bottom at 50. Four edges of one point and four
  // corners of three, plus the move, make 17.
  const std::vector<TPathPoint> round = ShapePath(m, EMR_ROUNDRECT);
  ASSERT_EQ(round.size(), 17u);  // a move, then four edges each followed by a corner curve
  EXPECT_EQ(round[0], (P{90, 0, 6}));
  EXPECT_EQ(round[1], (P{10, 0, 2}));
  EXPECT_EQ(round[4], (P{0, 10, 4}));
  EXPECT_EQ(round[5], (P{0, 40, 2}));
  EXPECT_EQ(round[16].Type, 5);
}

// GetWorldTransform is expected to join the recorded world transform, the window and viewport
// mapping and the placement on the target, in that order. The final 0.5 is the half unit that
// addresses unit centres, and no scale applies to it.
TEST(TEmfContext, WorldTransformIncludesMappingModesAndPlacement) {
  struct TCase {
    const char* Name;
    TEmfBuilder Emf;
    TMetafileRect Target;
    TXForm Expected;
  };
  std::vector<TCase> cases;
  cases.push_back({"frame on its own size: unit centres", TEmfBuilder(), {0, 0, 100, 100}, {1, 0, 0, 1, 0.5f, 0.5f}});
  // The frame spans 99 units and a target side counts one less than its length: (209 - 10 - 1) /
  // 99 = 2 across and (120 - 20 - 1) / 99 = 1 down. The offsets are the target corner plus a half.
  cases.push_back({"frame on a larger target", TEmfBuilder(), {10, 20, 209, 120}, {2, 0, 0, 1, 10.5f, 20.5f}});
  // x maps to (x + 10) * 100 / 1000, which is 0.1x + 1, and y to 100 - 0.1y. Adding the half unit
  // gives 1.5 and 100.5.
  cases.push_back({"anisotropic window and viewport",
                   std::move(TEmfBuilder()
                                 .Add(EMR_SETMAPMODE, {MM_ANISOTROPIC})
                                 .Add(EMR_SETWINDOWEXTEX, {1000, 1000})
                                 .Add(EMR_SETVIEWPORTEXTEX, {100, -100})
                                 .Add(EMR_SETVIEWPORTORGEX, {0, 100})
                                 .Add(EMR_SETWINDOWORGEX, {-10, 0})),
                   {0, 0, 100, 100},
                   {0.1f, 0, 0, -0.1f, 1.5f, 100.5f}});
  // The extents alone would give 0.1 across and 0.2 down; the smaller factor is used for both.
  cases.push_back({"isotropic keeps units square",
                   std::move(TEmfBuilder()
                                 .Add(EMR_SETMAPMODE, {MM_ISOTROPIC})
                                 .Add(EMR_SETWINDOWEXTEX, {1000, 500})
                                 .Add(EMR_SETVIEWPORTEXTEX, {100, 100})),
                   {0, 0, 100, 100},
                   {0.1f, 0, 0, 0.1f, 0.5f, 0.5f}});
  cases.push_back({"extents are ignored in MM_TEXT",
                   std::move(TEmfBuilder().Add(EMR_SETWINDOWEXTEX, {1000, 1000}).Add(EMR_SETVIEWPORTEXTEX, {10, 10})),
                   {0, 0, 100, 100},
                   {1, 0, 0, 1, 0.5f, 0.5f}});
  // One unit is 0.1 mm and a reference pixel 0.01 mm, so a unit covers 10 pixels. The y factor is
  // negative because this mode counts upwards.
  cases.push_back({"0.1 mm units, y upwards", std::move(TEmfBuilder().Add(EMR_SETMAPMODE, {MM_LOMETRIC})),
                   {0, 0, 100, 100}, {10, 0, 0, -10, 0.5f, 0.5f}});
  // Left multiplication applies the new move before the old transform: 2 * (x + 1) + 5 = 2x + 7
  // and 3 * (y + 1) + 7 = 3y + 10. The plain zeros among the fields work because 0.0f has all bits
  // clear.
  cases.push_back({"world transform set, then moved first",
                   std::move(TEmfBuilder()
                                 .Add(EMR_SETWORLDTRANSFORM, {TEmfBuilder::Float(2), TEmfBuilder::Float(0), TEmfBuilder::Float(0), TEmfBuilder::Float(3), TEmfBuilder::Float(5), TEmfBuilder::Float(7)})
                                 .Add(EMR_MODIFYWORLDTRANSFORM, {TEmfBuilder::Float(1), 0, 0, TEmfBuilder::Float(1),
                                                                 TEmfBuilder::Float(1), TEmfBuilder::Float(1),
                                                                 MWT_LEFTMULTIPLY})),
                   {0, 0, 100, 100},
                   {2, 0, 0, 3, 7.5f, 10.5f}});
  // Right multiplication applies the move after the old transform: 2x + 5 + 1 = 2x + 6 and 3y + 7
  // + 1 = 3y + 8.
  cases.push_back({"world transform set, then moved last",
                   std::move(TEmfBuilder()
                                 .Add(EMR_SETWORLDTRANSFORM, {TEmfBuilder::Float(2), TEmfBuilder::Float(0), TEmfBuilder::Float(0), TEmfBuilder::Float(3), TEmfBuilder::Float(5), TEmfBuilder::Float(7)})
                                 .Add(EMR_MODIFYWORLDTRANSFORM, {TEmfBuilder::Float(1), 0, 0, TEmfBuilder::Float(1),
                                                                 TEmfBuilder::Float(1), TEmfBuilder::Float(1),
                                                                 MWT_RIGHTMULTIPLY})),
                   {0, 0, 100, 100},
                   {2, 0, 0, 3, 6.5f, 8.5f}});
  // The move by (3, 4) comes first and is doubled by the mapping, giving 6 and 8. In the opposite
  // order the offsets would stay 3 and 4.
  cases.push_back({"world before window and viewport",
                   std::move(TEmfBuilder()
                                 .Add(EMR_SETMAPMODE, {MM_ANISOTROPIC})
                                 .Add(EMR_SETWINDOWEXTEX, {10, 10})
                                 .Add(EMR_SETVIEWPORTEXTEX, {20, 20})
                                 .Add(EMR_SETWORLDTRANSFORM, {TEmfBuilder::Float(1), TEmfBuilder::Float(0), TEmfBuilder::Float(0), TEmfBuilder::Float(1), TEmfBuilder::Float(3), TEmfBuilder::Float(4)})),
                   {0, 0, 100, 100},
                   {2, 0, 0, 2, 6.5f, 8.5f}});
  // A matrix of zeros cannot be inverted, so the record has no effect and even its offsets of 5
  // are dropped.
  cases.push_back({"a singular world transform is refused",
                   std::move(TEmfBuilder().Add(EMR_SETWORLDTRANSFORM, {TEmfBuilder::Float(0), TEmfBuilder::Float(0), TEmfBuilder::Float(0), TEmfBuilder::Float(0), TEmfBuilder::Float(5), TEmfBuilder::Float(5)})),
                   {0, 0, 100, 100},
                   {1, 0, 0, 1, 0.5f, 0.5f}});
  for (TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A new context for each case keeps map modes and transforms from leaking into the next one.
    TEmfContext dc;
    PlayAll(*Load(c.Emf.Bytes()), dc, c.Target);
    ExpectXForm(dc.GetWorldTransform(), c.Expected);
  }
}

TEST(TEmfContext, SaveAndRestoreBringBackObjectsAndTransforms) {
  TMetafile m;
  {
    TMetafileCanvas canvas(m);
    canvas.SetPen({PS_SOLID, 3, clRed});
    canvas.SaveDC();                                   // level 1: red pen
    canvas.SetPen({PS_DASH, 1, clBlue});
    canvas.SetWorldTransform({2, 0, 0, 2, 0, 0});
    canvas.SaveDC();                                   // level 2: blue pen, scaled
    canvas.SetPolyFillMode(WINDING);
    // A negative number counts back from the newest save, so -1 undoes the WINDING change and
    // leaves level 1 still saved.
    canvas.RestoreDC(-1);                              // back to level 2
    canvas.RestoreDC(7);                               // no such level: ignored
  }
  std::vector<std::pair<uint32_t, TEmfPen>> seen;
  TEmfContext dc;
  EnumMetafile(m, dc, {0, 0, 100, 100}, [&](TEmfContext& c, const TEmfRecord& r) {
    // Played before the state is read, so that seen holds what each restore produced.
    c.PlayRecord(r);
    if (r.Type == EMR_RESTOREDC) {
      TEmfPen pen;
      EXPECT_TRUE(c.GetCurrentPen(pen));
      seen.push_back({c.GetPolyFillMode(), pen});
      // Holds for both restore records: the first brings back the scaled state, and the ignored
      // one leaves it as it is.
      EXPECT_FLOAT_EQ(c.GetRecordedTransform().eM11, 2);
    }
    return true;
  });
  // The ignored restore is still a record and still reaches the callback, hence two entries.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].first, ALTERNATE);
  EXPECT_EQ(seen[0].second.Color, clBlue);
  EXPECT_EQ(dc.GetSaveLevel(), 1u);

  // Restoring level 1 by number drops everything above it.
  TMetafile n;
  {
    TMetafileCanvas canvas(n);
    canvas.SetPen({PS_SOLID, 3, clRed});
    canvas.SaveDC();
    canvas.SetPen({PS_DASH, 1, clBlue});
    canvas.SaveDC();
    canvas.SetWorldTransform({2, 0, 0, 2, 0, 0});
    // A positive number names the level itself, so this skips the blue pen saved at level 2 and
    // returns to the red one.
    canvas.RestoreDC(1);
  }
  TEmfContext dc2;
  PlayAll(n, dc2);
  TEmfPen pen;
  ASSERT_TRUE(dc2.GetCurrentPen(pen));
  EXPECT_EQ(pen.Color, clRed);
  EXPECT_EQ(pen.Width, 3);
  // Restoring a level also removes it, so nothing is left on the stack.
  EXPECT_EQ(dc2.GetSaveLevel(), 0u);
  EXPECT_FLOAT_EQ(dc2.GetRecordedTransform().eM11, 1);
}

TEST(TEmfContext, StockObjectsAndDefaults) {
  // Nothing has been played into this context, so it shows the defaults that a metafile starts
  // from.
  TEmfContext fresh;
  TEmfPen pen;
  TEmfBrush brush;
  ASSERT_TRUE(fresh.GetCurrentPen(pen));
  ASSERT_TRUE(fresh.GetCurrentBrush(brush));
  EXPECT_EQ(pen.Style, PS_SOLID);
  EXPECT_EQ(pen.Color, clBlack);
  EXPECT_EQ(brush.Style, BS_SOLID);
  EXPECT_EQ(brush.Color, clWhite);
  EXPECT_EQ(fresh.GetPolyFillMode(), ALTERNATE);
  EXPECT_EQ(fresh.GetMapMode(), MM_TEXT);

  struct TCase {
    uint32_t Stock;
    bool IsPen;
    uint32_t Style;
    TColor Color;
  };
  // Null objects are told apart by their style; the black listed with them is the colour the
  // context reports for them.
  for (const TCase& c : std::vector<TCase>{{NULL_PEN, true, PS_NULL, clBlack},
                                           {WHITE_PEN, true, PS_SOLID, clWhite},
                                           {NULL_BRUSH, false, BS_NULL, clBlack},
                                           {BLACK_BRUSH, false, BS_SOLID, clBlack},
                                           {GRAY_BRUSH, false, BS_SOLID, 0x808080}}) {
    SCOPED_TRACE(c.Stock);
    TMetafile m;
    {
      TMetafileCanvas canvas(m);
      // Pen and brush both start red, a colour no stock object in the table has. The kind that was
      // replaced must lose the red and the other must keep it.
      canvas.SetPen({PS_SOLID, 2, clRed});
      canvas.SetBrush({BS_SOLID, clRed, 0});
      canvas.SelectStockObject(c.Stock);
    }
    TEmfContext dc;
    PlayAll(m, dc);
    ASSERT_TRUE(dc.GetCurrentPen(pen));
    ASSERT_TRUE(dc.GetCurrentBrush(brush));
    EXPECT_EQ(c.IsPen ? pen.Style : brush.Style, c.Style);
    EXPECT_EQ(c.IsPen ? pen.Color : brush.Color, c.Color);
    // The other kind keeps its own object.
    EXPECT_EQ(c.IsPen ? brush.Color : pen.Color, clRed);
  }
}

TEST(TEmfContext, DeletedObjectsStaySelectedAndEmptySlotsAreIgnored) {
  // The pen goes into slot 1, is selected, and its slot is then deleted. The pen read back
  // afterwards must still be the green one, so the selection cannot depend on the handle table.
  // Selecting slot 2, which was never filled, must not disturb it either.
  const std::string bytes = TEmfBuilder()
                                .Add(EMR_CREATEPEN, {1, PS_SOLID | PS_ENDCAP_FLAT, 4, 0, 0x00FF00})
                                .Add(EMR_SELECTOBJECT, {1})
                                .Add(EMR_DELETEOBJECT, {1})
                                .Add(EMR_SELECTOBJECT, {2})  // never created
                                .Bytes();
  TEmfContext dc;
  PlayAll(*Load(bytes), dc);
  TEmfPen pen;
  ASSERT_TRUE(dc.GetCurrentPen(pen));
  EXPECT_EQ(pen.Style, PS_SOLID | PS_ENDCAP_FLAT);
  EXPECT_EQ(pen.Width, 4);
  EXPECT_EQ(pen.Color, 0x00FF00);
}

TEST(TEmfContext, FontsTextColourAndPens) {
  TMetafile m;
  TEmfLogFont font;
  font.Height = -24;
  font.Escapement = 900;
  font.Weight = 700;
  font.Italic = 1;
  font.PitchAndFamily = 2;
  font.FaceName = u"Liberation Sans";
  {
    TMetafileCanvas canvas(m);
    canvas.SetFont(font);
    canvas.SetTextColor(0x123456);
    canvas.SetPen({PS_GEOMETRIC | PS_DASH | PS_ENDCAP_SQUARE | PS_JOIN_BEVEL, 5, clBlue});
    canvas.TextOut(10, 20, u"Hi");
  }
  TEmfContext dc;
  std::u16string text;
  EnumMetafile(m, dc, {0, 0, 100, 100}, [&](TEmfContext& c, const TEmfRecord& r) {
    // The text belongs to the record and not to the context, so it has to be taken out here during
    // playback. Font, text colour and pen remain in the context and are checked after the loop.
    if (r.Type == EMR_EXTTEXTOUTW) {
      const emf::TExtTextOut t = emf::ExtTextOutW(r);
      text = t.Text;
      EXPECT_EQ(t.Reference, (TEmfPoint{10, 20}));
    }
    c.PlayRecord(r);
    return true;
  });
  EXPECT_EQ(text, u"Hi");
  const TEmfLogFont& f = dc.GetCurrentFont();
  EXPECT_EQ(f.Height, -24);
  EXPECT_EQ(f.Escapement, 900);
  EXPECT_EQ(f.Weight, 700);
  EXPECT_EQ(f.Italic, 1);
  EXPECT_EQ(f.FaceName, u"Liberation Sans");
  EXPECT_EQ(dc.GetTextColor(), 0x123456);
  TEmfPen pen;
  ASSERT_TRUE(dc.GetCurrentPen(pen));
  // The style is a set of flags, so the type, dash, cap and join bits all have to survive the trip
  // through the file.
  EXPECT_EQ(pen.Style, PS_GEOMETRIC | PS_DASH | PS_ENDCAP_SQUARE | PS_JOIN_BEVEL);
  EXPECT_EQ(pen.Width, 5);
  EXPECT_EQ(pen.Color, clBlue);
}

// 8-bit text is decoded through the code page of the font's character set;
// a double-byte character takes both of its bytes' advances.
TEST(TEmfContext, EightBitTextFollowsTheFontsCharacterSet) {
  struct TCase {
    uint8_t CharSet;
    std::string Bytes;
    std::u16string Text;
  };
  // Two literals are split, as in "A\x98" "B", because a hex escape takes in every hex digit that
  // follows and would swallow the B. For most sets the result has one character per byte; in the
  // Shift-JIS case five bytes make three characters.
  const TCase cases[] = {
      {0, "Caf\xE9", u"Caf\u00E9"},                                // ANSI: Windows-1252
      {1, "\x80", u"\u20AC"},                                      // default set: Windows-1252 too
      {2, "\xE9\x80", u"\u00E9\u0080"},                            // symbol: the bytes themselves
      {204, "\xCF\xF0\xE8\xE2\xE5\xF2", u"\u041F\u0440\u0438\u0432\u0435\u0442"},  // Cyrillic, 1251
      {161, "\xCA\xE1\xEB\xDC", u"\u039A\u03B1\u03BB\u03AC"},   // Greek, 1253
      {238, "\x8E\xE8", u"\u017D\u010D"},                          // Central European, 1250
      {204, "A\x98" "B", u"A\u0098B"},                                 // a byte 1251 leaves undefined
      {128, "\x93\xFA\x96\x7B" "a", u"\u65E5\u672Ca"},            // Shift-JIS: two bytes, then one
  };
  for (const TCase& c : cases) {
    TMetafile m;
    TEmfLogFont font;
    font.Height = -20;
    font.CharSet = c.CharSet;
    font.FaceName = u"Liberation Sans";
    {
      // The metafile holds no text, only the font, because the character set is looked up in the
      // font selected in the context.
      TMetafileCanvas canvas(m);
      canvas.SetFont(font);
    }
    TEmfContext dc;
    PlayMetafile(m, dc, {0, 0, 100, 100});
    emf::TExtTextOut record;
    record.Ansi = c.Bytes;
    // Gives each byte its own advance, 10, 11, 12 and so on, so that a lost or wrongly added one
    // can be recognised in the sum.
    for (size_t i = 0; i < c.Bytes.size(); ++i) record.Dx.push_back(int32_t(10 + i));
    // Besides returning the text, this call rewrites record.Dx to one advance per character, so
    // the checks on Dx must come after it.
    EXPECT_EQ(RecordText(dc, record), c.Text) << int(c.CharSet) << " " << c.Bytes;
    ASSERT_EQ(record.Dx.size(), c.Text.size()) << int(c.CharSet);
    if (c.CharSet == 128) {
      // Bytes 0 and 1 form the first character and bytes 2 and 3 the second, so their advances are
      // added; the single-byte letter keeps 14.
      EXPECT_EQ(record.Dx, (std::vector<int32_t>{10 + 11, 12 + 13, 14}));
    }
  }
}

TEST(TEmfContext, FontFromDCDescribesTheSelectedFontAndTextColour) {
  // Starts from a height of -24 and a fixed face name, then applies one change, so each case
  // differs from the plain font only in what its name says.
  auto record = [](auto change) {
    TEmfLogFont f;
    f.Height = -24;
    f.FaceName = u"Liberation Serif";
    change(f);
    return f;
  };
  using S = TFontStyle;
  struct TCase {
    const char* Name;
    TEmfLogFont Font;
    TFontStyles Style;
    TFontPitch Pitch;
    int32_t Height;
  };
  // Only the low two bits of PitchAndFamily matter: 0x31 gives 1 for fixed, 0x22 gives 2 for
  // variable, and 3 counts as default. INT32_MIN tests the cap because its magnitude does not fit
  // in an int32_t; the sign is kept.
  const TCase cases[] = {
      {"plain", record([](TEmfLogFont&) {}), {}, TFontPitch::fpDefault, -24},
      {"weight 699 is not bold", record([](TEmfLogFont& f) { f.Weight = 699; }), {}, TFontPitch::fpDefault, -24},
      {"weight 700 is bold", record([](TEmfLogFont& f) { f.Weight = 700; }), S::fsBold, TFontPitch::fpDefault, -24},
      {"flags count when exactly 1",
       record([](TEmfLogFont& f) { f.Italic = f.Underline = f.StrikeOut = 1; }),
       S::fsItalic | S::fsUnderline | S::fsStrikeOut, TFontPitch::fpDefault, -24},
      {"other flag values do not",
       record([](TEmfLogFont& f) { f.Italic = 2; f.Underline = 0xFF; f.StrikeOut = 3; }), {},
       TFontPitch::fpDefault, -24},
      {"fixed pitch, family bits ignored", record([](TEmfLogFont& f) { f.PitchAndFamily = 0x31; }), {},
       TFontPitch::fpFixed, -24},
      {"variable pitch", record([](TEmfLogFont& f) { f.PitchAndFamily = 0x22; }), {}, TFontPitch::fpVariable, -24},
      {"pitch 3 is the default", record([](TEmfLogFont& f) { f.PitchAndFamily = 0x03; }), {},
       TFontPitch::fpDefault, -24},
      {"a cell height stays positive", record([](TEmfLogFont& f) { f.Height = 30; }), {}, TFontPitch::fpDefault, 30},
      {"absurd heights are capped", record([](TEmfLogFont& f) { f.Height = INT32_MIN; }), {},
       TFontPitch::fpDefault, -kMaxFontFromDCHeight},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TMetafile m;
    {
      TMetafileCanvas canvas(m);
      TEmfLogFont f = c.Font;
      // In tenths of a degree, so this is -45 degrees. TFont is not asked for it below; it comes
      // back through the orientation argument.
      f.Escapement = -450;
      f.CharSet = 2;
      canvas.SetFont(f);
      canvas.SetTextColor(0x123456);
    }
    TEmfContext dc;
    PlayAll(m, dc);
    int32_t orientation = 0;
    const std::unique_ptr<TFont> font = FontFromDC(dc, orientation);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetName(), u"Liberation Serif");
    EXPECT_EQ(font->GetHeight(), c.Height);
    EXPECT_EQ(font->GetStyle(), c.Style);
    EXPECT_EQ(font->GetPitch(), c.Pitch);
    EXPECT_EQ(font->GetCharset(), 2);
    EXPECT_EQ(font->GetColor(), 0x123456);
    EXPECT_EQ(orientation, -450);
  }
}

TEST(TEmfContext, PathBracketsCollectFiguresAndPaintingUsesThemUp) {
  TMetafile m;
  {
    TMetafileCanvas canvas(m);
    canvas.BeginPath();
    canvas.MoveTo(0, 0);
    canvas.LineTo(10, 0);
    canvas.LineTo(10, 10);
    canvas.CloseFigure();
    // A shape drawn inside an open bracket joins the path as a figure of its own, after the
    // triangle.
    canvas.Rectangle(20, 20, 31, 31);
    canvas.EndPath();
    canvas.FillPath();
    canvas.BeginPath();
    canvas.LineTo(5, 5);
    // The bracket is dropped without EndPath, so its line never becomes a readable path.
    canvas.AbortPath();
  }
  std::vector<std::vector<TPathPoint>> atRecord;
  TEmfContext dc;
  EnumMetafile(m, dc, {0, 0, 100, 100}, [&](TEmfContext& c, const TEmfRecord& r) {
    // The path is read before and after each of the two records, which gives the four entries
    // checked below: full then empty around FillPath, and empty both times around AbortPath.
    if (r.Type == EMR_FILLPATH || r.Type == EMR_ABORTPATH) atRecord.push_back(c.GetPath());
    c.PlayRecord(r);
    if (r.Type == EMR_FILLPATH || r.Type == EMR_ABORTPATH) atRecord.push_back(c.GetPath());
    return true;
  });
  ASSERT_EQ(atRecord.size(), 4u);
  // CloseFigure adds 1 to the type of the last line, 2 + 1 = 3, without adding a point. The
  // rectangle reaches 30 because its right and bottom edges at 31 are left out.
  EXPECT_EQ(atRecord[0], (std::vector<TPathPoint>{
                             {0, 0, 6}, {10, 0, 2}, {10, 10, 3}, {30, 20, 6}, {20, 20, 2}, {20, 30, 2}, {30, 30, 3}}));
  EXPECT_TRUE(atRecord[1].empty());  // filled: gone
  EXPECT_TRUE(atRecord[2].empty());  // still open: nothing to read
  EXPECT_TRUE(atRecord[3].empty());
}

TEST(TEmfContext, PathReadBackUsesTheTransformInForce) {
  // Points drawn at scale 1 and read back after the transform doubled come back halved.
  auto one = TEmfBuilder::Float(1), two = TEmfBuilder::Float(2), zero = TEmfBuilder::Float(0);
  // The first two points are recorded at scale 1 and the last one at scale 2, all within the same
  // bracket, so the path cannot simply store logical coordinates.
  const std::string bytes = TEmfBuilder()
                                .Add(EMR_BEGINPATH, {})
                                .Add(EMR_MOVETOEX, {10, 20})
                                .Add(EMR_LINETO, {40, 60})
                                .Add(EMR_SETWORLDTRANSFORM, {two, zero, zero, two, zero, zero})
                                .Add(EMR_LINETO, {40, 0})
                                .Add(EMR_ENDPATH, {})
                                .Bytes();
  (void)one;
  TEmfContext dc;
  PlayAll(*Load(bytes), dc);
  // (10, 20) and (40, 60) are halved by the doubled scale, while (40, 0) was drawn under it and
  // comes back unchanged.
  EXPECT_EQ(dc.GetPath(), (std::vector<TPathPoint>{{5, 10, 6}, {20, 30, 2}, {40, 0, 2}}));
  const std::vector<TTargetPoint> target = dc.GetTargetPath();
  ASSERT_EQ(target.size(), 3u);
  // Target coordinates already include the transform: 40 * 2 plus the half unit is 80.5.
  EXPECT_DOUBLE_EQ(target[2].X, 80.5);
  EXPECT_DOUBLE_EQ(target[2].Y, 0.5);
}

TEST(TEmfContext, PolyDrawAndPolyPolygon) {
  const std::string bytes =
      TEmfBuilder()
          .Add(EMR_POLYDRAW, {0, 0, 0, 0, 5, 0, 0, 10, 0, 10, 10, 20, 20, 30, 20, PT_MOVETO, PT_LINETO,
                              PT_LINETO | PT_CLOSEFIGURE, PT_MOVETO, PT_LINETO})
          .Add(EMR_POLYPOLYGON, {0, 0, 0, 0, 2, 5, 3, 2, 0, 0, 1, 0, 1, 1, 5, 5, 6, 6})
          .Bytes();
  // The type bytes of POLYDRAW are bytes, not 32-bit fields: repack them.
  std::string emf = bytes;
  // Skips the 108-byte file header, the record's type and size, 16 bytes of bounds, the 4-byte
  // count and five points of 8 bytes, which comes to 176.
  const size_t typesAt = 108 + 8 + 16 + 4 + 5 * 8;
  const std::string types = {char(PT_MOVETO), char(PT_LINETO), char(PT_LINETO | PT_CLOSEFIGURE), char(PT_MOVETO),
                             char(PT_LINETO)};
  // Overwrites five bytes with five, so the record size and the file size stated in the header
  // stay right. The rest of the 20 bytes first written for the types is left behind them.
  emf.replace(typesAt, 5, types);
  // Held in a variable because two ShapePath calls use the metafile, and a temporary would be gone
  // after the first.
  const auto loaded = Load(emf);
  const TMetafile& m = *loaded;
  EXPECT_EQ(ShapePath(m, EMR_POLYDRAW),
            (std::vector<TPathPoint>{{0, 0, 6}, {10, 0, 2}, {10, 10, 3}, {20, 20, 6}, {30, 20, 2}}));
  // The counts 3 and 2 split the five points into two figures, and each closes on its last point,
  // even the one with only two.
  EXPECT_EQ(ShapePath(m, EMR_POLYPOLYGON),
            (std::vector<TPathPoint>{{0, 0, 6}, {1, 0, 2}, {1, 1, 3}, {5, 5, 6}, {6, 6, 3}}));
}

}  // namespace
}  // namespace folium
