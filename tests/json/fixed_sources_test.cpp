// The reproducible moment the Python package takes as text: checked as
// SOURCE_DATE_EPOCH is, and given to the document's options.

#include <gtest/gtest.h>

#include <string>

#include <folium/component/folium.h>
#include <folium/core/exception.h>

#include "fixed_sources.h"

namespace folium {
namespace {

TEST(FoliumFixedSources, TheEpochBecomesTheDocumentsMomentAndOtherOptionsStay) {
  TFolium folium;
  TPdfOptions options;
  // FileIdSource is set before ApplyEpoch so that the check below shows the other options survive
  // when the epoch is written.
  options.FileIdSource = [] { return std::string(16, 'x'); };
  folium.SetPdfOptions(options);
  json::ApplyEpoch(folium, "1700000000");
  EXPECT_EQ(folium.GetPdfOptions().Epoch, 1700000000);
  EXPECT_EQ(folium.GetPdfOptions().FileIdSource(), std::string(16, 'x'));
  // A second call replaces the first moment. 253402300799 is the last second accepted; one more is
  // refused in the next test.
  json::ApplyEpoch(folium, "253402300799");
  EXPECT_EQ(folium.GetPdfOptions().Epoch, kLastPdfEpoch);

  // Empty text is no error: it leaves Epoch unset.
  TFolium untouched;
  json::ApplyEpoch(untouched, "");
  EXPECT_FALSE(untouched.GetPdfOptions().Epoch);
}

TEST(FoliumFixedSources, AnythingButWholeSecondsUpToTheYear9999IsRefused) {
  for (const char* epoch : {"-1", "1e9", " 1", "1.5", "yesterday", "253402300800", "99999999999999999999"}) {
    // A new TFolium each round shows that the refused text itself left Epoch unset.
    TFolium folium;
    EXPECT_THROW(json::ApplyEpoch(folium, epoch), EFolium) << epoch;
    EXPECT_FALSE(folium.GetPdfOptions().Epoch) << epoch;
  }
}

}  // namespace
}  // namespace folium
