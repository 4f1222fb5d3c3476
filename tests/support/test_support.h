#pragma once
// Helpers shared by the test programs: scratch files and the real PDF tools
// (qpdf, pdftotext, pdffonts, pdftoppm) that judge what the library writes.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <folium/core/exception.h>
#include <folium/platform/font_services.h>

namespace folium::test {

// A fresh, empty folder under the build tree for this test; removed by nothing
// (the build tree is scratch), so failed runs can be inspected.
std::string ScratchDir();
std::string ScratchFile(const std::string& name);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

// The code of the EFolium that call throws; nothing when it throws none.
std::optional<TErrorCode> ErrorCodeOf(const std::function<void()>& call);

struct TRun {
  int ExitCode = -1;
  std::string Output;  // standard output and error together
};

// Runs a program with arguments (no shell involved) and collects its output.
TRun Run(const std::vector<std::string>& argv);

// A word as pdftotext -bbox reads it from a page: its box in points from the
// page's top left, and its text.
struct TWordBox {
  double XMin, YMin, XMax, YMax;
  std::string Text;
};
std::vector<TWordBox> WordBoxes(const std::string& path, int page = 1);

// qpdf --check on the file (with the password when given); returns qpdf's report
// and fails the current test when qpdf reports a problem.
std::string ExpectQpdfCheck(const std::string& path, const std::string& password = "");

// Decompressed, readable normal form of a PDF file (qpdf --qdf --object-streams=disable).
std::string QpdfNormalForm(const std::string& path, const std::string& password = "");

// One field of poppler's pdfinfo ("Title", "Author", ...) as UTF-8, without the
// padding; passwordOption is "-upw" or "-opw" when a password is given.
std::string PdfInfoField(const std::string& path, const std::string& field, const std::string& password = "",
                         const std::string& passwordOption = "-upw");

// A page rendered by poppler (pdftoppm) as 8-bit RGB.
struct TRaster {
  int Width = 0;
  int Height = 0;
  std::vector<unsigned char> Rgb;  // rows from the top, 3 bytes a pixel
  // 0x00RRGGBB of a pixel; fails the test outside the raster.
  unsigned Pixel(int x, int y) const;
};

// Renders one page (1-based) at the given resolution.
TRaster RenderPage(const std::string& pdf, int page, int dpi = 72, const std::string& password = "");

// True when each channel of a pixel is within tolerance of 0x00RRGGBB expected.
bool Near(unsigned actual, unsigned expected, int tolerance = 8);

// A font configuration that sees only Debian's Liberation and DejaVu fonts
// (fonts-liberation, fonts-liberation2, fonts-dejavu-core), with its cache under
// the build tree, so that tests do not depend on the machine's other fonts.
std::shared_ptr<TFontConfig> TestFontConfig();

// TestFontConfig's fonts plus the bitmap face made for the tests, "Folium Test
// Bitmap" (tests/data/fonts/folium-test-bitmap.bdf).
std::shared_ptr<TFontConfig> TestFontConfigWithBitmapFace();

// TestFontConfig's fonts plus a CJK face with TrueType outlines (WenQuanYi Micro
// Hei, fonts-wqy-microhei) and a colour emoji face that has bitmaps only (Noto
// Color Emoji, fonts-noto-color-emoji): the faces characters fall back to.
std::shared_ptr<TFontConfig> TestFontConfigWithFallbackFaces();

// Fills the process-wide font registry from TestFontConfig,
// TestFontConfigWithBitmapFace or TestFontConfigWithFallbackFaces; each fills it
// again only when the registry holds something else.
void UseTestFonts();
void UseTestFontsWithBitmapFace();
void UseTestFontsWithFallbackFaces();

}  // namespace folium::test
