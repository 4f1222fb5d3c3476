/*
 * Checks the basic pieces of layout: how an atom draws, inherits from its parents, splits and
 * casts, how a list of atoms handles ownership, and how text is measured. Drawing goes to a
 * recording writer, so the tests compare the calls made instead of a finished PDF. The list tests
 * count living objects to tell moving from destroying. The measuring tests first give a measurer
 * its font and then ask for heights and widths, which also marks characters as used in the font
 * set behind it.
 */
#include <gtest/gtest.h>

#include <folium/fonts/measurer.h>
#include <folium/layout/cell.h>
#include <folium/layout/items.h>
#include <folium/layout/row.h>
#include <folium/layout/sequence.h>
#include <folium/layout/table.h>

#include "layout/recording_writer.h"

namespace folium {
namespace {

using test::TBox;
using test::TRecordingWriter;

TEST(RenderAtom, LinkRectangleComesBeforeAnchor) {
  TBox box(1, 12, 7);
  box.LinkTarget = "there";
  box.LinkName = "here";
  TRecordingWriter writer;
  box.Draw(writer, 3, 4);
  // An assertion, since the lines below index into the calls and must not run on a shorter list.
  ASSERT_EQ(writer.Calls.size(), 3u);
  // The link takes two corners, not a size: a box 12 wide and 7 high at (3, 4) ends at (15, 11).
  EXPECT_EQ(writer.Calls[0].ToString(), "SetLink(3,4,15,11,there)");
  EXPECT_EQ(writer.Calls[1].ToString(), "ResolveLink(3,4,here)");
  EXPECT_EQ(writer.Calls[1].Obj, &box);
}

TEST(RenderAtom, NoLinkNoCall) {
  TRenderAtom atom(12);
  TRecordingWriter writer;
  atom.Draw(writer, 0, 0);
  EXPECT_TRUE(writer.Calls.empty());
  // XWidth counts in hundredths of the unit the constructor takes, so 12 becomes 1200.
  EXPECT_EQ(atom.XWidth(), 1200);
}

TEST(RenderAtom, PageNumberAndColourFollowTheParents) {
  TRenderAtom page(10);
  TRenderAtom middle(10, &page);
  TRenderAtom leaf(10, &middle);
  // Without a page number or colour anywhere up the chain, the answers are 0 and -1.
  EXPECT_EQ(leaf.GetPageNumber(), 0);
  EXPECT_EQ(leaf.ParentColor(), -1);
  page.SetPageNumber(3);
  page.BgColor = 0x112233;
  EXPECT_EQ(leaf.GetPageNumber(), 3);
  // The lookup passes over middle, which has no colour yet, and reaches page. Once middle has one,
  // the nearest parent wins.
  EXPECT_EQ(leaf.ParentColor(), 0x112233);
  middle.BgColor = 0x445566;
  EXPECT_EQ(leaf.ParentColor(), 0x445566);
  EXPECT_EQ(middle.ParentColor(), 0x112233);  // its own colour does not count
}

TEST(RenderAtom, PlainAtomNeverSplits) {
  for (const TRenderSplitMode mode : {splitTest, splitRegular, splitForced}) {
    TBox box(1, 10, 100);
    // Starts at a value no split would give, so the check for 0 proves that Split writes it even
    // when it returns nothing.
    int32_t splitHeight = 77;
    EXPECT_EQ(box.Split(50, mode, splitHeight), nullptr);
    EXPECT_EQ(splitHeight, 0);
  }
}

// A cell of the application's own, and an atom that merely looks like one.
class TOwnCell : public TRenderCell {
 public:
  TOwnCell() : TRenderCell(10, nullptr) {}
};

TEST(RenderAtom, ConversionsKnowTheLibraryClassesAndTheirHeirs) {
  TRenderTable table({10});
  TRenderRow* row = table.AddRow();
  TOwnCell own;
  TBox box(1, 10, 10);
  EXPECT_EQ(AtomAs<TRenderCell>(row->GetCell(0)), row->GetCell(0));
  EXPECT_EQ(AtomAs<TRenderCell>(&own), &own);     // a class derived from a cell is a cell
  EXPECT_EQ(AtomAs<TOwnCell>(&own), &own);        // and its own class too
  // The cast looks at the object's real class: a plain cell is not a TOwnCell, though the reverse
  // cast works.
  EXPECT_THROW(AtomAs<TOwnCell>(row->GetCell(0)), EInvalidCast);
  EXPECT_THROW(AtomAs<TRenderCell>(&box), EInvalidCast);
  EXPECT_THROW(AtomAs<TRenderRow>(&table), EInvalidCast);
  // Null is refused like a wrong class, so a caller of AtomAs never gets null back. AtomIf answers
  // a mismatch with null instead.
  EXPECT_THROW(AtomAs<TRenderTable>(nullptr), EInvalidCast);
  EXPECT_EQ(AtomIf<TRenderTable>(&table), &table);
  EXPECT_EQ(AtomIf<TRenderSequence>(row), nullptr);
}

TEST(RenderAtom, AnItemAddedToACellKnowsItsCell) {
  TRenderTable table({100});
  TRenderCell* cell = table.GetCells(0, 0);
  TRenderAtom* box = cell->AddItem(0, 0, std::make_unique<TBox>(1, 10, 10));
  EXPECT_EQ(box->GetCell(), cell);
  EXPECT_EQ(table.GetCells(0, 0)->GetCell(), nullptr);  // a row's cell was never added to a cell
  // GetCell follows the current parent, not the place where the item was added. The cell's list
  // still holds the box here; only the parent pointer changes.
  box->SetParent(&table);
  EXPECT_EQ(box->GetCell(), nullptr);
}

// Counts how many instances are alive, to see what a list destroys.
class TCounted : public TRenderAtom {
 public:
  explicit TCounted(int32_t id) : TRenderAtom(id) { ++Alive; }
  ~TCounted() override { --Alive; }
  // Shared by all tests that use the class, so each must let its objects go before it ends, or the
  // next count starts off wrong.
  static inline int Alive = 0;
};

TEST(RenderItems, ExtractionMovesWithoutDestroying) {
  {
    TRenderItems list;
    for (int k = 0; k < 6; ++k) list.Add(std::make_unique<TCounted>(k));
    // Later entries move down by one: the list is now 0, 2, 3, 4, 5, and the cut at index 2 below
    // therefore starts with 3.
    TAtomPtr second = list.Extract(1);
    EXPECT_EQ(second->GetWidth(), 1);
    EXPECT_EQ(TCounted::Alive, 6);
    TRenderItems tail = list.ExtractFrom(2);  // 0, 2 | 3, 4, 5
    ASSERT_EQ(list.Count(), 2);
    ASSERT_EQ(tail.Count(), 3);
    EXPECT_EQ(tail[0]->GetWidth(), 3);
    tail.AddFirst(std::move(second));  // reuses a free slot at the front
    // Takes 0 straight from one list into the other. It has to follow the insertion of 1, because
    // each AddFirst goes before what is already there.
    tail.AddFirst(list.Extract(0));
    ASSERT_EQ(tail.Count(), 5);
    const int32_t expected[] = {0, 1, 3, 4, 5};
    for (int k = 0; k < 5; ++k) EXPECT_EQ(tail[k]->GetWidth(), expected[k]);
    // The replaced atom is handed back to the caller, not destroyed. With the new one that makes
    // seven alive, until the end of the block frees them.
    TAtomPtr old = tail.SetItems(4, TAtomPtr(new TCounted(9)));  // NOLINT: the list takes it
    EXPECT_EQ(old->GetWidth(), 5);
    EXPECT_EQ(TCounted::Alive, 7);
    // With five entries, 5 is the first index past the end. The checked getter throws on both
    // sides of the range.
    EXPECT_THROW(tail.GetItems(5), EFolium);
    EXPECT_THROW(tail.GetItems(-1), EFolium);
  }
  EXPECT_EQ(TCounted::Alive, 0);
}

TEST(RenderItems, BorrowedEntriesAreNotDestroyed) {
  // Declared outside the block so that it outlives the list, which holds just a pointer to it. The
  // one object alive after the block is this one.
  TCounted shared(5);
  {
    TRenderItems list;
    list.AddBorrowed(&shared);
    list.Add(std::make_unique<TCounted>(1));
    EXPECT_FALSE(list.Owns(0));
    EXPECT_TRUE(list.Owns(1));
  }
  EXPECT_EQ(TCounted::Alive, 1);
}

TEST(RenderItems, RepeatedCutsKeepOrder) {
  TRenderItems list;
  for (int k = 0; k < 100; ++k) list.Add(std::make_unique<TRenderAtom>(k));
  int next = 0;
  while (!list.Empty()) {
    // The minimum keeps the cut within the list: 100 atoms give 14 pieces of 7 and a last one of
    // 2, where the rest comes back empty and ends the loop.
    TRenderItems rest = list.ExtractFrom(std::min(7, list.Count()));
    for (int k = 0; k < list.Count(); ++k) EXPECT_EQ(list[k]->GetWidth(), next++);
    list = std::move(rest);
  }
  EXPECT_EQ(next, 100);
}

// A measurer measures in the font set it is given, and records there the
// characters it measures.
TEST(Measure, SizeTenMeasuresThirteenPoints) {
  // A font set of its own keeps characters measured by other tests out of UsedChars; otherwise the
  // check that 0xE9 is not yet there could fail.
  TFontManager fonts(FontRegistry());
  fonts.Reset();
  TTextMeasurer measurer(fonts);
  const TFont font = test::TestFont(10);
  measurer.SetFontForCalc(font);
  EXPECT_EQ(measurer.CalcFontHeight(), 13);
  EXPECT_EQ(measurer.CalcFontShift(), GetTextMetrics(font).Descent / 2);
  EXPECT_EQ(measurer.CalcStringWidth(u"Hello"), test::TextWidth(font, u"Hello"));
  EXPECT_EQ(measurer.CalcStringWidth(u""), 0);
  TLogicalFont* current = fonts.CurrentFont();
  ASSERT_NE(current, nullptr);
  int32_t position = 0;
  EXPECT_FALSE(current->UsedChars.Find(0xE9, position));
  measurer.CalcStringWidth(u"\u00e9");
  EXPECT_TRUE(current->UsedChars.Find(0xE9, position));
}

TEST(Measure, BoldIsMeasuredInTheBoldFace) {
  const TFont regular = test::TestFont(12);
  const TFont bold = test::TestFont(12, TFontStyle::fsBold);
  TTextMeasurer& measurer = DefaultMeasurer();
  measurer.SetFontForCalc(regular);
  const int32_t plain = measurer.CalcStringWidth(u"Wide words");
  // The measurer keeps one font at a time, so the regular width has to be taken before this call.
  measurer.SetFontForCalc(bold);
  EXPECT_GT(measurer.CalcStringWidth(u"Wide words"), plain);
  EXPECT_EQ(measurer.CalcStringWidth(u"Wide words"), test::TextWidth(bold, u"Wide words"));
}

// An em with a fraction is kept beside the nearest whole height: measured at
// the fraction, while lines (CalcFontHeight) stay whole points. A whole em,
// and anything set through the height, is the old font exactly.
TEST(Measure, FractionalEmIsMeasuredAtItsFraction) {
  test::UseTestFonts();
  struct TCase {
    double Points;
    int32_t Hundredths, Height;
    bool Fraction;
  };
  // The em is rounded to hundredths, so 10.004 counts as a whole 10 and 0.004 as nothing. The
  // height is rounded to whole points, 10.5 to 11, but 0.01 still gets a height of 1. A negative
  // size yields a positive height and no em.
  const TCase cases[] = {{10.5, 1050, -11, true},   {7.25, 725, -7, true},   {13.3, 1330, -13, true},
                         {10, 1000, -10, false},    {10.004, 1000, -10, false}, {0.004, 0, 0, false},
                         {0.01, 1, -1, true},       {-12, 0, 12, false}};
  TFontManager& fonts = FontManager();
  TTextMeasurer measurer(fonts);
  for (const TCase& c : cases) {
    TFont font;
    font.SetName(u"Liberation Sans");
    font.SetEmSize(c.Points);
    EXPECT_EQ(font.GetEmHundredths(), c.Hundredths) << c.Points;
    EXPECT_EQ(font.GetHeight(), c.Height) << c.Points;
    EXPECT_EQ(font.HasFractionalEm(), c.Fraction) << c.Points;
    // Ems under one point are checked for their stored values only, not measured.
    if (c.Hundredths < 100) continue;
    // Measuring goes through a copy, which shows that copying a font keeps the fraction.
    const TFont copy(font);
    EXPECT_EQ(copy.GetEmHundredths(), c.Hundredths) << c.Points;
    measurer.SetFontForCalc(copy);
    EXPECT_EQ(measurer.CalcFontSize(), c.Hundredths) << c.Points;
    EXPECT_EQ(measurer.CalcFontHeight(), -c.Height) << c.Points;
    // Read after SetFontForCalc, as it measures in the font now current in the set. The result is
    // in thousandths of the em: 4000 at an em of 10.5 gives 4000 * 1050 / 1000 = 4200, in
    // hundredths of a point.
    const int32_t em1000 = fonts.StringWidthW(u"Fractions");
    EXPECT_EQ(measurer.CalcStringWidth(u"Fractions"), em1000 * c.Hundredths / 1000) << c.Points;
    // The face itself is opened at the fraction.
    EXPECT_DOUBLE_EQ(copy.GetHandle().EmHeight(), c.Hundredths / 100.0) << c.Points;
  }
  // The height drops the fraction; the same font as the whole size then.
  TFont font;
  font.SetEmSize(10.5);
  // The height is already -11 from rounding 10.5, yet setting it again must still clear the
  // fraction.
  font.SetHeight(-11);
  EXPECT_FALSE(font.HasFractionalEm());
  EXPECT_EQ(font.GetEmSize(), 11);
  font.SetEmSize(10.5);
  // SetSize counts on another scale than the em: 8 gives an em of 11, with no trace of the 10.5
  // before it.
  font.SetSize(8);
  EXPECT_EQ(font.GetEmHundredths(), 1100);
}

}  // namespace
}  // namespace folium
