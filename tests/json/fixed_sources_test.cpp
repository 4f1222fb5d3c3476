// SOURCE_DATE_EPOCH as the command and the Python package read it: the
// moment in UT as the document's date, a file identifier of its own.

#include <gtest/gtest.h>

#include <array>
#include <string>

#include <folium/component/folium.h>
#include <folium/core/exception.h>

#include "fixed_sources.h"

namespace folium {
namespace {

struct TEpochCase {
  const char* Epoch;
  TPdfDateTime Expected;
};

TEST(FoliumFixedSources, TheEpochIsTheDateInUniversalTime) {
  const TEpochCase cases[] = {
      {"0", {1970, 1, 1, 0, 0, 0, 0}},
      {"951782399", {2000, 2, 28, 23, 59, 59, 0}},
      {"951782400", {2000, 2, 29, 0, 0, 0, 0}},
      {"4107542400", {2100, 3, 1, 0, 0, 0, 0}},
      {"1767225600", {2026, 1, 1, 0, 0, 0, 0}},
      {"253402300799", {9999, 12, 31, 23, 59, 59, 0}},
  };
  for (const TEpochCase& c : cases) {
    TFolium folium;
    json::ApplyFixedSources(folium, c.Epoch);
    ASSERT_TRUE(folium.GetPdfOptions().DateSource) << c.Epoch;
    const TPdfDateTime t = folium.GetPdfOptions().DateSource();
    EXPECT_EQ((std::array<int32_t, 7>{t.Year, t.Month, t.Day, t.Hour, t.Minute, t.Second, t.Bias}),
              (std::array<int32_t, 7>{c.Expected.Year, c.Expected.Month, c.Expected.Day, c.Expected.Hour,
                                      c.Expected.Minute, c.Expected.Second, c.Expected.Bias}))
        << c.Epoch;
    EXPECT_EQ(folium.GetPdfOptions().FileIdSource().size(), 16u);
  }
}

TEST(FoliumFixedSources, TheIdentifierFollowsTheEpochAndOtherOptionsStay) {
  TFolium first, again, other;
  TPdfOptions options;
  options.FileIdSource = [] { return std::string(16, 'x'); };
  first.SetPdfOptions(options);
  json::ApplyFixedSources(first, "1700000000");
  json::ApplyFixedSources(again, "1700000000");
  json::ApplyFixedSources(other, "1700000001");
  EXPECT_EQ(first.GetPdfOptions().FileIdSource(), again.GetPdfOptions().FileIdSource());
  EXPECT_NE(first.GetPdfOptions().FileIdSource(), other.GetPdfOptions().FileIdSource());
  EXPECT_NE(first.GetPdfOptions().FileIdSource(), std::string(16, 'x'));

  TFolium untouched;
  untouched.SetPdfOptions(options);
  json::ApplyFixedSources(untouched, "");
  EXPECT_EQ(untouched.GetPdfOptions().FileIdSource(), std::string(16, 'x'));
  EXPECT_FALSE(untouched.GetPdfOptions().DateSource);
}

TEST(FoliumFixedSources, AnythingButWholeSecondsUpToTheYear9999IsRefused) {
  for (const char* epoch : {"-1", "1e9", " 1", "1.5", "yesterday", "253402300800", "99999999999999999999"}) {
    TFolium folium;
    EXPECT_THROW(json::ApplyFixedSources(folium, epoch), EFolium) << epoch;
    EXPECT_FALSE(folium.GetPdfOptions().DateSource) << epoch;
  }
}

}  // namespace
}  // namespace folium
