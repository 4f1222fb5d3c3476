// pdf_skeleton: writes a PDF of empty A4 pages with information texts and,
// optionally, password protection.
//
//   pdf_skeleton OUT.pdf [--pages N] [--title T] [--author A]
//                [--security 40|128|256 --user PW --owner PW --permissions print,copy,modify]

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include <folium/folium.h>

using namespace folium;

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: pdf_skeleton OUT.pdf [--pages N] [--title T] [--author A]\n"
               "                    [--security 40|128|256 --user PW --owner PW --permissions print,copy,modify]\n");
  return 2;
}


}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argv[1][0] == '-') return Usage();
  const std::string out = argv[1];
  int pages = 1;
  int keyBits = 0;
  // Command-line text is UTF-8.
  std::u16string title, author, user, owner;
  int32_t permissions = kPermissionsNone;

  for (int i = 2; i < argc; ++i) {
    const std::string opt = argv[i];
    if (i + 1 >= argc) return Usage();
    const std::string value = argv[++i];
    if (opt == "--pages") {
      pages = std::atoi(value.c_str());
      if (pages < 1) return Usage();
    } else if (opt == "--title") {
      title = Utf8ToWide(value);
    } else if (opt == "--author") {
      author = Utf8ToWide(value);
    } else if (opt == "--security") {
      keyBits = std::atoi(value.c_str());
      if (keyBits != 40 && keyBits != 128 && keyBits != 256) return Usage();
    } else if (opt == "--user") {
      user = Utf8ToWide(value);
    } else if (opt == "--owner") {
      owner = Utf8ToWide(value);
    } else if (opt == "--permissions") {
      std::stringstream list(value);
      std::string p;
      while (std::getline(list, p, ',')) {
        if (p == "print") permissions |= kPermissionPrint;
        else if (p == "copy") permissions |= kPermissionExtraction;
        else if (p == "modify") permissions |= kPermissionModify;
        else if (!p.empty()) return Usage();
      }
    } else {
      return Usage();
    }
  }

  try {
    // A4 in points: millimetres x 720 div 254.
    const int32_t width = 210 * 720 / 254;
    const int32_t height = 297 * 720 / 254;
    // The file is made only once the document is complete, so a password the
    // chosen security cannot take leaves nothing behind.
    TMemoryStream pdf;
    TPdfContext context(&pdf, width, height, keyBits, permissions, std::u16string_view(owner),
                        std::u16string_view(user));
    context.SetDocInfo(u"Folium Suite 2.0.0.0", u"pdf_skeleton", title, author, u"", u"");
    for (int i = 0; i < pages; ++i) context.AddPage();
    context.Generate(true);
    TFileStream file(out, TFileMode::fmCreate);
    file.WriteBuffer(pdf.Data().data(), static_cast<int64_t>(pdf.Data().size()));
    file.Flush();
  } catch (const EFolium& e) {
    std::fprintf(stderr, "pdf_skeleton: %s\n", e.what());
    return 1;
  }
  return 0;
}
