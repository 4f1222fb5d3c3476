// A damaged face is checked once for the process while documents that use it
// are generated on several threads at once; every document falls back from it
// and lists the file in its own warnings. Built under ThreadSanitizer in CI.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <folium/component/folium.h>
#include <folium/fonts/font_manager.h>
#include <folium/layout/cell.h>
#include <folium/platform/font.h>
#include <folium/platform/font_services.h>
#include <folium/platform/stream.h>

#include "pdf/pdf_fixture.h"
#include "support/damaged_font.h"
#include "support/test_support.h"

namespace folium {
namespace {

TEST(ThreadedGeneration, DamagedFaceFallsBackInEveryDocument) {
  const std::string dir = test::ScratchDir();
  const std::string damaged = dir + "/DejaVuSans.ttf";
  test::WriteFile(damaged, test::DamagedFace("table past the end"));
  std::filesystem::copy_file("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                             dir + "/LiberationSans-Regular.ttf", std::filesystem::copy_options::overwrite_existing);
  RebuildFontManager(*TFontConfig::FromDirectories({dir}, dir + "/cache"));

  constexpr int kThreads = 4;
  std::vector<std::string> files(kThreads), errors(kThreads);
  std::vector<std::vector<std::string>> warnings(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      const auto i = static_cast<size_t>(t);
      try {
        TFolium folium;
        // A fixed date: the clock's time zone is not what this test is about.
        folium.SetPdfOptions(test::Reproducible());
        TFont font;
        font.SetName(u"DejaVu Sans");
        folium.GetDocument().GetSection(0)->AddText(u"Thread " + std::u16string(1, static_cast<char16_t>(u'A' + t)),
                                                    font);
        TStringStream out;
        folium.GenerateToStream(out);
        files[i] = out.DataString();
        warnings[i] = folium.GetWarnings();
      } catch (const std::exception& e) {
        errors[i] = e.what();
      }
    });
  for (auto& th : threads) th.join();

  const std::string expected = "Font file \"" + damaged + "\" is damaged and was skipped: " +
                               "its 'hmtx' table lies past the end of the file";
  for (size_t i = 0; i < kThreads; ++i) {
    EXPECT_EQ(errors[i], "") << "thread " << i;
    EXPECT_EQ(warnings[i], (std::vector<std::string>{
                               expected, "Font family \"DejaVu Sans\" is not available; \"Liberation Sans\" stands in for it"}))
        << "thread " << i;
    EXPECT_NE(files[i].find("/BaseFont /AAAAAA+LiberationSans"), std::string::npos) << "thread " << i;
    EXPECT_EQ(files[i].find("DejaVu"), std::string::npos) << "thread " << i;
  }
  const std::string path = dir + "/thread-0.pdf";
  test::WriteFile(path, files[0]);
  test::ExpectQpdfCheck(path);

  test::UseTestFontsWithBitmapFace();
  test::UseTestFonts();
}

}  // namespace
}  // namespace folium
