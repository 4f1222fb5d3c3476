// textfile: typesets a plain UTF-8 text file as a PDF document.
//
//   textfile IN.txt OUT.pdf [--font FAMILY] [--size N] [--fonts embed|reference]
//            [--standard a-2b|a-2u|a-3b|a-3u]
//
// A blank line separates paragraphs; a single line break inside a paragraph
// stays a line break. Every page has the footer "Page N of M".

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <folium/folium.h>

using namespace folium;

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: textfile IN.txt OUT.pdf [--font FAMILY] [--size N] [--fonts embed|reference]\n"
               "                [--standard a-2b|a-2u|a-3b|a-3u]\n"
               "                [--lang TAG]   (a BCP 47 tag such as en-US: hyphenates by its patterns)\n");
  return 2;
}

// A comma-separated list of standards ("a-2b", "pdf/a-3u") into options;
// false after telling what is wrong with it.
// The paragraphs of a text: runs of lines between blank lines (lines holding
// only spaces and tabs count as blank), each with its inner line breaks.
std::vector<std::u16string> Paragraphs(std::u16string_view text) {
  std::vector<std::u16string> paragraphs;
  std::u16string current;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find(u'\n', pos);
    if (end == std::u16string_view::npos) end = text.size();
    std::u16string line(text.substr(pos, end - pos));
    if (!line.empty() && line.back() == u'\r') line.pop_back();
    if (line.find_first_not_of(u" \t") == std::u16string::npos) {
      if (!current.empty()) paragraphs.push_back(std::move(current));
      current.clear();
    } else {
      if (!current.empty()) current += u'\n';
      current += line;
    }
    pos = end + 1;
  }
  if (!current.empty()) paragraphs.push_back(std::move(current));
  return paragraphs;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argv[1][0] == '-' || argv[2][0] == '-') return Usage();
  const std::string in = argv[1], out = argv[2];
  std::u16string family = u"Arial";
  int size = 11;
  bool embed = true;
  std::string language;
  TPdfOptions options;
  for (int i = 3; i < argc; ++i) {
    const std::string opt = argv[i];
    if (i + 1 >= argc) return Usage();
    const std::string value = argv[++i];
    if (opt == "--font") {
      family = Utf8ToWide(value);
    } else if (opt == "--size") {
      size = std::atoi(value.c_str());
      if (size < 1 || size > 200) return Usage();
    } else if (opt == "--fonts") {
      if (value != "embed" && value != "reference") return Usage();
      embed = value == "embed";
    } else if (opt == "--lang") {
      language = value;
    } else if (opt == "--standard") {
      try {
        const std::vector<TPdfStandard> more = ParsePdfStandards(value);
        options.Standards.insert(options.Standards.end(), more.begin(), more.end());
      } catch (const EFolium& e) {
        std::fprintf(stderr, "textfile: --standard: %s\n", e.what());
        return 2;
      }
    } else {
      return Usage();
    }
  }

  std::ifstream file(in, std::ios::binary);
  if (!file) {
    std::fprintf(stderr, "textfile: cannot open %s\n", in.c_str());
    return 1;
  }
  std::stringstream bytes;
  bytes << file.rdbuf();
  std::string utf8 = bytes.str();
  if (utf8.rfind("\xEF\xBB\xBF", 0) == 0) utf8.erase(0, 3);  // a byte-order mark is no text

  try {
    TFont body;
    body.SetName(family);
    body.SetSize(size);
    TFont footer = body;
    footer.SetSize(size > 3 ? size - 2 : size);

    TFolium folium;
    folium.SetEmbeddedFonts(embed);
    folium.SetLanguage(language);  // before the text: words are hyphenated as they are added
    folium.SetPdfTitle(Utf8ToWide(in));
    folium.SetPdfCreator(u"textfile");
    folium.GetPageInfo().SetMarginLeft(20);
    folium.GetPageInfo().SetMarginRight(20);
    folium.GetPageInfo().SetMarginTop(15);
    folium.GetPageInfo().SetMarginBottom(15);
    TFoliumDocument& doc = folium.GetDocument();
    doc.GetFooter()->AddText(u"Page @PAGE@ of @PAGES@", footer, rtaCenter);
    TRenderCell* section = doc.GetSection(0);
    for (const std::u16string& text : Paragraphs(Utf8ToWide(utf8))) {
      TRenderCell* paragraph = section->AddParagraph();
      paragraph->Padding = TRect{-1, 0, -1, size * 2 / 3};  // a gap after each paragraph
      paragraph->AddText(text, body);
    }
    folium.SetPdfOptions(options);
    folium.SetFileName(Utf8ToWide(out));
    folium.GenerateToFile();
    // Characters no installed font can show are drawn as boxes: say which.
    for (const std::string& warning : folium.GetWarnings()) std::fprintf(stderr, "textfile: %s\n", warning.c_str());
  } catch (const EFolium& e) {
    std::fprintf(stderr, "textfile: %s\n", e.what());
    return 1;
  }
  return 0;
}
