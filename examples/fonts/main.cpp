// Shows the font registry: what is installed, and which face a request resolves to.
//
//   fonts --list
//   fonts --resolve FAMILY [--bold] [--italic] [--text T]
//   fonts --subset FAMILY TEXT OUT.ttf

#include <cstdio>
#include <cstring>
#include <string>

#include <folium/core/codepage.h>
#include <folium/core/exception.h>
#include <folium/fonts/font_manager.h>
#include <folium/platform/stream.h>

using namespace folium;

namespace {

// Runs one of three commands picked by the first argument: listing the registered fonts, resolving
// a request to a face, or writing a font subset to a file. The resolve and subset commands reset
// the font manager that FontManager() returns, select a font in it and then measure text, so the
// order of those calls matters. Usage errors return 2, and an EFolium caught in main returns 1.
// The table below is indexed by a style number in which bold adds 1 and italic adds 2, so its
// order must not change.
const char* const kStyleNames[4] = {"regular", "bold", "italic", "bold italic"};

int Usage() {
  std::fprintf(stderr,
               "usage: fonts --list\n"
               "       fonts --resolve FAMILY [--bold] [--italic] [--text T]\n"
               "       fonts --subset FAMILY TEXT OUT.ttf\n");
  return 2;
}

void List() {
  TFontManager& fm = FontManager();
  for (const auto& [key, family] : fm.Families) {
    std::printf("%s\n", family->Family.c_str());
    for (int style = 0; style < 4; ++style) {
      const TPhysicalFont* face = family->Physical[static_cast<size_t>(style)];
      // A family need not have a face for all four styles; an empty slot is null and is skipped.
      if (!face) continue;
      std::printf("  %-12s %-8s %-40s %s\n", kStyleNames[style], face->IsRaster() ? "raster" : "truetype",
                  face->UniqueName.c_str(), face->LogFont.FileName.c_str());
    }
  }
  std::printf("%d families, %d faces\n", fm.Families.Count(), fm.Physicals.Count());
}

int Resolve(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string family = WideToAnsi(Utf8ToWide(argv[2]));
  bool bold = false, italic = false;
  std::string text;
  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], "--bold") == 0) bold = true;
    else if (std::strcmp(argv[i], "--italic") == 0) italic = true;
    else if (std::strcmp(argv[i], "--text") == 0 && i + 1 < argc) text = argv[++i];
    else return Usage();
  }
  TFontManager& fm = FontManager();
  fm.Reset();
  TLogicalFont& font = fm.SelectFont(family, bold, italic);
  const TPhysicalFont& face = *font.PhysFont;
  // The style printed here is the one asked for, while the face line prints the style of the
  // physical font found; the two can differ when the style is imitated.
  std::printf("request   %s, %s\n", family.c_str(), kStyleNames[font.Style]);
  std::printf("family    %s\n", face.Family.c_str());
  std::printf("face      %s (%s%s)\n", face.UniqueName.c_str(), kStyleNames[face.Style],
              font.IsPrimary() ? "" : ", style imitated");
  std::printf("file      %s", face.LogFont.FileName.c_str());
  if (face.LogFont.FaceIndex != 0) std::printf(" #%d", face.LogFont.FaceIndex);
  std::printf("\n");
  // The measuring call takes no font argument, so it relies on the SelectFont call above.
  if (!text.empty())
    std::printf("width     %d thousandths of an em\n", fm.StringWidthW(Utf8ToWide(text)));
  return 0;
}

// Writes the embedded program of the first subset holding TEXT (and the space).
int Subset(int argc, char** argv) {
  if (argc != 5) return Usage();
  TFontManager& fm = FontManager();
  fm.Reset();
  TLogicalFont& font = fm.SelectFont(WideToAnsi(Utf8ToWide(argv[2])), false, false);
  // The width is dropped on purpose: this call is the only place TEXT reaches the font manager, so
  // it must come before PrepareForEmbedding.
  fm.StringWidthW(Utf8ToWide(argv[3]));
  const int32_t count = fm.PrepareForEmbedding();
  for (int32_t i = 0; i < count; ++i) {
    // Compares by identity with the selected font; the first match is written and ends the loop,
    // so later subsets are ignored.
    if (fm.PreparedFont(i) != font.OrigFont) continue;
    std::string name, body;
    std::vector<std::string> post;
    THashInt widths;
    fm.GetSubset(*font.OrigFont, name, body, post, widths);
    if (body.empty()) {
      std::fprintf(stderr, "fonts: %s has no TrueType outlines to embed\n", name.c_str());
      return 1;
    }
    TMemoryStream(body).SaveToFile(argv[4]);
    std::printf("%s: %d characters, %zu bytes\n", name.c_str(), font.OrigFont->SubsetCount, body.size());
    for (size_t k = 0; k < post.size(); ++k) {
      // Entry k of post belongs to the character at SubsetFirst + k: with SubsetFirst 10 and k 2,
      // CodeAt(12) gives the code, which is also the key into widths.
      const int32_t code = font.OrigFont->CodeAt(font.OrigFont->SubsetFirst + static_cast<int32_t>(k)).Code;
      std::printf("  %3d %-16s %d\n", code, post[k].c_str(), widths.Get(code));
    }
    return 0;
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc >= 2 && std::strcmp(argv[1], "--list") == 0) {
      List();
      return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--resolve") == 0) return Resolve(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "--subset") == 0) return Subset(argc, argv);
    return Usage();
  } catch (const EFolium& e) {
    std::fprintf(stderr, "fonts: %s\n", e.what());
    return 1;
  }
}
