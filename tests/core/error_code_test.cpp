// Every kind of failure the library reports is reached by a real call that
// fails for that reason, and carries its code.

#include <folium/core/exception.h>

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include <folium/component/folium.h>
#include <folium/layout/cell.h>
#include <folium/layout/items.h>
#include <folium/layout/table.h>
#include <folium/platform/bitmap.h>
#include <folium/platform/font.h>
#include <folium/platform/font_services.h>
#include <folium/platform/graphic.h>
#include <folium/platform/metafile.h>
#include <folium/platform/picture.h>
#include <folium/platform/stream.h>

#include "support/test_support.h"

namespace folium {
namespace {

// Released values: a caller may have stored or compared them.
static_assert(static_cast<int32_t>(TErrorCode::kGeneral) == 0);
// These run at compile time, so a renumbered kind stops the build instead of waiting for a test
// run.
static_assert(static_cast<int32_t>(TErrorCode::kMisuse) == 1);
static_assert(static_cast<int32_t>(TErrorCode::kInvalidArgument) == 2);
static_assert(static_cast<int32_t>(TErrorCode::kMalformedInput) == 3);
static_assert(static_cast<int32_t>(TErrorCode::kFileError) == 4);
static_assert(static_cast<int32_t>(TErrorCode::kFontUnavailable) == 5);
static_assert(static_cast<int32_t>(TErrorCode::kEncryption) == 6);
static_assert(static_cast<int32_t>(TErrorCode::kInvalidCast) == 7);
static_assert(static_cast<int32_t>(TErrorCode::kLimitExceeded) == 8);
static_assert(static_cast<int32_t>(TErrorCode::kUnsupported) == 9);
static_assert(static_cast<int32_t>(TErrorCode::kDoesNotFit) == 10);
static_assert(static_cast<int32_t>(TErrorCode::kSystem) == 11);
// The last kind; a new one takes the next value and a case below.
constexpr TErrorCode kLastCode = TErrorCode::kSystem;

TFont Arial() {
  TFont font;
  font.SetName(u"Arial");
  font.SetSize(10);
  return font;
}

TEST(TErrorCode, EachKindComesFromACallThatFailsForThatReason) {
  test::UseTestFonts();
  // Call is stored and not run while the table is built, so each error is raised inside the try of
  // the loop below.
  struct TCase {
    TErrorCode Code;
    const char* Name;
    std::function<void()> Call;
  };
  const TCase cases[] = {
      {TErrorCode::kMisuse, "generating to a file without a file name", [] { TFolium().GenerateToFile(); }},
      {TErrorCode::kInvalidArgument, "a pixel outside the bitmap", [] { (void)TBitmap(2, 2).GetPixel(2, 0); }},
      {TErrorCode::kMalformedInput, "a damaged BMP picture", [] { TPicture().LoadFromBytes("BMgarbage"); }},
      {TErrorCode::kFileError, "a file in a folder that does not exist",
       [] { TFileStream("/nonexistent-dir/x.pdf", TFileMode::fmCreate); }},
      {TErrorCode::kFontUnavailable, "a face no configured font stands in for",
       [] {
         TLogFont lf;
         lf.FileName = "/nonexistent/face.ttf";
         lf.FaceName = u"Liberation Sans";
         const auto empty = TFontConfig::FromDirectories({}, test::ScratchDir() + "/error-code-cache");
         TFontHandle::Create(lf, empty.get());
       }},
      {TErrorCode::kEncryption, "a password 128-bit security cannot hash",
       [] {
         // The password is a Greek capital omega, a character outside Latin-1. The whole lambda
         // runs under one try, so the case holds whether the setter or the generation refuses it.
         TFolium folium;
         folium.SetSecurity(sec128bit);
         folium.SetSecurityUserPassword(u"\u03A9");
         TStringStream out;
         folium.GenerateToStream(out);
       }},
      {TErrorCode::kInvalidCast, "no table where a table is required", [] { (void)AtomAs<TRenderTable>(nullptr); }},
      {TErrorCode::kLimitExceeded, "a bitmap wider than any picture may be",
       [] { TBitmap().SetSize(kMaxPictureSide + 1, 1); }},
      {TErrorCode::kUnsupported, "a GIF picture", [] { TPicture().LoadFromBytes("GIF89a\x01\x00\x01\x00"); }},
      {TErrorCode::kDoesNotFit, "a page header taller than the page",
       [] {
         // Each paragraph starts a line of its own, so 120 of them at size 10 need some 1200
         // points, while an A4 page is 842 high. The body text gives the section content of its
         // own.
         TFolium folium;
         for (int k = 0; k < 120; ++k) folium.GetDocument().GetHeader()->AddParagraph()->AddText(u"Header", Arial());
         folium.GetDocument().GetSection(0)->AddText(u"Body", Arial());
         TStringStream out;
         folium.GenerateToStream(out);
       }},
      // Cairo makes no raster wider than 32767 pixels.
      {TErrorCode::kSystem, "a metafile drawn on a raster Cairo cannot make",
       [] {
         // The metafile must load and the 40000 pixel bitmap must be made without error, or the
         // case would report another code. Only the drawing may fail, so the width has to lie
         // above Cairo's 32767 and within the library's own picture limit.
         TMetafile metafile;
         metafile.LoadFromBytes(test::ReadFile(FOLIUM_TEST_DATA_DIR "/emf/anisotropic.emf"));
         TBitmap target(40000, 1);
         metafile.Paint(target, 10, 10);
       }},
  };
  std::set<TErrorCode> seen;
  // A call that raises nothing is recorded as a failure and the loop goes on, so one run reports
  // every wrong case. Only EFolium is caught here; an exception of another type would end the
  // test.
  for (const TCase& c : cases) {
    try {
      c.Call();
      ADD_FAILURE() << c.Name << ": no error";
    } catch (const EFolium& e) {
      EXPECT_EQ(e.Code(), c.Code) << c.Name << ": " << e.what();
    }
    // The expected code is noted, even when the case has just failed, so the check below asks
    // whether a kind has an entry in the table, not whether it passed.
    seen.insert(c.Code);
  }
  // kGeneral is for errors raised outside the library; every other kind has its case.
  for (int32_t v = 1; v <= static_cast<int32_t>(kLastCode); ++v)
    EXPECT_TRUE(seen.count(static_cast<TErrorCode>(v))) << "no case for code " << v;
}

}  // namespace
}  // namespace folium
