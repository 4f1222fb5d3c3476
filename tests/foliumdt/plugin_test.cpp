// The registration plug-in as a host sees it: loaded with dlopen, its values,
// its factory and its pictures; and the host program that shows them.

#include <gtest/gtest.h>

#include <string>

#include <folium/component/folium.h>
#include <folium/core/codepage.h>
#include <folium/layout/cell.h>
#include <folium/platform/bitmap.h>
#include <folium/platform/font.h>

#include "plugin_loader.h"
#include "support/test_support.h"

namespace folium {
namespace {

// Ends in a slash, so a bare file name can be appended.
const std::string kResources = std::string(FOLIUMDT_SOURCE_DIR) + "/resources/";

TEST(FoliumdtPlugin, RegistersTheComponentWithItsTexts) {
  // The plug-in object is declared first and lives to the end of the test, because r gives access
  // to strings and functions of the loaded library.
  foliumdt::TPlugin plugin(FOLIUMDT_PLUGIN);
  const FoliumRegistration& r = plugin.Registration();
  // Version and size show that plug-in and test were built with the same structure layout; with a
  // different one the fields below would be read from wrong offsets.
  EXPECT_EQ(r.abiVersion, FOLIUM_REGISTRATION_ABI);
  EXPECT_EQ(r.structSize, sizeof(FoliumRegistration));
  EXPECT_STREQ(r.palettePage, "Folium Suite");
  EXPECT_STREQ(r.className, "TFolium");
  EXPECT_STREQ(r.version, "2.0.0.0");
  EXPECT_STREQ(r.title, "Folium Suite (2.0.0.0)");
  EXPECT_STREQ(r.caption, "Version 2.0.0.0");
  const std::string description = r.description;
  for (const char* says : {"PDF", "without knowing", "across pages", "nests tables", "JPEG"})
    EXPECT_NE(description.find(says), std::string::npos) << says;
  // An assertion, because the lines below index both entries.
  ASSERT_EQ(r.resourceCount, 2u);
  EXPECT_STREQ(r.resources[0].name, "SPLASH");
  EXPECT_STREQ(r.resources[1].name, "TFOLIUM");
  EXPECT_EQ(plugin.Resource("NONE"), nullptr);
}

TEST(FoliumdtPlugin, FactoryMakesAComponentThatWritesAPage) {
  foliumdt::TPlugin plugin(FOLIUMDT_PLUGIN);
  const FoliumRegistration& r = plugin.Registration();
  // The factory hands out an untyped pointer. The cast back to TFolium does no checking or
  // adjusting, so it holds only if the plug-in made exactly that type.
  void* made = r.createComponent();
  ASSERT_NE(made, nullptr);
  auto* folium = static_cast<TFolium*>(made);
  test::UseTestFonts();
  TFont font;
  folium->GetDocument().GetSection(0)->AddText(u"Made by the plug-in's factory", font);
  const std::string pdf = test::ScratchFile("factory.pdf");
  folium->SetFileName(Utf8ToWide(pdf));
  folium->GenerateToFile();
  // The component goes back to the plug-in that created it, after the PDF is written; folium
  // dangles from here on, and the checks below use only the file.
  r.destroyComponent(made);
  test::ExpectQpdfCheck(pdf);
  const test::TRun text = test::Run({"pdftotext", pdf, "-"});
  EXPECT_NE(text.Output.find("Made by the plug-in's factory"), std::string::npos) << text.Output;
}

TEST(FoliumdtPlugin, PicturesAreTheProjectsBitmapsAndDecode) {
  foliumdt::TPlugin plugin(FOLIUMDT_PLUGIN);
  struct {
    const char* name;
    const char* file;
    int side;
  } const cases[] = {{"SPLASH", "splash.bmp", 128}, {"TFOLIUM", "tfolium.bmp", 24}};
  for (const auto& c : cases) {
    const FoliumResource* res = plugin.Resource(c.name);
    ASSERT_NE(res, nullptr) << c.name;
    // Built with an explicit size, since bitmap data contains zero bytes that would end a C string
    // early.
    const std::string bytes(reinterpret_cast<const char*>(res->data), res->size);
    EXPECT_EQ(bytes, test::ReadFile(kResources + c.file)) << c.name;
    TBitmap bitmap;
    bitmap.LoadFromBytes(bytes);
    EXPECT_EQ(bitmap.GetWidth(), c.side) << c.name;
    EXPECT_EQ(bitmap.GetHeight(), c.side) << c.name;
    // The leaf is drawn on both: some pixel is clearly green.
    bool green = false;
    // Both loops stop at the first green pixel.
    for (int y = 0; y < c.side && !green; ++y)
      for (int x = 0; x < c.side && !green; ++x) {
        const TColor p = bitmap.GetPixel(x, y);
        // Green must lead red by more than 50 and blue by more than 30: (40, 160, 60) passes,
        // while a grey such as (200, 200, 200) fails.
        green = GetGValue(p) > GetRValue(p) + 50 && GetGValue(p) > GetBValue(p) + 30;
      }
    EXPECT_TRUE(green) << c.name;
  }
}

// Three ways to fail, each with its own message: a file that is no shared object, a real library
// without the entry point, and a path that does not exist. The constructor must throw in each
// case, so reaching the line after it is a failure.
TEST(FoliumdtPlugin, OtherFilesAreRefusedClearly) {
  const std::string text = test::ScratchFile("not-a-plugin.so");
  test::WriteFile(text, "this is text, not a shared object\n");
  struct {
    std::string path;
    std::string says;
  } const cases[] = {
      {text, "not a loadable plug-in"},
      {FOLIUMRT_LIBRARY, "not a Folium plug-in (no entry point \"FoliumRegister\")"},
      {test::ScratchFile("missing.so"), "no such plug-in file"},
  };
  for (const auto& c : cases) {
    try {
      foliumdt::TPlugin plugin(c.path);
      ADD_FAILURE() << c.path << " loaded";
    } catch (const foliumdt::EPluginError& e) {
      const std::string what = e.what();
      // Searching backwards from position 0 can match only at the start, so the message must begin
      // with the path.
      EXPECT_EQ(what.rfind(c.path + ": ", 0), 0u) << what;
      EXPECT_NE(what.find(c.says), std::string::npos) << what;
    }
  }
}

TEST(FoliumdtInfo, PrintsEveryValueAndExtractsThePictures) {
  const std::string dir = test::ScratchDir();
  const test::TRun run = test::Run({FOLIUMDT_INFO, FOLIUMDT_PLUGIN, "--extract", dir});
  ASSERT_EQ(run.ExitCode, 0) << run.Output;
  // The byte counts fit 8-bit bitmaps, with 54 header bytes, 1024 of palette and one byte per
  // pixel: 128 x 128 + 1078 = 17462 and 24 x 24 + 1078 = 1654.
  for (const char* line :
       {"palette page:  Folium Suite\n", "component:     TFolium\n", "version:       2.0.0.0\n",
        "title:         Folium Suite (2.0.0.0)\n", "caption:       Version 2.0.0.0\n", "description:   Folium Suite",
        "factory:       creates a component\n", "SPLASH, BMP of 17462 bytes, 128 x 128 pixels\n",
        "TFOLIUM, BMP of 1654 bytes, 24 x 24 pixels\n"})
    EXPECT_NE(run.Output.find(line), std::string::npos) << line << "\n" << run.Output;
  // Extracted files are named after the resource, in capitals, not after the source bitmap.
  EXPECT_EQ(test::ReadFile(dir + "/SPLASH.bmp"), test::ReadFile(kResources + "splash.bmp"));
  EXPECT_EQ(test::ReadFile(dir + "/TFOLIUM.bmp"), test::ReadFile(kResources + "tfolium.bmp"));

  // Without an argument it finds the plug-in by itself (beside it in the build tree).
  EXPECT_EQ(test::Run({FOLIUMDT_INFO}).ExitCode, 0);
  // A file that is refused gives exit code 1, an unknown option 2.
  const test::TRun refused = test::Run({FOLIUMDT_INFO, FOLIUMRT_LIBRARY});
  EXPECT_EQ(refused.ExitCode, 1);
  EXPECT_NE(refused.Output.find("no entry point"), std::string::npos) << refused.Output;
  EXPECT_EQ(test::Run({FOLIUMDT_INFO, "--bogus"}).ExitCode, 2);
}

}  // namespace
}  // namespace folium
