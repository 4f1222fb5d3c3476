// folium: PDF documents from JSON descriptions.
//
//   folium render DOC.json -o OUT.pdf
//   folium render - -o OUT.pdf       (the description from standard input)
//   folium --help | render --help | --version

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <optional>
#include <string>

#include <folium/component/folium.h>
#include <folium/core/codepage.h>
#include <folium/core/exception.h>
#include <folium/pdf/options.h>
#include <folium/platform/stream.h>
#include <folium/platform/temporary_files.h>

#include "json_document.h"

#ifndef FOLIUM_VERSION
// Fallback for a build that does not define the version; --version then prints "folium unknown"
// followed by the producer string.
#define FOLIUM_VERSION "unknown"
#endif

namespace {

// Exit statuses: 1 when the PDF cannot be written, 2 for a wrong command line
// or a description that is not a valid document.
constexpr int kFailed = 1;
// Also the status when the description is missing, unreadable or over the size limit. Running out
// of memory while reading it gives kFailed instead, since that says nothing about the description.
constexpr int kInvalid = 2;

// FOLIUM_DOCS_DIR has to be a string literal, because it is joined to its neighbours at compile
// time. Unlike FOLIUM_VERSION it gets no default here, so the build must supply it.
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

// The limit of 256 MiB is spelled out in this text and not derived from kDefaultMaxInput, so the
// two have to be changed together. The same goes for the option names and exit statuses, which
// Render decides.
const char kRenderHelp[] =
    "usage: folium render DOC.json -o OUT.pdf [--max-input SIZE] [--strict]\n"
    "\n"
    "Reads the description from DOC.json, or from standard input when DOC.json is \"-\",\n"
    "and writes the PDF to OUT.pdf (\"-\" for standard output). The file is only\n"
    "written when the whole description is valid; an error names the JSON pointer\n"
    "of the value at fault and what was expected there, and exits with status 2.\n"
    "A description larger than 256 MiB is refused; --max-input sets another limit\n"
    "(bytes, or with K, M or G). OUT.pdf is written under a temporary name and\n"
    "renamed when complete; a pipe or a device (/dev/stdout) is written directly.\n"
    "With SOURCE_DATE_EPOCH set (seconds since 1970-01-01 UTC), the dates are that\n"
    "moment and the file identifier comes from the content: the same description\n"
    "gives the same bytes.\n"
    "Relative picture paths are taken from DOC.json's folder (the current folder\n"
    "for standard input).\n"
    "What the document could not show as described (characters no installed font\n"
    "has, damaged font files passed over, font families not installed) is printed\n"
    "on standard error as warnings; with --strict they are errors: exit status 2\n"
    "and no file written.\n"
    "\n"
    "The description is one object; every key is optional:\n"
    "  info      {title, author, subject, keywords, creator}\n"
    "  page      {size: \"A4\"|\"Letter\"|\"Legal\" or width, height (mm),\n"
    "             orientation: \"portrait\"|\"landscape\", margins (mm): [left, top, right, bottom]}\n"
    "  fonts     \"embed\" (subsets in the file) or \"reference\"\n"
    "  security  {bits: 40|128|256, user, owner, permissions: [\"print\", \"copy\", \"modify\"]}\n"
    "  styles    {NAME: {family, size, bold, italic, underline, strike, color: \"#rrggbb\"}};\n"
    "            the style \"default\" applies where no style is named\n"
    "  header, footer   arrays of blocks repeated on every page\n"
    "  sections  array of sections, each an array of blocks; each starts a page\n"
    "  outline   bookmarks [{title, anchor, children: [...]}]\n"
    "  watermark {text, family, size, bold, color, angle, opacity, position:\n"
    "             \"behind\"|\"over\"} or {image, width, height, angle, opacity, position}\n"
    "\n"
    "Blocks:\n"
    "  {\"paragraph\": \"text\" or [runs], style, align, indent, line_height, padding,\n"
    "   anchor, background, link}; a run is a text or {text, style, link, family, size,\n"
    "   bold, italic, underline, strike, color} or {image, width, height}; align is \"left\",\n"
    "   \"center\", \"right\", \"justify\" or \"terminal\"\n"
    "  {\"table\": {widths, border, border_color, padding, header_rows, footer_rows,\n"
    "   style, align, rows: [{background, cells: [CELL, ...]}]}}; a cell is an array\n"
    "   of blocks, a text, or {content, background, padding, border, valign, style,\n"
    "   align}; a cell's border is a width, \"none\" or {left, top, right, bottom}\n"
    "  {\"image\": \"file\", width, height, raster, align, link, anchor}\n"
    "  {\"barcode\": {type: \"qr\"|\"code128\"|\"ean13\", value, size, height}, align,\n"
    "   link, anchor}; size is the width with the quiet zone\n"
    "Sizes are points unless marked mm. A link is an anchor name or an address\n"
    "(https://..., mailto:...). @PAGE@ and @PAGES@ show the page number and the\n"
    "page count, also inside punctuation (\"(@PAGE@)\"); @PAGE@ in a run that\n"
    "links to an anchor shows that anchor's page.\n"
    "\n"
    "Example:\n"
    "  {\"styles\": {\"h1\": {\"size\": 16, \"bold\": true}},\n"
    "   \"footer\": [{\"paragraph\": \"Page @PAGE@ of @PAGES@\", \"align\": \"center\"}],\n"
    "   \"sections\": [[{\"paragraph\": \"Hello\", \"style\": \"h1\", \"anchor\": \"hello\"}]],\n"
    "   \"outline\": [{\"title\": \"Hello\", \"anchor\": \"hello\"}]}\n"
    "\n"
    "The full format: " FOLIUM_DOCS_DIR "/json-format.md and folium-document.schema.json\n"
    "beside it, with an example of every feature in json-examples/.\n";

// Descriptions larger than this are refused unless --max-input allows them:
// a description that size is far beyond any document's, and reading on
// without a bound (standard input from /dev/zero) would only end when memory does.
constexpr uint64_t kDefaultMaxInput = 256ull << 20;

// Picks the largest unit that divides the value exactly, so the limit in a message is never
// rounded. 256 << 20 is no multiple of 1 GiB and shows as "256 MiB"; 1.5 GiB shows as "1536 MiB"
// and 1000 as "1000 bytes".
std::string SizeText(uint64_t bytes) {
  if (bytes % (1ull << 30) == 0) return std::to_string(bytes >> 30) + " GiB";
  if (bytes % (1ull << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  if (bytes % (1ull << 10) == 0) return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + " bytes";
}

// "1000", "64K", "512M", "2G" (powers of 1024; KiB, MiB and GiB too).
std::optional<uint64_t> ParseSize(const std::string& text) {
  // Counts the leading digits, which also marks where the unit starts. A sign or a space in front
  // leaves the count at 0 and the text is refused; "1.5G" is refused further down, because ".5G"
  // is no unit.
  size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  // Fifteen digits, leading zeros included, always fit in 64 bits, so std::stoull below cannot
  // throw.
  if (digits == 0 || digits > 15) return std::nullopt;
  const uint64_t value = std::stoull(text.substr(0, digits));
  const std::string unit = text.substr(digits);
  int shift = 0;
  if (unit.empty()) shift = 0;
  else if (unit == "K" || unit == "k" || unit == "KiB") shift = 10;
  else if (unit == "M" || unit == "MiB") shift = 20;
  else if (unit == "G" || unit == "GiB") shift = 30;
  else return std::nullopt;
  // The range is checked before shifting, as the shift would silently drop high bits. With G the
  // largest value accepted is 17179869183; one more would be 2^64 and wrap to 0. "64K" passes and
  // gives 64 << 10 = 65536. Zero is refused, so a limit always admits at least one byte.
  if (value == 0 || value > (UINT64_MAX >> shift)) return std::nullopt;
  return value << shift;
}

// TooLarge and Failed are kept apart only for the message; Render ends with kInvalid for both.
enum class TReadResult { Ok, TooLarge, Failed };

// Reads all of in, stopping once more than limit bytes have come.
TReadResult ReadAll(FILE* in, std::string& text, uint64_t limit) {
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
    // Tested before appending, so text never grows past the limit, and input of exactly limit
    // bytes is accepted. This is the check that holds for pipes and devices, whose size is not
    // known beforehand, and for a file that grows while it is read.
    if (text.size() + n > limit) return TReadResult::TooLarge;
    text.append(buffer, n);
  }
  // fread returns 0 at the end of the input and on an error alike; only ferror tells them apart.
  // Without it, a read that broke off would pass for a complete description.
  return std::ferror(in) ? TReadResult::Failed : TReadResult::Ok;
}

// Returns the exit status so that callers can report and leave in one statement. The text is used
// only during the call, so the c_str() of a temporary string may be passed.
int Usage(const char* problem) {
  std::fprintf(stderr, "folium: %s\n%s", problem, "usage: folium render DOC.json -o OUT.pdf (folium --help for more)\n");
  return kInvalid;
}

// What the generation went on without, one line each.
void PrintWarnings(const std::string& shownInput, const folium::TFolium& document) {
  // Warnings go to standard error because the PDF itself may be going to standard output.
  for (const std::string& warning : document.GetWarnings())
    std::fprintf(stderr, "folium: %s: warning: %s\n", shownInput.c_str(), warning.c_str());
}

// Works in stages, each returning on failure: arguments, date setting, reading, building the
// document, generating the PDF. Output is not touched until the description has been built without
// an error. Failures up to that point mostly give kInvalid and name the input; later ones mostly
// give kFailed and name the output.
int Render(int argc, char** argv) {
  std::string input, output;
  bool haveInput = false;
  uint64_t maxInput = kDefaultMaxInput;
  bool strict = false;
  // Starts at 2 because argv[1] is the command that main has already matched.
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes effect as soon as it is reached, so neither an input nor an output is needed with it.
    // A wrong argument before it is still reported first.
    if (arg == "--help" || arg == "-h") {
      std::fputs(kRenderHelp, stdout);
      return 0;
    }
    if (arg == "-o" || arg == "--output") {
      if (i + 1 >= argc) return Usage("-o needs a file name");
      // The next argument is taken whatever it looks like, which is what lets "-o -" mean standard
      // output. When the option is repeated, the last one counts.
      output = argv[++i];
    } else if (arg.rfind("--output=", 0) == 0) {
      // 9 is the length of "--output=". An empty name after it is caught by the check following
      // the loop.
      output = arg.substr(9);
    } else if (arg == "--max-input" || arg.rfind("--max-input=", 0) == 0) {
      std::string value;
      if (arg == "--max-input") {
        if (i + 1 >= argc) return Usage("--max-input needs a size such as 512M");
        value = argv[++i];
      } else {
        // 12 is the length of "--max-input=".
        value = arg.substr(12);
      }
      const auto size = ParseSize(value);
      if (!size) return Usage(("--max-input " + value + ": expected a size such as 1000000, 64K, 512M or 2G").c_str());
      maxInput = *size;
    } else if (arg == "--strict") {
      strict = true;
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
  // A malformed SOURCE_DATE_EPOCH is refused before any work, as a wrong
  // argument would be.
  try {
    // Called only for the exception it may throw; the result is dropped.
    folium::SourceDateEpoch();
  } catch (const folium::EFolium& e) {
    std::fprintf(stderr, "folium: %s\n", e.what());
    return kInvalid;
  }

  const std::string shownInput = input == "-" ? "<stdin>" : input;
  // Shared by the three places that can find the input too large: standard input, the size from
  // stat, and the actual reading of a file.
  const auto tooLarge = [&] {
    std::fprintf(stderr, "folium: %s: the description is larger than %s (the limit; --max-input sets another)\n",
                 shownInput.c_str(), SizeText(maxInput).c_str());
    return kInvalid;
  };
  // text, options and blocks are declared outside the try blocks because the build callback refers
  // to them and runs during generation. They must stay alive and unchanged until that has
  // finished.
  std::string text;
  folium::json::TReadOptions options;
  if (input == "-") {
    const TReadResult read = ReadAll(stdin, text, maxInput);
    if (read == TReadResult::TooLarge) return tooLarge();
    if (read == TReadResult::Failed) {
      std::fprintf(stderr, "folium: standard input cannot be read\n");
      return kInvalid;
    }
  } else {
    struct stat st {};
    if (::stat(input.c_str(), &st) != 0) {
      std::fprintf(stderr, "folium: %s: %s\n", input.c_str(), errno == ENOENT ? "no such file" : std::strerror(errno));
      return kInvalid;
    }
    // On Linux a folder can be opened for reading and fails only at the first read, so it is
    // caught here, where the message can say what is wrong.
    if (S_ISDIR(st.st_mode)) {
      std::fprintf(stderr, "folium: %s: is a folder, not a description\n", input.c_str());
      return kInvalid;
    }
    // Refuses an oversized file without reading it. st_size is meaningful only for a regular file;
    // for the rest the limit is left to ReadAll.
    if (S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) > maxInput) return tooLarge();
    // A regular file, or a pipe or device read like standard input.
    FILE* in = std::fopen(input.c_str(), "rb");
    if (!in) {
      std::fprintf(stderr, "folium: %s: cannot be read: %s\n", input.c_str(), std::strerror(errno));
      return kInvalid;
    }
    const TReadResult read = ReadAll(in, text, maxInput);
    // Closed before the result is looked at, so that no return below leaves the file open.
    std::fclose(in);
    if (read == TReadResult::TooLarge) return tooLarge();
    if (read == TReadResult::Failed) {
      std::fprintf(stderr, "folium: %s: cannot be read\n", input.c_str());
      return kInvalid;
    }
    // "docs/a.json" gives "docs". A bare "a.json" has an empty parent, which the next line turns
    // into the current folder.
    options.BaseDir = std::filesystem::path(input).parent_path().string();
    if (options.BaseDir.empty()) options.BaseDir = ".";
    // Writing the PDF over the description would lose it.
    struct stat out {};
    // Compares device and inode instead of names, so "./a.json", a symbolic link or a hard link to
    // the description is recognised too. An output that does not exist yet makes stat fail and
    // passes.
    if (output != "-" && S_ISREG(st.st_mode) && ::stat(output.c_str(), &out) == 0 && out.st_dev == st.st_dev &&
        out.st_ino == st.st_ino) {
      std::fprintf(stderr, "folium: %s: is the description itself; give another output file\n", output.c_str());
      return kInvalid;
    }
  }

  folium::TFolium document;
  document.SetStrict(strict);
  // A document whose tables read rows from files is made again as it is
  // generated, page by page, so that its rows are never in memory at once.
  folium::TFolium::TBuild build;
  std::vector<std::string> blocks;  // the blocks' JSON pointers, for layout errors
  options.BlockPointers = &blocks;
  try {
    // A true result asks for the callback that fills a document again from the same text and
    // options. Otherwise build stays as default-constructed and is handed on like that.
    if (folium::json::BuildDocument(text, document, options))
      build = [&](folium::TFolium& again) { folium::json::BuildDocument(text, again, options); };
  } catch (const folium::EFolium& e) {
    std::fprintf(stderr, "folium: %s: %s\n", shownInput.c_str(), e.what());
    return kInvalid;
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "folium: %s: not enough memory to read the description\n", shownInput.c_str());
    return kFailed;
  }

  try {
    if (output == "-") {
      folium::TMemoryStream pdf;
      // The whole PDF is made in memory first, so a generation that fails leaves nothing on
      // standard output.
      document.GenerateToStream(pdf, build);
      // stdout is buffered, so a full disk or a closed pipe may show only at the flush. Without
      // that test the program could exit with 0 after losing the end of the PDF.
      if (std::fwrite(pdf.Data().data(), 1, pdf.Data().size(), stdout) != pdf.Data().size() || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "folium: cannot write to standard output\n");
        return kFailed;
      }
    } else {
      // Written beside the target and renamed over it once complete (a pipe or
      // a device is written in place); a signal removes the unfinished file.
      folium::RemoveTemporaryFilesOnSignals();
      document.SetFileName(folium::Utf8ToWide(output));
      document.GenerateToFile(build);
    }
  } catch (const folium::EFolium& e) {
    // Printed before the error, since under --strict the warnings are what explains it.
    PrintWarnings(shownInput, document);
    // All three conditions are needed for status 2: an unavailable font without --strict, or
    // without a warning, falls through to the general failure with status 1.
    if (strict && !document.GetWarnings().empty() && e.Code() == folium::TErrorCode::kFontUnavailable) {
      std::fprintf(stderr, "folium: %s: %s (--strict)\n", shownInput.c_str(), e.what());
      return kInvalid;
    }
    // Content that cannot be laid out is the description's: named by its block.
    if (e.Code() == folium::TErrorCode::kDoesNotFit) {
      // blocks was filled through options.BlockPointers while building; it lets the message point
      // to the place in the JSON.
      std::fprintf(stderr, "folium: %s: %s\n", shownInput.c_str(), folium::json::LayoutErrorMessage(e, blocks).c_str());
      return kInvalid;
    }
    std::fprintf(stderr, "folium: %s: %s\n", output.c_str(), e.what());
    return kFailed;
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "folium: %s: not enough memory to write the document\n", output.c_str());
    return kFailed;
  }
  // Reached only after the PDF has been written; warnings alone do not change the exit status.
  PrintWarnings(shownInput, document);
  return 0;
}

}  // namespace

// Only picks the command. Render gets the full argument list and does its own parsing, so --help
// and --version are recognised here only as the first argument.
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
