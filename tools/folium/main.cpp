// folium: PDF documents from JSON descriptions.
//
//   folium render DOC.json -o OUT.pdf
//   folium render - -o OUT.pdf       (the description from standard input)
//   folium --help | render --help | --version

#include <cstdio>
#include <filesystem>
#include <string>

#include <folium/component/folium.h>
#include <folium/core/codepage.h>
#include <folium/core/exception.h>
#include <folium/platform/stream.h>

#include "json_document.h"

#ifndef FOLIUM_VERSION
#define FOLIUM_VERSION "unknown"
#endif

namespace {

// Exit statuses: 1 when the PDF cannot be written, 2 for a wrong command line
// or a description that is not a valid document.
constexpr int kFailed = 1;
constexpr int kInvalid = 2;

const char kHelp[] =
    "usage: folium render DOC.json -o OUT.pdf\n"
    "       folium --help | --version\n"
    "\n"
    "Turns a JSON description of a document into a PDF file.\n"
    "\n"
    "commands:\n"
    "  render     read DOC.json (\"-\" for standard input) and write OUT.pdf\n"
    "\n"
    "options:\n"
    "  --help     show this text (\"folium render --help\" shows the format in brief)\n"
    "  --version  show the version of the Folium library\n"
    "\n"
    "The format: " FOLIUM_DOCS_DIR "/json-format.md.\n";

const char kRenderHelp[] =
    "usage: folium render DOC.json -o OUT.pdf\n"
    "\n"
    "Reads the description from DOC.json, or from standard input when DOC.json is \"-\",\n"
    "and writes the PDF to OUT.pdf (\"-\" for standard output). The file is only\n"
    "written when the whole description is valid; an error names the JSON pointer\n"
    "of the value at fault and what was expected there, and exits with status 2.\n"
    "Relative picture paths are taken from DOC.json's folder (the current folder\n"
    "for standard input).\n"
    "\n"
    "The description is one object; every key is optional:\n"
    "  info      {title, author, subject, keywords, creator}\n"
    "  page      {size: \"A4\"|\"Letter\"|\"Legal\" or width, height (mm),\n"
    "             orientation: \"portrait\"|\"landscape\", margins (mm): [left, top, right, bottom]}\n"
    "  fonts     \"embed\" (subsets in the file) or \"reference\"\n"
    "  security  {bits: 40|128, user, owner, permissions: [\"print\", \"copy\", \"modify\"]}\n"
    "  styles    {NAME: {family, size, bold, italic, underline, color: \"#rrggbb\"}};\n"
    "            the style \"default\" applies where no style is named\n"
    "  header, footer   arrays of blocks repeated on every page\n"
    "  sections  array of sections, each an array of blocks; each starts a page\n"
    "  outline   bookmarks [{title, anchor, children: [...]}]\n"
    "\n"
    "Blocks:\n"
    "  {\"paragraph\": \"text\" or [runs], style, align, indent, padding, anchor,\n"
    "   background, link}; a run is a text or {text, style, link, family, size, bold,\n"
    "   italic, underline, color} or {image, width, height}; align is \"left\",\n"
    "   \"center\", \"right\", \"justify\" or \"terminal\"\n"
    "  {\"table\": {widths, border, padding, header_rows, footer_rows, style, align,\n"
    "   rows: [{background, cells: [CELL, ...]}]}}; a cell is an array of blocks,\n"
    "   a text, or {content, background, padding, valign, style, align}\n"
    "  {\"image\": \"file\", width, height, raster, align, link, anchor}\n"
    "Sizes are points unless marked mm. A link is an anchor name or an address\n"
    "(https://..., mailto:...). The words @PAGE@ and @PAGES@ show the page number\n"
    "and the page count; @PAGE@ in a run that links to an anchor shows that\n"
    "anchor's page.\n"
    "\n"
    "Example:\n"
    "  {\"styles\": {\"h1\": {\"size\": 16, \"bold\": true}},\n"
    "   \"footer\": [{\"paragraph\": \"Page @PAGE@ of @PAGES@\", \"align\": \"center\"}],\n"
    "   \"sections\": [[{\"paragraph\": \"Hello\", \"style\": \"h1\", \"anchor\": \"hello\"}]],\n"
    "   \"outline\": [{\"title\": \"Hello\", \"anchor\": \"hello\"}]}\n"
    "\n"
    "The full format: " FOLIUM_DOCS_DIR "/json-format.md and folium-document.schema.json\n"
    "beside it, with an example of every feature in json-examples/.\n";

bool ReadAll(FILE* in, std::string& text) {
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) text.append(buffer, n);
  return !std::ferror(in);
}

int Usage(const char* problem) {
  std::fprintf(stderr, "folium: %s\n%s", problem, "usage: folium render DOC.json -o OUT.pdf (folium --help for more)\n");
  return kInvalid;
}

int Render(int argc, char** argv) {
  std::string input, output;
  bool haveInput = false;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kRenderHelp, stdout);
      return 0;
    }
    if (arg == "-o" || arg == "--output") {
      if (i + 1 >= argc) return Usage("-o needs a file name");
      output = argv[++i];
    } else if (arg.rfind("--output=", 0) == 0) {
      output = arg.substr(9);
    } else if (arg.size() > 1 && arg[0] == '-') {
      return Usage(("unknown option " + arg).c_str());
    } else if (haveInput) {
      return Usage("give one description");
    } else {
      input = arg;
      haveInput = true;
    }
  }
  if (!haveInput) return Usage("no description given");
  if (output.empty()) return Usage("no output file given (-o OUT.pdf)");

  std::string text;
  folium::json::TReadOptions options;
  if (input == "-") {
    if (!ReadAll(stdin, text)) {
      std::fprintf(stderr, "folium: standard input cannot be read\n");
      return kInvalid;
    }
  } else {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(input, ec)) {
      std::fprintf(stderr, "folium: %s: no such file\n", input.c_str());
      return kInvalid;
    }
    FILE* in = std::fopen(input.c_str(), "rb");
    const bool read = in && ReadAll(in, text);
    if (in) std::fclose(in);
    if (!read) {
      std::fprintf(stderr, "folium: %s: cannot be read\n", input.c_str());
      return kInvalid;
    }
    options.BaseDir = std::filesystem::path(input).parent_path().string();
    if (options.BaseDir.empty()) options.BaseDir = ".";
  }

  folium::TFolium document;
  try {
    folium::json::BuildDocument(text, document, options);
  } catch (const folium::json::EJsonError& e) {
    std::fprintf(stderr, "folium: %s: %s\n", input == "-" ? "<stdin>" : input.c_str(), e.what());
    return kInvalid;
  } catch (const folium::EFolium& e) {
    std::fprintf(stderr, "folium: %s: %s\n", input == "-" ? "<stdin>" : input.c_str(), e.what());
    return kInvalid;
  }

  try {
    if (output == "-") {
      folium::TMemoryStream pdf;
      document.GenerateToStream(pdf);
      if (std::fwrite(pdf.Data().data(), 1, pdf.Data().size(), stdout) != pdf.Data().size() || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "folium: cannot write to standard output\n");
        return kFailed;
      }
    } else {
      // Written beside the target and renamed over it once complete.
      document.SetFileName(folium::Utf8ToWide(output));
      document.GenerateToFile();
    }
  } catch (const folium::EFolium& e) {
    std::fprintf(stderr, "folium: %s: %s\n", output.c_str(), e.what());
    return kFailed;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage("no command given");
  const std::string command = argv[1];
  if (command == "--help" || command == "-h" || command == "help") {
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (command == "--version") {
    std::printf("folium %s (%s)\n", FOLIUM_VERSION, folium::kFoliumProducer);
    return 0;
  }
  if (command == "render") return Render(argc, argv);
  return Usage(("unknown command " + command).c_str());
}
