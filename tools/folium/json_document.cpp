/*
 * Turns a JSON description into calls on the library's document model, and names the place of a
 * mistake by its JSON pointer. BuildDocument parses the text while TParsePosition follows the
 * parser, then a TBuilder walks the tree from the top. Values travel as a Node, a reference into
 * the tree with its pointer, and Object refuses unknown keys. The builder gathers styles,
 * pictures, anchors and links on its way, so styles must be read before blocks and links checked
 * last. Rows from a CSV file are read later, during layout; LayoutErrorMessage places errors of
 * that stage.
 */
#include "json_document.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include <folium/component/folium.h>
#include <folium/component/password.h>
#include <folium/core/codepage.h>
#include <folium/layout/cell.h>
#include <folium/pdf/standards.h>
#include <folium/layout/barcode.h>
#include <folium/layout/image.h>
#include <folium/layout/list.h>
#include <folium/layout/row.h>
#include <folium/layout/sequence.h>
#include <folium/layout/table.h>
#include <folium/platform/color.h>
#include <folium/platform/font.h>
#include <folium/platform/graphic.h>
#include <folium/platform/picture.h>

#include "csv_reader.h"

namespace folium::json {

// The empty pointer means the whole document and reads "(root)" in the message, while FPointer
// keeps it empty for callers. "/page/size" with the problem "x" gives "/page/size: x".
EJsonError::EJsonError(const std::string& pointer, const std::string& problem, TErrorCode code)
    : EFolium(code, (pointer.empty() ? std::string("(root)") : pointer) + ": " + problem),
      FPointer(pointer),
      FProblem(problem) {}

EJsonError::~EJsonError() = default;

namespace {

using Json = nlohmann::json;

// The largest length in points anything may have: 200 inches, the largest
// page PDF viewers are bound to show.
constexpr int32_t kMaxPoints = 14400;
// The same 200 inches as kMaxPoints in the other unit: 200 * 25.4 = 5080 mm, and 200 * 72 = 14400
// points.
constexpr int32_t kMaxMillimetres = 5080;
constexpr int32_t kMaxPadding = 1000;
constexpr int32_t kMaxBorder = 100;
constexpr int32_t kMaxFontSize = 1000;
constexpr size_t kMaxColumns = 100;
constexpr int32_t kMaxRowSpan = 10000;  // rows one cell may join
// Lists and tables share this limit through FDepth, since either may hold the other. It also
// bounds the recursion of the builder.
constexpr int kMaxTableDepth = 16;
constexpr int kMaxOutlineDepth = 32;
constexpr int32_t kMaxLonelyLines = 100;
// Compared with the file's size before a buffer is made for it. Attached files read from disk pass
// through the same method and so have the same limit.
constexpr std::uintmax_t kMaxPictureBytes = 64u << 20;

// Escapes a key for a JSON pointer, where "/" parts the steps and "~" starts an escape. Each
// character is looked at once, so the "~" of an escape just written is not escaped again: "a/b~c"
// becomes "a~1b~0c".
std::string EscapeKey(const std::string& key) {
  std::string out;
  for (char c : key) {
    if (c == '~') out += "~0";
    else if (c == '/') out += "~1";
    else out += c;
  }
  return out;
}

// Keeps messages short whatever the input holds: a text of 41 bytes shows its first 40 and three
// dots, one of 40 bytes is shown whole.
std::string Quote(const std::string& text) {
  constexpr size_t kShown = 40;
  return "\"" + (text.size() > kShown ? text.substr(0, kShown) + "..." : text) + "\"";
}

// What a value is, for "expected ..., found ..." messages.
std::string Describe(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return v.get<bool>() ? "true" : "false";
    case Json::value_t::string: return "the string " + Quote(v.get<std::string>());
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return "the number " + v.dump();
    case Json::value_t::object: return "an object";
    case Json::value_t::array: return "an array";
    // Binary and discarded values are kinds the JSON library knows but a parsed JSON text does not
    // yield here, as the parser callback keeps each value.
    default: return "a value of another kind";
  }
}

std::string Join(const std::vector<std::string>& words) {
  std::string out;
  for (size_t i = 0; i < words.size(); ++i) out += (i ? ", " : "") + words[i];
  return out;
}

// Folds the letters A to Z and leaves other bytes as they are, independent of the locale. Anchor
// names are compared in this form: "Top" and "TOP" are one anchor, "É" and "é" are two.
std::string FoldCase(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// A value and where it is.
struct Node {
  // A reference, not a copy, so the tree (or a local value standing in for a part of it) must
  // outlive the Node. It also makes a Node impossible to assign, which is why an optional Node is
  // filled with emplace.
  const Json& V;
  std::string Ptr;

  // The caller has to know that V is an array and index lies within it, because the const
  // operator[] of the JSON library checks neither. Index 2 below "/sections" gives "/sections/2".
  Node At(size_t index) const { return {V[index], Ptr + "/" + std::to_string(index)}; }
  // Being noreturn lets functions such as Choice and Sides end with this call instead of a value.
  [[noreturn]] void Expected(const std::string& what) const {
    throw EJsonError(Ptr, "expected " + what + ", found " + Describe(V));
  }
  [[noreturn]] void Problem(const std::string& text, TErrorCode code = TErrorCode::kMalformedInput) const {
    throw EJsonError(Ptr, text, code);
  }
};

// An object whose keys are all known ones.
class Object {
 public:
  // Refuses a misspelt key at its own pointer rather than passing over it. A new key therefore has
  // to be added to the caller's list as well as read, or it ends here. The list is used during
  // construction and not kept, so a braced list at the call is enough.
  Object(const Node& node, std::initializer_list<const char*> keys, const char* what = "an object")
      : FNode(node) {
    if (!node.V.is_object()) node.Expected(what);
    for (const auto& item : node.V.items()) {
      if (std::none_of(keys.begin(), keys.end(), [&](const char* k) { return item.key() == k; })) {
        std::vector<std::string> names;
        for (const char* k : keys) names.push_back(k);
        throw EJsonError(node.Ptr + "/" + EscapeKey(item.key()),
                         "unknown key " + Quote(item.key()) + "; expected one of: " + Join(names));
      }
    }
  }

  bool Has(const char* key) const { return FNode.V.contains(key); }
  std::optional<Node> Get(const char* key) const {
    if (!Has(key)) return std::nullopt;
    // Reached after Has, because the const operator[] needs the key to exist. The pointer grows by
    // one step: "size" below "/page" gives "/page/size".
    return Node{FNode.V[key], FNode.Ptr + "/" + EscapeKey(key)};
  }
  // A missing key has no place of its own, so the error points at the object that should hold it.
  Node Require(const char* key) const {
    if (!Has(key)) FNode.Problem(std::string("missing key \"") + key + "\"");
    return *Get(key);
  }
  const Node& Self() const noexcept { return FNode; }

 private:
  Node FNode;
};

// Returns the UTF-8 bytes as parsed. TParsePosition has refused U+0000 by then, so the text can be
// passed on as a C string without losing its end.
std::string String(const Node& n, bool allowEmpty = true) {
  if (!n.V.is_string()) n.Expected(allowEmpty ? "a string" : "a non-empty string");
  std::string s = n.V.get<std::string>();
  if (!allowEmpty && s.empty()) n.Expected("a non-empty string");
  return s;
}

bool Bool(const Node& n) {
  if (!n.V.is_boolean()) n.Expected("true or false");
  return n.V.get<bool>();
}

// A number rounded to the nearest whole one, within [lo, hi].
int32_t Int(const Node& n, int32_t lo, int32_t hi, const char* unit) {
  const std::string expected = "a number from " + std::to_string(lo) + " to " + std::to_string(hi) + unit;
  if (!n.V.is_number()) n.Expected(expected);
  double value = 0;
  // Asked before is_number_integer, which is true for unsigned numbers too. Read as int64_t,
  // 18446744073709551615 would turn into -1 and pass as an angle from -360 to 360.
  if (n.V.is_number_unsigned()) {
    const auto u = n.V.get<uint64_t>();
    if (u > static_cast<uint64_t>(hi)) n.Expected(expected);
    value = static_cast<double>(u);
  } else if (n.V.is_number_integer()) {
    value = static_cast<double>(n.V.get<int64_t>());
  } else {
    value = n.V.get<double>();
  }
  // The bounds are widened by a half so that what rounds into the range is accepted: from 1 to
  // 1000, 0.5 gives 1 and 1000.4 gives 1000, while 0.4 and 1000.5 are refused.
  if (!std::isfinite(value) || value < lo - 0.5 || value >= hi + 0.5) n.Expected(expected);
  // llround moves halves away from zero, so -0.5, which the test above lets through for a range
  // from 0, becomes -1. The clamp brings it back to 0.
  return static_cast<int32_t>(std::clamp<long long>(std::llround(value), lo, hi));
}

template <typename T>
T Choice(const Node& n, std::initializer_list<std::pair<const char*, T>> choices) {
  std::vector<std::string> names;
  for (const auto& [name, value] : choices) {
    // A value that is no string matches nothing and gets the same message as an unknown word. The
    // comparison minds case, and the names gathered on the way make up the message, so a choice
    // added to a list is named there as well.
    if (n.V.is_string() && n.V.get<std::string>() == name) return value;
    names.push_back(std::string("\"") + name + "\"");
  }
  n.Expected("one of " + Join(names));
}

TColor Color(const Node& n) {
  const char* expected = "a colour \"#rrggbb\"";
  if (!n.V.is_string()) n.Expected(expected);
  const std::string s = n.V.get<std::string>();
  // The size is tested first, which makes s[0] valid. The cast to unsigned char matters because
  // isxdigit is undefined for negative values, which bytes above 0x7F have where char is signed.
  if (s.size() != 7 || s[0] != '#' || !std::all_of(s.begin() + 1, s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
    n.Expected(expected);
  // Takes two digits from position 1 + 2 * i: "#1a2b3c" gives 0x1a = 26, 0x2b = 43 and 0x3c = 60.
  // The test above leaves hexadecimal digits alone, so stoi has something to read each time.
  const auto part = [&](int i) { return static_cast<uint8_t>(std::stoi(s.substr(1 + 2 * i, 2), nullptr, 16)); };
  return RGB(part(0), part(1), part(2));
}

// Four sides (left, top, right, bottom): one number for all, an array of four
// or an object with any of the four keys (the others 0).
TRect Sides(const Node& n, int32_t hi, const char* unit) {
  if (n.V.is_number()) {
    const int32_t v = Int(n, 0, hi, unit);
    return {v, v, v, v};
  }
  if (n.V.is_array()) {
    if (n.V.size() != 4) n.Expected("a number or an array of four numbers (left, top, right, bottom)");
    // Elements of a braced list are evaluated from left to right, so when several sides are wrong
    // the first one is reported.
    return {Int(n.At(0), 0, hi, unit), Int(n.At(1), 0, hi, unit), Int(n.At(2), 0, hi, unit), Int(n.At(3), 0, hi, unit)};
  }
  if (n.V.is_object()) {
    const Object o(n, {"left", "top", "right", "bottom"});
    const auto side = [&](const char* k) { return o.Has(k) ? Int(*o.Get(k), 0, hi, unit) : 0; };
    return {side("left"), side("top"), side("right"), side("bottom")};
  }
  n.Expected("a number, an array of four numbers (left, top, right, bottom) or an object with left, top, right, bottom");
}

TRenderTextAlign Align(const Node& n) {
  return Choice<TRenderTextAlign>(n, {{"left", rtaLeft}, {"center", rtaCenter}, {"right", rtaRight},
                                      {"justify", rtaJustify}, {"terminal", rtaTerminal}});
}

// A line width in points, or "none" (-1).
int32_t BorderWidth(const Node& n) {
  // The unit argument carries the rest of the message, so a bad number reads "expected a number
  // from 0 to 100 (points) or "none"". A string other than "none" gets the message of Choice.
  return n.V.is_string() ? Choice<int32_t>(n, {{"none", -1}}) : Int(n, 0, kMaxBorder, " (points) or \"none\"");
}

// A cell's own edges: one width (or "none") for all four, or an object with
// any of left, top, right, bottom; the sides not given keep the table's.
void CellBorders(const Node& n, TRenderCell& cell) {
  if (!n.V.is_object()) {
    cell.BorderLeft = cell.BorderTop = cell.BorderRight = cell.BorderBottom = BorderWidth(n);
    return;
  }
  const Object o(n, {"left", "top", "right", "bottom"});
  const std::pair<const char*, int32_t*> sides[] = {
      {"left", &cell.BorderLeft}, {"top", &cell.BorderTop}, {"right", &cell.BorderRight}, {"bottom", &cell.BorderBottom}};
  // A side whose key is absent is not written, so it keeps the value the cell was made with.
  for (const auto& [key, side] : sides)
    if (auto k = o.Get(key)) *side = BorderWidth(*k);
}

// Where a picture or barcode stands in its line.
TRenderTextAlign ItemAlign(const Node& n) {
  return Choice<TRenderTextAlign>(n, {{"left", rtaLeft}, {"center", rtaCenter}, {"right", rtaRight}});
}

// Adds text to a paragraph so that every "@PAGE@" and "@PAGES@" in it becomes
// a page-number word, also where punctuation touches it ("(@PAGE@)",
// "@PAGE@/@PAGES@"): the layout knows page numbers by whole words, so such a
// word is added in pieces, which continue one another as runs that meet
// without a space do. Text without such a word goes in as it is.
void AddPageText(TRenderCell* p, std::u16string_view text, const TFont& font, TRenderTextAlign align,
                 const std::string& link) {
  constexpr std::u16string_view kPage = u"@PAGE@", kPages = u"@PAGES@";
  const auto isGap = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; };
  size_t start = 0;  // the text not added yet begins here
  // Searches for the part both words begin with and decides below which one it is. Take
  // "(@PAGE@)": the word is found at 1, ends at 7 and is touched by the bracket, so "(" and
  // "@PAGE@" are added and start becomes 7; after the loop ")" follows.
  for (size_t at = text.find(u"@PAGE"); at != std::u16string_view::npos; at = text.find(u"@PAGE", at + 1)) {
    const std::u16string_view rest = text.substr(at);
    const size_t length = rest.starts_with(kPages) ? kPages.size() : rest.starts_with(kPage) ? kPage.size() : 0;
    if (length == 0) continue;
    const size_t end = at + length;
    // A word with a gap or the text's edge on both sides is recognised by the layout as it stands,
    // so it stays inside the surrounding text and causes no cut.
    const bool alone = (at == 0 || isGap(text[at - 1])) && (end == text.size() || isGap(text[end]));
    if (!alone) {
      if (at > start) p->AddText(text.substr(start, at - start), font, align, link);
      p->AddText(text.substr(at, length), font, align, link);
      start = end;
    }
    // The loop goes on at at + 1, which is end. The closing "@" is thus not taken for the opening
    // of another word: "@PAGE@PAGE@" holds one page-number word, followed by "PAGE@".
    at = end - 1;
  }
  // After a cut start is at least 6, so 0 means that nothing was added yet. The whole text then
  // goes in with one call, even when it is empty. If the text ended with a word that was cut out,
  // nothing is left to add.
  if (start == 0) p->AddText(text, font, align, link);
  else if (start < text.size()) p->AddText(text.substr(start), font, align, link);
}

// An anchor name or link address as the library's 8-bit string: its
// Windows-1252 bytes when it has such characters only. Any other name keeps
// its UTF-8 bytes, so that names differing outside that set stay apart; an
// address outside the document has them escaped as %XX, as a URI does.
std::string LinkBytes(const std::string& utf8, bool address) {
  const std::u16string wide = Utf8ToWide(utf8);
  std::string ansi = WideToAnsi(wide);
  // The round trip shows whether the 8-bit form kept every character. "café" survives it and is
  // returned with a single byte for the last letter; a name with "č", which Windows-1252 lacks,
  // does not come back equal.
  if (AnsiToWide(ansi) == wide) return ansi;
  if (!address) return utf8;
  std::string escaped;
  // Bytes below 0x80 pass unchanged, a "%" already there included, so an address that was escaped
  // before is not escaped twice. "č" is C4 8D in UTF-8 and becomes "%C4%8D".
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      escaped += c;
    } else {
      constexpr char kHex[] = "0123456789ABCDEF";
      escaped += {'%', kHex[byte >> 4], kHex[byte & 15]};
    }
  }
  return escaped;
}

// Where a link leads outside the document (the library's own rule).
bool IsExternal(const std::string& link) {
  // Finds "://" after three, four or five characters, as in ftp, http and https, without looking
  // at what those characters are. A link that fails both tests is an anchor name and has to exist
  // in the document.
  for (size_t at : {3u, 4u, 5u})
    if (link.size() >= at + 3 && link.compare(at, 3, "://") == 0) return true;
  return link.rfind("mailto:", 0) == 0;
}

// A CSV file's text: the file mapped into memory, or the bytes a reading
// function gave. The parts of a mapped file already read can be given back.
class TCsvText {
 public:
  // The bytes as given.
  static std::unique_ptr<TCsvText> Of(std::string bytes) {
    // The constructor is private and out of reach of make_unique, hence the plain new.
    auto text = std::unique_ptr<TCsvText>(new TCsvText());
    text->FBytes = std::move(bytes);
    // The view is taken after the bytes have moved into the member. A view of the parameter could
    // dangle, since a short string keeps its characters inside the string object itself.
    text->FText = text->FBytes;
    return text;
  }
  // The file at path, mapped.
  static std::unique_ptr<TCsvText> Map(const std::string& path) {
    auto text = std::unique_ptr<TCsvText>(new TCsvText());
    text->MapFile(path);
    return text;
  }
  // FText may point into this object's own FBytes, and the destructor gives back the mapping, so a
  // copy would refer to the wrong object or unmap twice. Deleting the copies leaves no implicit
  // move either.
  TCsvText(const TCsvText&) = delete;
  TCsvText& operator=(const TCsvText&) = delete;
  ~TCsvText() {
    // FMap stays null for bytes that were handed over and for an empty file, and then there is
    // nothing to unmap.
    if (FMap != nullptr) ::munmap(FMap, FSize);
  }
  std::string_view Text() const noexcept { return FText; }
  // Gives back the mapped pages wholly before offset: they are read.
  void Release(size_t offset) noexcept {
    if (FMap == nullptr) return;
    const auto page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    // Rounds down to a page boundary, because the page holding offset may still have unread text:
    // with pages of 4096 bytes, offset 10000 gives 8192.
    const size_t end = offset / page * page;
    // Advises just the part not yet given back. The mapping is private and read-only, so a page
    // touched again after MADV_DONTNEED is loaded from the file once more; giving pages back costs
    // time at worst, not content.
    if (end > FReleased) ::madvise(static_cast<char*>(FMap) + FReleased, end - FReleased, MADV_DONTNEED);
    FReleased = std::max(FReleased, end);
  }

 private:
  TCsvText() = default;
  void MapFile(const std::string& path) {
    // Fills the mapping members from the file at path. The errors thrown here carry the bare
    // reason; CsvRows catches them and adds the file's name and the JSON pointer. O_CLOEXEC keeps
    // the descriptor from programs started meanwhile.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw EFolium(TErrorCode::kFileError, errno == ENOENT ? "no such file" : std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      throw EFolium(TErrorCode::kFileError, "not a regular file");
    }
    FSize = static_cast<size_t>(st.st_size);
    // mmap refuses a length of 0, so an empty file gets no mapping and FText stays an empty view.
    if (FSize > 0) {
      void* map = ::mmap(nullptr, FSize, PROT_READ, MAP_PRIVATE, fd, 0);
      if (map == MAP_FAILED) {
        // Saved before close, which may set errno itself.
        const int error = errno;
        ::close(fd);
        throw EFolium(TErrorCode::kFileError, std::strerror(error));
      }
      // From here on the destructor owns the mapping. It stays valid after the descriptor is
      // closed below.
      FMap = map;
      ::madvise(FMap, FSize, MADV_SEQUENTIAL);
      FText = std::string_view(static_cast<const char*>(FMap), FSize);
    }
    ::close(fd);
  }

  std::string FBytes;
  std::string_view FText;
  void* FMap = nullptr;
  size_t FSize = 0;
  size_t FReleased = 0;
};

// A table's rows from a CSV file, one record a row, read as the layout
// reaches them: each field a paragraph of text in the rows' font and its
// column's alignment.
class TCsvRows final : public TRowSource {
 public:
  // FCursor reads through the member FText, not the parameter of the same role, which has been
  // moved from by then. This works because members are initialised in the order they are declared.
  TCsvRows(std::unique_ptr<TCsvText> text, std::string name, TFont font, std::vector<TRenderTextAlign> aligns,
           int32_t columns)
      : FText(std::move(text)), FCursor(FText->Text()), FName(std::move(name)), FFont(std::move(font)),
        FAligns(std::move(aligns)), FColumns(columns) {}

  // Called for one row at a time, so the records need not be in memory together. A bad record is
  // therefore reported when the layout gets to it, after the builder is gone.
  bool NextRow(TRenderRow& row) override {
    if (!Next()) return false;
    Fill(row);
    return true;
  }

  // Reads the next record; false at the end of the file.
  bool Next() {
    try {
      if (!FCursor.Next(FRecord)) return false;
    } catch (const graphsheet::ECsvError& e) {
      // No JSON node is at hand during layout, so the file's name takes the place of a pointer in
      // the message. When CsvRows reads the header record through this method, it adds the pointer
      // itself.
      throw EFolium(TErrorCode::kMalformedInput, FName + ", " + e.what());
    }
    // Every mebibyte read goes back to the system.
    if (FCursor.Offset() - FReleased >= (size_t{1} << 20)) {
      // Releasing once a mebibyte instead of after each record keeps the number of system calls
      // small. A text that is not mapped ignores the call.
      FText->Release(FCursor.Offset());
      FReleased = FCursor.Offset();
    }
    // A record with fewer fields than columns is fine and leaves the remaining cells without text.
    // One with more has to stop here, since Fill takes a cell of the row for each field without
    // checking.
    if (FRecord.Fields.size() > static_cast<size_t>(FColumns))
      throw EFolium(TErrorCode::kMalformedInput, FName + ", line " + std::to_string(FRecord.Line) + ": expected at most " +
                                                     std::to_string(FColumns) + " fields (one per column), found " +
                                                     std::to_string(FRecord.Fields.size()));
    return true;
  }

  // The record read last into row, in font.
  void Fill(TRenderRow& row, const TFont* font = nullptr) const {
    // The constructor's font serves the records; the other one is passed for the header row, which
    // CsvRows sets in the table's font. A column beyond the alignments given falls back to left.
    for (size_t c = 0; c < FRecord.Fields.size(); ++c) {
      TRenderCell* p = row.GetCell(static_cast<int32_t>(c))->AddParagraph();
      p->AddText(Utf8ToWide(FRecord.Fields[c]), font != nullptr ? *font : FFont, c < FAligns.size() ? FAligns[c] : rtaLeft);
    }
  }

 private:
  // Has to stay declared before FCursor, which is constructed from its text and reads it for as
  // long as the source lives.
  std::unique_ptr<TCsvText> FText;
  graphsheet::TCsvCursor FCursor;
  std::string FName;
  TFont FFont;
  std::vector<TRenderTextAlign> FAligns;  // one per column
  int32_t FColumns;
  graphsheet::TCsvRecord FRecord;
  // The file offset last passed to Release, counted in bytes read. The member of the same name in
  // TCsvText is a page boundary and may lie a little lower.
  size_t FReleased = 0;
};

// The font and alignment content takes when it names none.
struct TScope {
  // Points to a style kept by the builder or to its built-in default, so a scope must not outlive
  // the builder.
  const TFont* Font;
  TRenderTextAlign Align;
  // Filled by Table and used up by Row, which picks the entry for the cell's column as that cell's
  // Align. Scopes for a cell's content get an empty list, so a table inside a cell does not
  // inherit the outer columns.
  std::vector<TRenderTextAlign> ColumnAligns;  // of the table whose cells are read
  bool Aligned = false;                        // Align was given, not the default
  TTextDirection Direction = tdAuto;
};

TTextDirection Direction(const Node& n) {
  return Choice<TTextDirection>(n, {{"auto", tdAuto}, {"ltr", tdLeftToRight}, {"rtl", tdRightToLeft}});
}

// The paragraph p's text reads in direction; one read right to left, without
// an alignment of its own, is set at the right.
void Directed(TRenderCell* p, TTextDirection direction, bool aligned) {
  // The text must have been added already: the last atom is then the paragraph's sequence. If the
  // last atom is something else, the paragraph is left as it is.
  auto* sequence = AtomIf<TRenderSequence>(p->Atoms().Last());
  if (sequence == nullptr) return;
  sequence->SetDirection(direction);
  // A right alignment is chosen where left is merely the default. "align": "left" given in the
  // description sets aligned, so such a paragraph stays at the left even when it reads right to
  // left.
  if (!aligned && sequence->GetAlign() == rtaLeft && sequence->IsRightToLeft()) sequence->SetAlign(rtaRight);
}

// Fills one folium from one description. It holds references to the folium and the options, so
// both must outlive it, and its maps of styles, anchors, links and pictures grow over a single
// Build. Changes go into the folium at once, so an error midway leaves there what was read before
// it.
class TBuilder {
 public:
  TBuilder(TFolium& folium, const TReadOptions& options) : F(folium), O(options) {}

  // Whether a table takes rows from a file as it is laid out.
  bool Streamed() const noexcept { return FStreamed; }

  // The order of the calls is an order of needs. The page comes before blocks, whose widths are
  // checked against it; security and fonts come before the standards that may forbid them; the
  // standards come before the attachments, which depend on the PDF/A level.
  void Build(const Json& root) {
    const Object doc(Node{root, ""},
                     {"$schema", "info", "page", "fonts", "security", "styles", "header", "footer", "first_header",
                      "first_footer", "sections", "outline", "watermark", "lang", "hyphenate", "standards",
                      "attachments", "tagged"},
                     "an object describing the document");
    if (auto n = doc.Get("info")) Info(*n);
    if (auto n = doc.Get("lang")) F.SetLanguage(Language(*n));
    if (auto n = doc.Get("hyphenate")) F.SetHyphenation(Bool(*n));
    // Margins measure from the paper's edge, 20 mm all round, with 5 mm
    // between the body and a header or footer.
    F.GetPageInfo().SetEdgeMargins(true);
    F.GetPageInfo().SetBandSpacing(5);
    // Set before "page" is read, so a description that gives no margins keeps these 20 mm, and one
    // that does replaces them.
    for (const auto set : {&TFoliumPageInfo::SetMarginLeft, &TFoliumPageInfo::SetMarginTop,
                           &TFoliumPageInfo::SetMarginRight, &TFoliumPageInfo::SetMarginBottom})
      (F.GetPageInfo().*set)(20);
    if (auto n = doc.Get("page")) Page(*n, F.GetPageInfo());
    if (auto n = doc.Get("fonts")) F.SetEmbeddedFonts(Choice<bool>(*n, {{"embed", true}, {"reference", false}}));
    if (auto n = doc.Get("security")) Security(*n);
    if (auto n = doc.Get("styles")) Styles(*n);
    // Taken after Styles, which may have pointed FDefault at the style named "default". Text
    // without a style of its own gets this font.
    const TScope scope{FDefault, rtaLeft, {}};
    TFoliumDocument& document = F.GetDocument();
    if (auto n = doc.Get("header")) Blocks(*n, document.GetHeader(), scope);
    if (auto n = doc.Get("footer")) Blocks(*n, document.GetFooter(), scope);
    if (auto n = doc.Get("sections")) {
      if (!n->V.is_array()) n->Expected("an array of sections, each an array of blocks or a section object");
      // A section's index is its position in the array, and section pages, bands and watermarks
      // are addressed by the same number.
      for (size_t i = 0; i < n->V.size(); ++i) Section(doc, n->At(i), static_cast<int32_t>(i), scope);
    }
    FirstBands(doc, document, scope);
    if (auto n = doc.Get("outline")) Outline(*n, F.GetContents(), 0);
    if (auto n = doc.Get("watermark")) F.SetWatermark(Watermark(*n));
    if (auto n = doc.Get("standards")) Standards(*n);
    if (auto n = doc.Get("attachments")) Attachments(*n);
    if (auto n = doc.Get("tagged")) Tagged(*n);
    // Waits until the blocks are read, because Alt has to have noted the pictures without a text,
    // and until title, language, fonts and standards are set.
    CheckAccessible(doc);
    // Comes last because a link may name an anchor given further on, and bookmarks add links of
    // their own.
    CheckLinks();
  }

 private:
  void Info(const Node& n) {
    const Object o(n, {"title", "author", "subject", "keywords", "creator"});
    const auto text = [&](const char* key) { return Utf8ToWide(String(*o.Get(key))); };
    if (o.Has("title")) F.SetPdfTitle(text("title"));
    if (o.Has("author")) F.SetPdfAuthor(text("author"));
    if (o.Has("subject")) F.SetPdfSubject(text("subject"));
    if (o.Has("keywords")) F.SetPdfKeywords(text("keywords"));
    if (o.Has("creator")) F.SetPdfCreator(text("creator"));
  }

  // A section: an array of blocks, or {"page", "first_header", "first_footer",
  // "watermark", "blocks"}. A page of its own lays the section out for that
  // page, the document's header and footer made again at its width.
  void Section(const Object& doc, const Node& n, int32_t index, const TScope& scope) {
    TFoliumDocument& document = F.GetDocument();
    if (n.V.is_array()) return Blocks(n, document.GetSection(index), scope);
    const Object o(n, {"page", "first_header", "first_footer", "watermark", "blocks"},
                   "a section: an array of blocks or an object with \"blocks\"");
    if (auto page = o.Get("page")) {
      TFoliumPageInfo own;
      // Starts from a copy of the document's page, so a section names just what differs: with
      // {"orientation": "landscape"} the document's size is turned and its margins stay. The
      // document's own page is not changed.
      F.GetPageInfo().AssignTo(own);
      Page(*page, own);
      // Must come before the bands and blocks below, which are checked against the width of the
      // cells they go into.
      document.SetSectionPage(index, own);
      // Walks the same JSON again for this section's band. Pictures in it come from FPictures and
      // are not read a second time.
      if (auto header = doc.Get("header")) Blocks(*header, document.GetSectionHeader(index), scope);
      if (auto footer = doc.Get("footer")) Blocks(*footer, document.GetSectionFooter(index), scope);
    }
    if (auto k = o.Get("first_header")) Blocks(*k, document.GetSectionFirstHeader(index), scope);
    if (auto k = o.Get("first_footer")) Blocks(*k, document.GetSectionFirstFooter(index), scope);
    if (auto k = o.Get("watermark")) F.SetSectionWatermark(index, Watermark(*k));
    if (auto k = o.Get("blocks")) Blocks(*k, document.GetSection(index), scope);
  }

  // The document's "first_header" and "first_footer": the bands of its first
  // page, which is the first section's first page.
  void FirstBands(const Object& doc, TFoliumDocument& document, const TScope& scope) {
    const auto sectionHas = [&](const char* key) {
      const auto sections = doc.Get("sections");
      // The tests run from left to right: V[0] is looked at once the array is known to have an
      // element, and asked for a key once it is known to be an object.
      return sections && sections->V.is_array() && !sections->V.empty() && sections->V[0].is_object() &&
             sections->V[0].contains(key);
    };
    for (const char* key : {"first_header", "first_footer"}) {
      const auto n = doc.Get(key);
      if (!n) continue;
      // Both would fill the band of the same page, so the description is refused instead of
      // letting one win over the other.
      if (sectionHas(key))
        n->Problem(std::string("the first section has a \"") + key + "\" of its own, which is the first page's");
      const bool header = std::string_view(key) == "first_header";
      Blocks(*n, header ? document.GetFirstHeader() : document.GetFirstFooter(), scope);
    }
  }

  // Serves the document's page and a section's own page. The page arrives with values in it and an
  // absent key leaves them alone. Size, orientation and margins are read in this order because
  // each is judged by the result of the one before.
  void Page(const Node& n, TFoliumPageInfo& page) {
    const Object o(n, {"size", "width", "height", "orientation", "margins", "spacing", "margin_model"});
    if (auto model = o.Get("margin_model")) page.SetEdgeMargins(Choice<bool>(*model, {{"edge", true}, {"bands", false}}));
    if (auto size = o.Get("size")) {
      // The error is placed at the width or height key, whichever is there, as the one that
      // clashes with "size".
      if (o.Has("width") || o.Has("height"))
        o.Get(o.Has("width") ? "width" : "height")->Problem("give either \"size\" or \"width\" and \"height\", not both");
      page.SetSize(Choice<TFoliumPageSize>(*size, {{"A4", psA4}, {"Letter", psLetter}, {"Legal", psLegal}}));
    } else if (o.Has("width") || o.Has("height")) {
      // Require makes the two go together: a width without a height is an error, not a change of
      // one side.
      const int32_t width = Int(o.Require("width"), 10, kMaxMillimetres, " (millimetres)");
      const int32_t height = Int(o.Require("height"), 10, kMaxMillimetres, " (millimetres)");
      page.SetWidth(width);
      page.SetHeight(height);
    }
    if (auto orientation = o.Get("orientation")) {
      if (Choice<bool>(*orientation, {{"portrait", false}, {"landscape", true}})) {
        // Turns a page that is higher than wide: A4 becomes 297 x 210 mm. A page already wide is
        // left alone, so "landscape" with a width of 300 and a height of 200 changes nothing, and
        // neither does "portrait" in any case.
        const int32_t width = page.GetWidth(), height = page.GetHeight();
        if (width < height) {
          page.SetWidth(height);
          page.SetHeight(width);
        }
      }
    }
    if (auto margins = o.Get("margins")) {
      // Sides gives 0 to the sides an object leaves out. {"left": 30} thus sets the other three
      // margins to 0 and does not keep their 20 mm.
      const TRect m = Sides(*margins, kMaxMillimetres, " (millimetres)");
      // On a page 210 mm wide, left and right may add up to 200 mm and no more. The test uses the
      // size after turning, so it fits the page as it will be laid out.
      if (m.Left + m.Right > page.GetWidth() - 10 || m.Top + m.Bottom > page.GetHeight() - 10)
        margins->Problem("the margins leave less than 10 mm of the " + std::to_string(page.GetWidth()) + " x " +
                             std::to_string(page.GetHeight()) + " mm page",
                         TErrorCode::kDoesNotFit);
      page.SetMarginLeft(m.Left);
      page.SetMarginRight(m.Right);
      page.SetMarginTop(m.Top);
      page.SetMarginBottom(m.Bottom);
    }
    if (auto spacing = o.Get("spacing")) page.SetBandSpacing(Int(*spacing, 0, kMaxMillimetres, " (millimetres)"));
  }

  // {"text" with font keys, or "image" with "width" and "height"; "angle",
  // "opacity", "position"}: on every page, about the page's centre.
  TFoliumWatermark Watermark(const Node& n) {
    const Object o(n, {"text", "image", "width", "height", "angle", "opacity", "position", "family", "size", "bold",
                       "italic", "underline", "strike", "color", "features"},
                   "a watermark object with \"text\" or \"image\"");
    // The two tests are equal when both keys are there and when neither is, so one comparison
    // refuses both cases.
    if (o.Has("text") == o.Has("image")) n.Problem("a watermark has either \"text\" or \"image\"");
    TFoliumWatermark w;
    if (o.Has("text")) {
      // Object takes one list of keys for both kinds of watermark, so the keys of the other kind
      // have to be refused by hand, here and in the other branch.
      for (const char* key : {"width", "height"})
        if (auto k = o.Get(key)) k->Problem(std::string("\"") + key + "\" belongs to an image watermark");
      w.Text = Utf8ToWide(String(*o.Get("text"), false));
      if (w.Text.find_first_of(u"\r\n") != std::u16string::npos)
        o.Get("text")->Problem("a watermark's text is one line");
      // Family and language come from the default style. Size, style flags and colour are replaced
      // by 72 points, bold and grey, after which the watermark's own keys have the last word.
      w.Font = *FDefault;
      w.Font.SetEmSize(72);
      w.Font.SetStyle(TFontStyles(TFontStyle::fsBold));
      w.Font.SetColor(0x808080);
      FontProperties(o, w.Font);
    } else {
      for (const char* key : {"family", "size", "bold", "italic", "underline", "strike", "color", "features"})
        if (auto k = o.Get(key)) k->Problem(std::string("\"") + key + "\" belongs to a text watermark");
      // Picture returns an object owned by FPictures, which goes away with the builder. The
      // watermark is used after that, so it gets a clone of its own.
      w.Picture = std::shared_ptr<const TGraphic>(Picture(*o.Get("image")).Clone());
      if (auto k = o.Get("width")) w.Width = Int(*k, 1, kMaxPoints, " (points)");
      if (auto k = o.Get("height")) w.Height = Int(*k, 1, kMaxPoints, " (points)");
    }
    if (auto k = o.Get("angle")) w.Angle = Int(*k, -360, 360, " (degrees)");
    if (auto k = o.Get("opacity")) {
      // Opacity is read directly because Int would round it to a whole number: 0.3 would become 0.
      if (!k->V.is_number() || !(k->V.get<double>() >= 0 && k->V.get<double>() <= 1))
        k->Expected("a number from 0 to 1");
      w.Opacity = k->V.get<double>();
    }
    if (auto k = o.Get("position")) w.Over = Choice<bool>(*k, {{"behind", false}, {"over", true}});
    return w;
  }

  // ["pdf/a-2b", ...]: the standards the document is to meet, checked against
  // what the description asks for elsewhere.
  void Standards(const Node& n) {
    if (!n.V.is_array()) n.Expected("an array of standards such as \"pdf/a-2b\"");
    // Works on a copy that is stored at the end, so a refusal on the way leaves the folium's
    // options as they were.
    TPdfOptions options = F.GetPdfOptions();
    for (size_t i = 0; i < n.V.size(); ++i) {
      const Node item = n.At(i);
      try {
        options.Standards.push_back(ParsePdfStandard(String(item, false)));
      } catch (const EJsonError&) {
        // EJsonError is an EFolium too, so it needs this clause ahead of the next. Otherwise an
        // error from String, which has its pointer already, would be wrapped and show the pointer
        // twice.
        throw;
      } catch (const EFolium& e) {
        item.Problem(e.what(), e.Code());
      }
    }
    TPdfALevel level;
    try {
      level = PdfALevelOf(options.Standards);
    } catch (const EFolium& e) {
      n.Problem(e.what(), e.Code());
    }
    // Part is 0 when no PDF/A standard was asked for, and the two rules below do not apply then.
    // Both compare with settings read earlier, which is why this method runs after security and
    // fonts.
    if (level.Part != 0 && F.GetSecurity() != secDisabled)
      n.Problem(level.Name + " forbids encryption, and \"security\" protects the document", TErrorCode::kInvalidArgument);
    if (level.Part != 0 && !F.GetEmbeddedFonts())
      n.Problem(level.Name + " needs every font embedded, and \"fonts\" is \"reference\"", TErrorCode::kInvalidArgument);
    // Kept for Attachments, which has to know the part.
    FLevel = level;
    F.SetPdfOptions(std::move(options));
  }

  // true: a tagged document (structure tree, marked content). PDF/UA-1 and
  // the PDF/A "a" levels are tagged whatever it says.
  void Tagged(const Node& n) {
    // Changes one field of a copy, so that the standards stored before it stay.
    TPdfOptions options = F.GetPdfOptions();
    options.Tagged = Bool(n);
    F.SetPdfOptions(std::move(options));
  }

  // PDF/UA-1: the document's title and language, and every picture's
  // alternative text ("alt"), named where they are missing.
  void CheckAccessible(const Object& doc) {
    const std::vector<TPdfStandard>& standards = F.GetPdfOptions().Standards;
    if (std::find(standards.begin(), standards.end(), TPdfStandard::kPdfUa1) == standards.end()) return;
    const Node where = *doc.Get("standards");
    // The first thing missing is reported, in the order title, language, fonts, pictures. The
    // first three are placed at "standards", which makes the demand, and not at a key that does
    // not exist.
    if (F.GetPdfTitle().empty())
      where.Problem("PDF/UA-1 needs a title, shown as the window's title: give \"info\" a \"title\"",
                    TErrorCode::kInvalidArgument);
    if (F.GetLanguage().empty())
      where.Problem("PDF/UA-1 needs the document's language: give the document a \"lang\"",
                    TErrorCode::kInvalidArgument);
    if (!F.GetEmbeddedFonts())
      where.Problem("PDF/UA-1 needs every font embedded, and \"fonts\" is \"reference\"", TErrorCode::kInvalidArgument);
    // Pointers are gathered in reading order, so this names the picture met first.
    if (!FWithoutAlt.empty())
      throw EJsonError(FWithoutAlt.front(), "PDF/UA-1 needs an alternative text for every picture: give it an \"alt\"",
                       TErrorCode::kInvalidArgument);
  }

  // "heading": 1 to 6 makes a paragraph a heading of that level.
  static void Heading(const Node& n, TRenderCell* p) {
    p->SetHeading(Int(n, 1, 6, ""));
  }

  // "alt": what a picture shows, in words.
  void Alt(const Object& o, TRenderImage& image) {
    // A missing text is noted and not refused, because the standards that would require it are
    // read after the blocks. An empty "alt" counts as given.
    if (auto n = o.Get("alt"))
      image.Alt = Utf8ToWide(String(*n));
    else
      FWithoutAlt.push_back(o.Self().Ptr);
  }

  // [{"file", "name", "mime", "description", "relationship"}]: files carried
  // inside the document, read as pictures are (relative to the description).
  void Attachments(const Node& n) {
    if (!n.V.is_array()) n.Expected("an array of attached files");
    // An empty array attaches nothing and is accepted even for PDF/A-2.
    if (FLevel.Part == 2 && n.V.size() > 0)
      n.Problem(FLevel.Name + " allows no attached files; ask for PDF/A-3", TErrorCode::kInvalidArgument);
    for (size_t i = 0; i < n.V.size(); ++i) {
      const Object o(n.At(i), {"file", "name", "mime", "description", "relationship"},
                     "an attached file: an object with \"file\"");
      const Node file = o.Require("file");
      const std::string path = String(file, false);
      const std::filesystem::path given(path);
      const std::string resolved = given.is_absolute() ? path : (std::filesystem::path(O.BaseDir) / given).string();
      TPdfAttachment attachment;
      try {
        // A reading function in the options takes the place of the disk. Errors of either kind are
        // given the path as written and as resolved; an EFolium keeps its code, while other
        // exceptions count as file errors.
        attachment.Data = O.ReadFile ? O.ReadFile(resolved) : ReadPictureFile(resolved);
      } catch (const EFolium& e) {
        file.Problem("cannot read the attached file " + Quote(path) + " (" + resolved + "): " + e.what(), e.Code());
      } catch (const std::exception& e) {
        file.Problem("cannot read the attached file " + Quote(path) + " (" + resolved + "): " + e.what(),
                     TErrorCode::kFileError);
      }
      // Without a name the last part of the path serves: "data/rows.csv" is attached as
      // "rows.csv".
      attachment.Name = o.Has("name") ? String(*o.Get("name"), false) : given.filename().string();
      if (o.Has("mime")) attachment.MimeType = String(*o.Get("mime"), false);
      if (o.Has("description")) attachment.Description = String(*o.Get("description"));
      if (o.Has("relationship"))
        attachment.Relationship =
            Choice<std::string>(*o.Get("relationship"), {{"Source", "Source"}, {"Data", "Data"},
                                                         {"Alternative", "Alternative"}, {"Supplement", "Supplement"},
                                                         {"Unspecified", "Unspecified"}});
      // Names are compared exactly with those attached so far, and the later file of two is the
      // one reported.
      for (const TPdfAttachment& other : F.GetAttachments())
        if (other.Name == attachment.Name) n.At(i).Problem("a second attached file named " + Quote(attachment.Name));
      F.AddAttachment(std::move(attachment));
    }
  }

  void Security(const Node& n) {
    const Object o(n, {"bits", "user", "owner", "permissions"});
    const Node bits = o.Require("bits");
    // A value that is no integer becomes 0, which the next test refuses, so text, 128.0 and 64 all
    // get one message.
    const int64_t keyBits = bits.V.is_number_integer() ? bits.V.get<int64_t>() : 0;
    if (keyBits != 40 && keyBits != 128 && keyBits != 256) bits.Expected("40, 128 or 256");
    const TFoliumSecurityMode mode = keyBits == 40 ? sec40bit : keyBits == 128 ? sec128bit : sec256bit;
    F.SetSecurity(mode);
    // RC4 (40 and 128 bits) hashes the bytes of the 8-bit code page; AES-256
    // hashes UTF-8, so any character serves there.
    const auto password = [&](const char* key) {
      const Node p = *o.Get(key);
      const std::u16string text = Utf8ToWide(String(p));
      // The same round trip as in LinkBytes: if the text does not come back equal, the 8-bit form
      // lost a character and the password typed later would not match.
      if (mode != sec256bit && AnsiToWide(WideToAnsi(text)) != text)
        p.Expected("a password of characters of the Windows-1252 set (Latin letters, digits, punctuation); "
                   "with \"bits\": 256 any character");
      if (mode == sec256bit) {
        try {
          // The check runs here so that a refused password is reported at its own key and not when
          // the file is written.
          CheckAesPassword(text);
        } catch (const EFolium& e) {
          p.Problem(e.what(), e.Code());
        }
      }
      return text;
    };
    if (o.Has("user")) F.SetSecurityUserPassword(password("user"));
    if (o.Has("owner")) F.SetSecurityOwnerPassword(password("owner"));
    // Stays empty when "permissions" is absent, so leaving the key out and giving an empty array
    // come to the same.
    TFoliumSecurityOptions options;
    if (auto list = o.Get("permissions")) {
      if (!list->V.is_array()) list->Expected("an array of \"print\", \"copy\" and \"modify\"");
      for (size_t i = 0; i < list->V.size(); ++i)
        options.Include(Choice<TFoliumSecurityOption>(
            list->At(i), {{"print", secPrint}, {"copy", secExtraction}, {"modify", secModify}}));
    }
    F.SetSecurityOptions(options);
  }

  // The font a style starts from: Arial, 10 points, black. Sizes here are
  // the em in points (SetEmSize), not the library's 96-dpi screen size.
  static TFont BaseFont() {
    TFont font;
    font.SetEmSize(10);
    return font;
  }

  // Changes the font just where a key is present, which lets a run refine a style. Styles, runs,
  // leaders and text watermarks share it; each caller's key list decides which keys can occur, so
  // a leader cannot get a "lang" here.
  static void FontProperties(const Object& o, TFont& font) {
    if (auto n = o.Get("family")) {
      const std::string family = String(*n, false);
      if (family.size() > 200) n->Expected("a font family name of at most 200 bytes");
      font.SetName(Utf8ToWide(family));
    }
    if (auto n = o.Get("size")) font.SetEmSize(FontSize(*n));
    TFontStyles style = font.GetStyle();
    // false takes away a flag the font came with: {"bold": false} in a run makes it plain within a
    // bold style. An absent key keeps the flag.
    const auto flag = [&](const char* key, TFontStyle s) {
      if (auto n = o.Get(key)) {
        if (Bool(*n)) style.Include(s);
        else style.Exclude(s);
      }
    };
    flag("bold", TFontStyle::fsBold);
    flag("italic", TFontStyle::fsItalic);
    flag("underline", TFontStyle::fsUnderline);
    flag("strike", TFontStyle::fsStrikeOut);
    font.SetStyle(style);
    if (auto n = o.Get("color")) font.SetColor(Color(*n));
    if (auto n = o.Get("lang")) font.SetLanguage(Language(*n));
    if (auto n = o.Get("features")) font.SetFeatures(Features(*n));
    if (auto n = o.Get("letter_spacing")) font.SetLetterSpacing(LetterSpacing(*n));
  }

  // The em in points, from 1 to 1000, to the hundredth of a point (10.5). What
  // rounded into the range when sizes were whole points (0.5, 1000.4) is still
  // taken, at the nearest end.
  static double FontSize(const Node& n) {
    // Called for its check; the whole number it returns is dropped, since it would turn 10.5 into
    // 11. The next line rounds the original value to hundredths and brings 0.5 up to 1.
    Int(n, 1, kMaxFontSize, " (points)");
    return std::clamp(std::round(n.V.get<double>() * 100.0) / 100.0, 1.0, double{kMaxFontSize});
  }

  // Points, to the hundredth, from -10 to 100: the extra space after every character.
  static int32_t LetterSpacing(const Node& n) {
    const char* expected = "a number from -10 to 100 (points)";
    if (!n.V.is_number()) n.Expected(expected);
    const double value = n.V.get<double>();
    if (!std::isfinite(value) || value < -10 || value > 100) n.Expected(expected);
    // The result is in hundredths of a point: 0.25 gives 25 and -10 gives -1000.
    return static_cast<int32_t>(std::llround(value * 100));
  }

  // OpenType features as a list of HarfBuzz feature strings (["-liga", "-kern"])
  // or an object of tags to on, off or a number ({"liga": false, "ss01": true}).
  static std::string Features(const Node& n) {
    // Builds one string with commas between the features. ["-liga", "ss01=1"] gives
    // "-liga,ss01=1". An object is walked in the sorted order of its keys, so {"ss01": true,
    // "liga": false, "salt": 2} gives "-liga,salt=2,+ss01".
    std::string out;
    const auto add = [&out](const std::string& feature) {
      if (!out.empty()) out += ',';
      out += feature;
    };
    const auto tag = [](const Node& item, const std::string& name) {
      // A comma inside a tag would split it into two features in the joined string, so it is
      // refused, as it is for the entries of a list below.
      const bool ok = !name.empty() && name.size() <= 4 &&
                      std::all_of(name.begin(), name.end(), [](char c) { return c > ' ' && c < 0x7F && c != ','; });
      if (!ok) item.Expected("an OpenType feature tag of one to four letters");
    };
    if (n.V.is_array()) {
      size_t i = 0;
      for (const auto& v : n.V) {
        const Node item{v, n.Ptr + "/" + std::to_string(i++)};
        std::string feature = String(item, false);
        if (feature.size() > 40 || feature.find(',') != std::string::npos)
          item.Expected("a feature such as \"-liga\", \"+kern\" or \"ss01=1\"");
        add(feature);
      }
    } else if (n.V.is_object()) {
      for (const auto& item : n.V.items()) {
        const Node value{item.value(), n.Ptr + "/" + EscapeKey(item.key())};
        tag(value, item.key());
        if (item.value().is_boolean())
          add((item.value().get<bool>() ? "+" : "-") + item.key());
        else
          add(item.key() + "=" + std::to_string(Int(value, 0, 65535, "")));
      }
    } else {
      n.Expected("a list of features such as [\"-liga\", \"-kern\"] or an object such as {\"liga\": false}");
    }
    return out;
  }

  // A BCP 47 language tag ("en-US", "de"): letters and digits in parts
  // parted by hyphens, the first of two or three letters.
  static std::string Language(const Node& n) {
    const std::string tag = String(n, false);
    bool good = !tag.empty() && tag.size() <= 35;
    size_t part = 0;  // the index of the part being read
    size_t length = 0;
    // Runs one step past the last character so that the end closes a part as a hyphen does.
    // "en-US" closes "en" at 2 and "US" at 5. "en-" closes an empty part at 3, whose length of 0
    // is refused.
    for (size_t at = 0; good && at <= tag.size(); ++at) {
      if (at == tag.size() || tag[at] == '-') {
        // Parts have 1 to 8 characters, and the first one 2 or 3, which rules out tags such as
        // "x-test" and "english".
        good = length >= 1 && length <= 8 && (part > 0 || length == 2 || length == 3);
        ++part;
        length = 0;
        continue;
      }
      const auto c = static_cast<unsigned char>(tag[at]);
      good = part == 0 ? std::isalpha(c) != 0 : std::isalnum(c) != 0;
      ++length;
    }
    if (!good) n.Expected("a BCP 47 language tag such as \"en-US\" or \"de\"");
    return tag;
  }


  void Styles(const Node& n) {
    if (!n.V.is_object()) n.Expected("an object of named styles");
    for (const auto& item : n.V.items()) {
      const Node style{item.value(), n.Ptr + "/" + EscapeKey(item.key())};
      if (item.key().empty()) style.Problem("a style needs a non-empty name");
      const Object o(style, {"family", "size", "bold", "italic", "underline", "strike", "color", "lang", "features",
                             "letter_spacing"},
                     "a style object");
      // Each style starts from the built-in font and not from "default" or another style: if
      // "default" has 12 points, a style that gives "bold" alone still has 10.
      TFont font = BaseFont();
      FontProperties(o, font);
      FStyles[item.key()] = font;
    }
    // Done after the loop, when the styles are complete. The address stays good because a std::map
    // does not move its elements.
    if (auto it = FStyles.find("default"); it != FStyles.end()) FDefault = &it->second;
  }

  // Returns a reference into FStyles, valid as long as the builder. The names in the message come
  // out sorted, as the map keeps them.
  const TFont& Style(const Node& n) const {
    const std::string name = String(n);
    const auto it = FStyles.find(name);
    if (it == FStyles.end()) {
      std::vector<std::string> names;
      for (const auto& [known, font] : FStyles) names.push_back(Quote(known));
      n.Problem("unknown style " + Quote(name) +
                (names.empty() ? "; the document defines no styles" : "; the styles are " + Join(names)));
    }
    return it->second;
  }

  void Blocks(const Node& n, TRenderCell* cell, const TScope& scope) {
    if (!n.V.is_array()) n.Expected("an array of blocks");
    for (size_t i = 0; i < n.V.size(); ++i) Block(n.At(i), cell, scope);
  }

  void Block(const Node& n, TRenderCell* cell, const TScope& scope) {
    const char* expected =
        "a block: an object with one of the keys \"paragraph\", \"table\", \"list\", \"image\", \"barcode\" or "
        "\"page_break\"";
    if (!n.V.is_object()) n.Expected(expected);
    // Each contains counts 0 or 1, so a block with both "paragraph" and "image" gives 2 and one
    // with neither kind gives 0. Past the test exactly one kind is there, which lets the last
    // branch below take an image for granted.
    const int kinds = n.V.contains("paragraph") + n.V.contains("table") + n.V.contains("list") +
                      n.V.contains("image") + n.V.contains("barcode") + n.V.contains("page_break");
    if (kinds != 1) n.Expected(expected);
    if (n.V.contains("page_break")) PageBreak(n, cell);
    else if (n.V.contains("paragraph")) Paragraph(n, cell, scope);
    else if (n.V.contains("table")) Table(n, cell, scope);
    else if (n.V.contains("list")) List(n, cell, scope);
    else if (n.V.contains("barcode")) BarcodeBlock(n, cell, scope);
    else ImageBlock(n, cell, scope);
  }

  // {"barcode": {"type", "value", "size", "height"}}: size is the width (a QR
  // code's side), quiet zone included; a linear symbol is half as high as
  // wide unless "height" says otherwise.
  void BarcodeBlock(const Node& n, TRenderCell* cell, const TScope& scope) {
    const Object o(n, {"barcode", "align", "padding", "anchor", "background", "link", "keep_with_next",
                       "keep_together"});
    // Comes first because it applies the padding, and the width test below needs the space inside
    // it.
    TRenderCell* p = BlockCell(o, cell);
    const TRenderTextAlign align = o.Has("align") ? ItemAlign(*o.Get("align")) : scope.Align;
    const Object b(*o.Get("barcode"), {"type", "value", "size", "height"}, "a barcode object");
    const TBarcodeType type = Choice<TBarcodeType>(
        b.Require("type"), {{"qr", TBarcodeType::kQr}, {"code128", TBarcodeType::kCode128}, {"ean13", TBarcodeType::kEan13}});
    const Node value = b.Require("value");
    const std::string text = String(value);
    const Node size = b.Require("size");
    const int32_t width = Int(size, 1, kMaxPoints, " (points)");
    if (width > p->InternalWidth())
      size.Problem("the barcode would be " + std::to_string(width) + " points wide; the space available is " +
                       std::to_string(p->InternalWidth()) + " points",
                   TErrorCode::kDoesNotFit);
    // A linear symbol 200 points wide gets a height of 100. One of 1 point would get 0 by the
    // division, hence the max.
    int32_t height = type == TBarcodeType::kQr ? width : std::max(1, width / 2);
    if (auto h = b.Get("height")) height = Int(*h, 1, kMaxPoints, " (points)");
    std::unique_ptr<TRenderImage> barcode;
    try {
      barcode = NewBarcode(type, text, width, height);
    } catch (const EFolium& e) {
      // What NewBarcode refuses is reported at "value", with the code for malformed input.
      value.Problem(e.what());
    }
    if (auto link = o.Get("link")) barcode->LinkTarget = Link(*link);
    // A barcode says what it encodes.
    barcode->Alt = Utf8ToWide((type == TBarcodeType::kQr ? "QR code: " : "Barcode: ") + text);
    // The empty text makes the sequence with the wanted alignment, as in Paragraph, so that the
    // item added next stands in a line aligned that way.
    p->AddText(u"", *scope.Font, align);
    p->AddTextItem(std::move(barcode));
  }

  // {"page_break": true}: the next block starts a new page. The break is an
  // empty paragraph that starts the page itself; at the start of a section,
  // which starts a page anyway, it adds nothing.
  void PageBreak(const Node& n, TRenderCell* cell) {
    const Object o(n, {"page_break"});
    const Node flag = *o.Get("page_break");
    // false is refused, since a block that does nothing is more likely a mistake than a wish.
    if (!Bool(flag)) flag.Problem("\"page_break\" is true or absent");
    TRenderRow* row = cell->AddParagraph()->GetParent();
    row->BreakBefore = true;
    TagRow(*row, n);
  }

  // "keep_with_next" and "keep_together" of a block: wishes of its paragraph row.
  static void Keeps(const Object& o, TRenderRow& row) {
    if (auto n = o.Get("keep_with_next")) row.KeepWithNext = Bool(*n);
    if (auto n = o.Get("keep_together")) row.KeepTogether = Bool(*n);
  }

  // Tags row with the pointer of the value it was read from.
  void TagRow(TRenderRow& row, const Node& n) {
    // Without a list to note pointers in, rows keep the tag they were made with.
    if (O.BlockPointers == nullptr) return;
    // The size before the push is the index the pointer is about to get, so the two lines belong
    // in this order: the first row gets tag 0. LayoutErrorMessage uses the tag as that index.
    row.Tag = static_cast<int32_t>(O.BlockPointers->size());
    O.BlockPointers->push_back(n.Ptr);
  }

  // The paragraph cell of a block, with the keys every block has.
  TRenderCell* BlockCell(const Object& o, TRenderCell* cell) {
    // Makes the paragraph and applies the common keys. A key that a caller's list does not allow
    // is simply absent here: a list block, for one, cannot carry "keep_with_next".
    TRenderCell* p = cell->AddParagraph();
    Keeps(o, *p->GetParent());
    TagRow(*p->GetParent(), o.Self());
    if (auto n = o.Get("padding")) {
      p->Padding = Sides(*n, kMaxPadding, " (points)");
      // Sides allows up to 1000 points a side whatever the block's width, so the room left is
      // tested after the padding is set. Later code relies on an inner width of at least 1.
      if (p->InternalWidth() < 1)
        n->Problem("the padding leaves no room: the block is " + std::to_string(p->GetWidth()) + " points wide",
                   TErrorCode::kDoesNotFit);
    }
    if (auto n = o.Get("background")) p->BgColor = Color(*n);
    if (auto n = o.Get("anchor")) p->LinkName = Anchor(*n);
    return p;
  }

  void Paragraph(const Node& n, TRenderCell* cell, const TScope& scope) {
    const Object o(n, {"paragraph", "style", "align", "indent", "line_height", "padding", "anchor", "background", "link",
                       "lang", "hyphenate", "direction", "keep_with_next", "keep_together", "widows", "orphans", "heading"});
    TRenderCell* p = BlockCell(o, cell);
    const TFont* font = o.Has("style") ? &Style(*o.Get("style")) : scope.Font;
    // A copy that takes the paragraph's language, since the style in FStyles serves other
    // paragraphs too. font may point at it, so it has to live until the end of the method.
    TFont inLanguage;
    if (auto lang = o.Get("lang")) {
      inLanguage = *font;
      inLanguage.SetLanguage(Language(*lang));
      font = &inLanguage;
    }
    const TRenderTextAlign align = o.Has("align") ? Align(*o.Get("align")) : scope.Align;
    // At least one point is left for the line. The max keeps the upper bound from falling below
    // the lower bound of 0.
    if (auto indent = o.Get("indent")) p->Indent = Int(*indent, 0, std::max(0, p->InternalWidth() - 1), " (points)");
    if (auto pitch = o.Get("line_height")) p->LineHeight = Int(*pitch, 1, kMaxPoints, " (points)");
    const std::string link = o.Has("link") ? Link(*o.Get("link")) : std::string();
    // The paragraph's text sequence, made now so that it has the paragraph's
    // alignment whatever its first run is.
    p->AddText(u"", *font, align);
    if (auto hyphenate = o.Get("hyphenate")) {
      // The last atom is the sequence the empty text has just made. Settings are put on it before
      // the runs are added.
      if (auto* sequence = AtomIf<TRenderSequence>(p->Atoms().Last())) sequence->SetHyphenation(Bool(*hyphenate));
    }
    if (auto* sequence = AtomIf<TRenderSequence>(p->Atoms().Last())) LonelyLines(o, *sequence);
    if (auto heading = o.Get("heading")) Heading(*heading, p);
    const Node content = *o.Get("paragraph");
    if (content.V.is_string()) {
      AddPageText(p, Utf8ToWide(content.V.get<std::string>()), *font, align, link);
    } else if (content.V.is_array()) {
      for (size_t i = 0; i < content.V.size(); ++i) Run(content.At(i), p, *font, align, link);
    } else {
      content.Expected("a text or an array of runs");
    }
    // Comes after the content, as Directed needs. An "align" on the paragraph, or one given
    // further out and noted in scope.Aligned, keeps the alignment from being changed.
    Directed(p, o.Has("direction") ? Direction(*o.Get("direction")) : scope.Direction, o.Has("align") || scope.Aligned);
  }

  // "widows" and "orphans" of a paragraph: 2 unless given; 1 lets a page
  // break leave a single line.
  static void LonelyLines(const Object& o, TRenderSequence& sequence) {
    sequence.SetWidows(o.Has("widows") ? Int(*o.Get("widows"), 1, kMaxLonelyLines, " (lines)") : 2);
    sequence.SetOrphans(o.Has("orphans") ? Int(*o.Get("orphans"), 1, kMaxLonelyLines, " (lines)") : 2);
  }

  void Run(const Node& n, TRenderCell* p, const TFont& font, TRenderTextAlign align, const std::string& link) {
    // The kinds are told apart by their keys: a text, then "leader", then "image". What is left
    // has to be a text object, and a value that is no object gets its message from Object below.
    if (n.V.is_string()) {
      AddPageText(p, Utf8ToWide(n.V.get<std::string>()), font, align, link);
      return;
    }
    if (n.V.is_object() && n.V.contains("leader")) {
      Leader(n, p, font, link);
      return;
    }
    if (n.V.is_object() && n.V.contains("image")) {
      const Object o(n, {"image", "width", "height", "raster", "link", "fit", "alt"});
      auto image = Image(o, p->InternalWidth());
      Alt(o, *image);
      // A run's own link goes before the paragraph's.
      image->LinkTarget = o.Has("link") ? Link(*o.Get("link")) : link;
      p->AddTextItem(std::move(image));
      return;
    }
    const Object o(n, {"text", "style", "link", "family", "size", "bold", "italic", "underline", "strike", "color", "lang",
                       "features", "letter_spacing"},
                   "a run: a text or an object with \"text\" (or \"image\" or \"leader\")");
    const std::string text = String(o.Require("text"));
    // A copy, so what a run changes ends with the run. A "style" replaces the paragraph's font as
    // a whole, and the run's own font keys are applied on top.
    TFont runFont = o.Has("style") ? Style(*o.Get("style")) : font;
    FontProperties(o, runFont);
    AddPageText(p, Utf8ToWide(text), runFont, align, o.Has("link") ? Link(*o.Get("link")) : link);
  }

  // {"leader": "dots"|"dash"|"line"|"space"} with a style and font keys: fills
  // the line up to the next run, which ends at the right edge.
  void Leader(const Node& n, TRenderCell* p, const TFont& font, const std::string& link) {
    const Object o(n, {"leader", "style", "link", "family", "size", "bold", "italic", "color"},
                   "a leader run: {\"leader\": \"dots\"}");
    const TLeaderStyle style =
        Choice<TLeaderStyle>(*o.Get("leader"), {{"dots", TLeaderStyle::kDots}, {"dash", TLeaderStyle::kDash},
                                                 {"line", TLeaderStyle::kLine}, {"space", TLeaderStyle::kSpace}});
    TFont leaderFont = o.Has("style") ? Style(*o.Get("style")) : font;
    FontProperties(o, leaderFont);
    // The leader joins the sequence Paragraph has made for the runs, so that it shares their line.
    auto* sequence = AtomIf<TRenderSequence>(p->Atoms().Last());
    if (sequence == nullptr) o.Self().Problem("a leader belongs in a paragraph's runs");
    TRenderLeader* leader = sequence->AddLeader(style, leaderFont);
    const std::string target = o.Has("link") ? Link(*o.Get("link")) : link;
    if (!target.empty()) leader->LinkTarget = target;
  }

  // {"list": {"style", "start", "bullet", "indent", "marker_style", "items"}}:
  // an item is a text or an array of blocks (nested lists among them).
  void List(const Node& n, TRenderCell* cell, const TScope& scope) {
    const Object block(n, {"list", "padding", "anchor", "background"});
    const Object o(*block.Get("list"), {"style", "start", "bullet", "indent", "marker_style", "items"},
                   "a list object with \"items\"");
    // The outermost list or table finds FDepth 0, so 16 levels are accepted and the seventeenth is
    // refused.
    if (FDepth >= kMaxTableDepth) o.Self().Problem("lists and tables are nested more than 16 deep", TErrorCode::kLimitExceeded);
    TRenderCell* p = BlockCell(block, cell);
    const TListStyle style =
        o.Has("style") ? Choice<TListStyle>(*o.Get("style"), {{"bullet", TListStyle::kBullet},
                                                               {"decimal", TListStyle::kDecimal},
                                                               {"lower-alpha", TListStyle::kLowerAlpha},
                                                               {"upper-alpha", TListStyle::kUpperAlpha},
                                                               {"lower-roman", TListStyle::kLowerRoman},
                                                               {"upper-roman", TListStyle::kUpperRoman}})
                       : TListStyle::kBullet;
    const TFont& markerFont = o.Has("marker_style") ? Style(*o.Get("marker_style")) : *scope.Font;
    int32_t indent = TRenderList::kDefaultIndent;
    if (auto i = o.Get("indent")) indent = Int(*i, 0, kMaxPoints, " (points)");
    // The default indent may be too wide as well, in a narrow cell for instance. The error then
    // points at the list, as there is no "indent" to point at.
    if (indent >= p->InternalWidth())
      (o.Has("indent") ? *o.Get("indent") : o.Self())
          .Problem("the list's indent of " + std::to_string(indent) + " points leaves its items no room; the space available is " +
                       std::to_string(p->InternalWidth()) + " points",
                   TErrorCode::kDoesNotFit);
    TRenderList list(*p, style, markerFont, indent);
    if (auto start = o.Get("start")) list.SetStart(Int(*start, 0, 1000000, ""));
    if (auto bullet = o.Get("bullet")) {
      // Other styles number their items and have no use for a bullet, so the key is refused rather
      // than passed over.
      if (style != TListStyle::kBullet) bullet->Problem("\"bullet\" belongs to a list of style \"bullet\"");
      list.SetBullet(Utf8ToWide(String(*bullet, false)));
    }
    const Node items = o.Require("items");
    if (!items.V.is_array()) items.Expected("an array of items, each a text or an array of blocks");
    TScope inner{scope.Font, scope.Align, {}};
    // Counts the lists and tables around the content read below. An exception leaves the count
    // raised, which does no harm because it ends the whole build.
    ++FDepth;
    for (size_t i = 0; i < items.V.size(); ++i) {
      const Node item = items.At(i);
      TRenderCell* body = list.AddItem();
      if (item.V.is_string()) Text(item, body, inner);
      else if (item.V.is_array()) Blocks(item, body, inner);
      else item.Expected("an item: a text or an array of blocks");
    }
    --FDepth;
  }

  void ImageBlock(const Node& n, TRenderCell* cell, const TScope& scope) {
    const Object o(n, {"image", "width", "height", "raster", "align", "padding", "anchor", "background", "link",
                       "fit", "keep_with_next", "keep_together", "alt"});
    TRenderCell* p = BlockCell(o, cell);
    const TRenderTextAlign align = o.Has("align") ? ItemAlign(*o.Get("align")) : scope.Align;
    auto image = Image(o, p->InternalWidth());
    Alt(o, *image);
    if (auto link = o.Get("link")) image->LinkTarget = Link(*link);
    p->AddText(u"", *scope.Font, align);
    p->AddTextItem(std::move(image));
  }

  std::unique_ptr<TRenderImage> Image(const Object& o, int32_t available) {
    const TGraphic& graphic = Picture(*o.Get("image"));
    // Shares of the width and boxes are handled there; nullptr means a picture of fixed size,
    // worked out below.
    if (auto picture = SizedPicture(o, graphic, available)) return picture;
    // A size of 0 is raised to 1 because these values are divisors below. The products need 64
    // bits: 200000 * 14400 is beyond int32_t.
    const int64_t naturalWidth = std::max(1, graphic.GetWidth());
    const int64_t naturalHeight = std::max(1, graphic.GetHeight());
    int64_t width = naturalWidth, height = naturalHeight;
    const std::optional<Node> w = o.Get("width"), h = o.Get("height");
    if (w) width = Int(*w, 1, kMaxPoints, " (points)");
    if (h) height = Int(*h, 1, kMaxPoints, " (points)");
    // One side given, the other follows in proportion: a picture of 1200 x 800 with a width of 300
    // gets a height of 800 * 300 / 1200 = 200. The max keeps a very flat picture from a height of
    // 0.
    if (w && !h) height = std::max<int64_t>(1, naturalHeight * width / naturalWidth);
    if (h && !w) width = std::max<int64_t>(1, naturalWidth * height / naturalHeight);
    // Of 1200 x 800 in a space of 600, 600 x 400 remains. A picture with a size in the description
    // is not shrunk but refused below if it is too wide.
    if (!w && !h && width > available) {  // a large picture shrinks to the space it has
      width = available;
      height = std::max<int64_t>(1, naturalHeight * width / naturalWidth);
    }
    // One of the two nodes exists here: with neither given, the step above has cut the width to
    // the space.
    if (width > available)
      (w ? *w : *h)
          .Problem("the picture would be " + std::to_string(width) + " points wide; the space available is " +
                       std::to_string(available) + " points",
                   TErrorCode::kDoesNotFit);
    if (height > kMaxPoints)
      (h ? *h : *w)
          .Problem("the picture would be " + std::to_string(height) + " points high", TErrorCode::kLimitExceeded);
    const bool raster = o.Has("raster") && Bool(*o.Get("raster"));
    return std::make_unique<TRenderImage>(static_cast<int32_t>(width), static_cast<int32_t>(height), graphic, raster);
  }

  // A picture with a width that is a share of the space ("width": "50%") or
  // fitted into its box ("fit": "contain"); nullptr for one of fixed size.
  std::unique_ptr<TRenderImage> SizedPicture(const Object& o, const TGraphic& graphic, int32_t available) {
    const std::optional<Node> w = o.Get("width"), h = o.Get("height"), fit = o.Get("fit");
    const bool raster = o.Has("raster") && Bool(*o.Get("raster"));
    const bool contain = fit && Choice<bool>(*fit, {{"contain", true}, {"fill", false}});
    const bool share = w && w->V.is_string();
    // "fit": "fill" with plain sizes ends here and is the same as no "fit".
    if (!share && !contain) return nullptr;
    int32_t width = 0;
    int32_t percent = 0;
    if (share) {
      const std::string text = String(*w);
      const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), percent);
      // The comparison of end + 1 with the end of the text comes before *end is read, so "50" is
      // refused without looking past it. "12.5%" stops at the dot and fails the same comparison;
      // "50%" leaves end at the sign and passes.
      if (ec != std::errc() || end + 1 != text.data() + text.size() || *end != '%' || percent < 1 || percent > 100)
        w->Expected("a width in points or a share of the space from \"1%\" to \"100%\"");
      // 33% of 450 points is 14850 / 100 = 148, rounded down, and at least 1.
      width = std::max(1, available * percent / 100);
    } else if (w) {
      width = Int(*w, 1, kMaxPoints, " (points)");
    }
    if (!contain) {
      // Refused because the picture would be distorted; a box with both sides is what "contain" is
      // for.
      if (h) h->Problem("a picture with a share of the width takes its height from its proportions; give no \"height\"");
      return TRenderImage::ShareOfWidth(percent, available, graphic, raster);
    }
    if (!w || !h) fit->Problem("\"fit\": \"contain\" needs the box: \"width\" and \"height\"");
    const int32_t height = Int(*h, 1, kMaxPoints, " (points)");
    if (width > available)
      w->Problem("the box would be " + std::to_string(width) + " points wide; the space available is " +
                     std::to_string(available) + " points",
                 TErrorCode::kDoesNotFit);
    return TRenderImage::Contain(width, height, graphic, raster);
  }

  static std::string ReadPictureFile(const std::string& path) {
    std::error_code ec;
    // The error_code forms report through ec instead of throwing the library's own exceptions. The
    // messages are bare reasons, to which the callers add path and pointer.
    if (!std::filesystem::exists(path, ec)) throw EFolium(TErrorCode::kFileError, "no such file");
    if (!std::filesystem::is_regular_file(path, ec)) throw EFolium(TErrorCode::kFileError, "not a regular file");
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) throw EFolium(TErrorCode::kFileError, ec.message());
    if (size > kMaxPictureBytes) throw EFolium(TErrorCode::kLimitExceeded, "larger than 64 MiB");
    std::string bytes(static_cast<size_t>(size), '\0');
    std::ifstream in(path, std::ios::binary);
    // Asks for exactly the size found above, so a file that has become shorter since then is an
    // error and not a text padded with zeros.
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())))
      throw EFolium(TErrorCode::kFileError, "cannot be read");
    return bytes;
  }

  const TGraphic& Picture(const Node& n) {
    const std::string path = String(n, false);
    const std::filesystem::path given(path);
    const std::string resolved = given.is_absolute() ? path : (std::filesystem::path(O.BaseDir) / given).string();
    // A picture used several times is read and decoded once. The key is the resolved path as text,
    // so "a.png" and "./a.png" are two entries.
    if (auto it = FPictures.find(resolved); it != FPictures.end()) return *it->second;
    std::string bytes;
    try {
      bytes = O.ReadFile ? O.ReadFile(resolved) : ReadPictureFile(resolved);
    } catch (const EFolium& e) {
      n.Problem("cannot read the picture " + Quote(path) + " (" + resolved + "): " + e.what(), e.Code());
    } catch (const std::exception& e) {
      n.Problem("cannot read the picture " + Quote(path) + " (" + resolved + "): " + e.what(), TErrorCode::kFileError);
    }
    std::unique_ptr<TGraphic> graphic;
    try {
      graphic = TPicture::CreateGraphic(bytes);
    } catch (const EFolium& e) {
      n.Problem("the file " + Quote(path) + " is not a picture Folium reads (BMP, JPEG, PNG or EMF): " + e.what(),
                e.Code());
    }
    if (!graphic || graphic->Empty()) n.Problem("the picture " + Quote(path) + " is empty");
    // Stored after all tests, so a refused picture does not enter the map. The graphic is held by
    // pointer and stays where it is when other pictures are added, which keeps the returned
    // reference good for the builder's life.
    return *(FPictures[resolved] = std::move(graphic));
  }

  void Table(const Node& n, TRenderCell* cell, const TScope& scope) {
    const Object block(n, {"table", "padding", "anchor", "background", "keep_with_next", "keep_together"});
    const Object o(*block.Get("table"),
                   {"widths", "border", "border_color", "padding", "header_rows", "footer_rows", "rows", "rows_csv",
                    "background", "style", "align", "position", "widows", "orphans"},
                   "a table object");
    if (FDepth >= kMaxTableDepth) o.Self().Problem("tables are nested more than 16 deep", TErrorCode::kLimitExceeded);
    TRenderCell* p = BlockCell(block, cell);

    const Node widthsNode = o.Require("widths");
    if (!widthsNode.V.is_array() || widthsNode.V.empty() || widthsNode.V.size() > kMaxColumns)
      widthsNode.Expected("an array of 1 to 100 column widths (points)");
    // Percentages and shares are settled here against the space inside the block's padding, so the
    // table is given plain points below and the padding can be compared with real widths.
    const std::vector<int32_t> widths = ColumnWidths(widthsNode, p->InternalWidth());
    const TTablePosition position =
        o.Has("position")
            ? Choice<TTablePosition>(*o.Get("position"), {{"left", tpLeft}, {"center", tpCenter}, {"right", tpRight}})
            : tpLeft;
    std::vector<TColumnWidth> placed;
    for (const int32_t w : widths) placed.push_back({TColumnWidth::kPoints, static_cast<double>(w)});
    TRenderTable* table = p->AddTable(placed, position);
    if (auto b = o.Get("border")) {
      table->Border = BorderWidth(*b);
    }
    if (auto pad = o.Get("padding")) {
      table->Padding = Sides(*pad, kMaxPadding, " (points)");
      // The padding applies in each column, so the narrowest decides: with widths of 40 and 100,
      // left and right may add up to 39. The array is not empty, as tested above, so there is a
      // smallest element.
      const int32_t narrowest = *std::min_element(widths.begin(), widths.end());
      if (table->Padding.Left + table->Padding.Right >= narrowest)
        pad->Problem("the padding leaves no room in the narrowest column (" + std::to_string(narrowest) + " points)",
                     TErrorCode::kDoesNotFit);
    }
    if (auto c = o.Get("border_color")) table->BorderColor = Color(*c);
    if (auto bg = o.Get("background")) table->BgColor = Color(*bg);

    // A table's style and alignment become the defaults for its cells. "align" as an array marks
    // the scope as aligned too.
    TScope inner{o.Has("style") ? &Style(*o.Get("style")) : scope.Font, scope.Align, {}, scope.Aligned || o.Has("align"),
                 scope.Direction};
    if (auto a = o.Get("align")) {
      if (a->V.is_array()) {
        // Fewer alignments than columns are fine; Row gives the remaining columns the scope's
        // alignment.
        if (a->V.size() > widths.size()) a->Expected("at most one alignment per column");
        for (size_t i = 0; i < a->V.size(); ++i) inner.ColumnAligns.push_back(Align(a->At(i)));
      } else {
        inner.Align = Align(*a);
      }
    }

    const std::optional<Node> csv = o.Get("rows_csv");
    // "rows" is required unless a CSV file supplies rows; with a file it may still add rows ahead
    // of the file's.
    const std::optional<Node> given = csv ? o.Get("rows") : std::optional<Node>(o.Require("rows"));
    // A named local, because the Node on the next line keeps a reference to it.
    const Json noRows = Json::array();
    const Node rows = given ? *given : Node{noRows, o.Self().Ptr};
    if (!rows.V.is_array()) rows.Expected("an array of rows");
    const int32_t headerRows = o.Has("header_rows") ? Int(*o.Get("header_rows"), 0, 1, "") : 0;
    const int32_t footerRows = o.Has("footer_rows") ? Int(*o.Get("footer_rows"), 0, 1, "") : 0;
    if (static_cast<int32_t>(rows.V.size()) < headerRows + footerRows)
      rows.Problem("expected at least " + std::to_string(headerRows + footerRows) +
                   (headerRows + footerRows == 1 ? " row" : " rows") + " for the header and footer rows, found " +
                   std::to_string(rows.V.size()));
    table->HasHeader = headerRows == 1;
    table->HasFooter = footerRows == 1;
    LoneRows(o, *table);

    // The CSV file's header row comes first, the rows given next, then the
    // file's records, made as the table is laid out (before a footer row).
    std::unique_ptr<TCsvRows> source;
    // Comes before the loop below, since a header taken from the file is added to the table there
    // and has to be its first row.
    if (csv) source = CsvRows(*csv, table, inner, headerRows);
    ++FDepth;
    for (size_t r = 0; r < rows.V.size(); ++r) {
      // Rows a span may join from row r: the body rows given below it.
      const bool body = r >= static_cast<size_t>(headerRows) && r + footerRows < rows.V.size();
      // With five rows, one header and one footer, row 1 may span 5 - 1 - 1 = 3 rows, that is rows
      // 1 to 3. Header and footer rows get 1, so no span crosses into or out of them.
      Row(rows.At(r), table, inner, body ? static_cast<int32_t>(rows.V.size() - footerRows - r) : 1);
    }
    --FDepth;
    if (source) {
      // Given to the table after the fixed rows are in place. The table owns the source and with
      // it the open file.
      table->SetRowSource(std::move(source));
      // Tells the caller of BuildDocument that the file is still being read during layout, so
      // errors in it can come up later.
      FStreamed = true;
    }
  }

  // A table's column widths in points: each a number of points, a percentage
  // of the space ("30%") or a share of what the others leave ("*", "2*").
  static std::vector<int32_t> ColumnWidths(const Node& widthsNode, int32_t space) {
    std::vector<TColumnWidth> given;
    bool relative = false;
    for (size_t i = 0; i < widthsNode.V.size(); ++i) {
      const Node w = widthsNode.At(i);
      if (!w.V.is_string()) {
        given.push_back({TColumnWidth::kPoints, static_cast<double>(Int(w, 1, kMaxPoints, " (points)"))});
        continue;
      }
      relative = true;
      // Splits the text into number and sign: "30%" gives "30", "2*" gives "2" and "*" an empty
      // number, which counts as one share. "%" alone leaves value at -1 and is refused below.
      const std::string text = w.V.get<std::string>();
      const char last = text.empty() ? '\0' : text.back();
      const std::string number = text.substr(0, text.size() - (last == '%' || last == '*' ? 1 : 0));
      double value = last == '*' && number.empty() ? 1 : -1;
      // Digits and at most one dot are let through to stod, which would otherwise also take signs,
      // exponents and words such as "inf", and would stop silently at other characters.
      if (value < 0 && !number.empty() && number.find_first_not_of("0123456789.") == std::string::npos &&
          std::count(number.begin(), number.end(), '.') <= 1 && number != ".")
        value = std::stod(number);
      const bool percent = last == '%';
      if ((last != '%' && last != '*') || value <= 0 || (percent && value > 100) || value > 1000)
        w.Expected("a column width: points, a percentage from \"1%\" to \"100%\", or a share \"*\" or \"2*\"");
      given.push_back({percent ? TColumnWidth::kPercent : TColumnWidth::kShare, value});
    }
    std::vector<int32_t> widths;
    try {
      widths = TRenderTable::ResolveWidths(given, space);
    } catch (const EFolium& e) {
      widthsNode.Problem(e.what(), e.Code());
    }
    // Widths in points are at least 1 by the check above, so this concerns tables with percentages
    // or shares, where the other columns may have used up the space.
    for (size_t i = 0; i < widths.size(); ++i)
      if (relative && widths[i] < 1)
        widthsNode.At(i).Problem("the column gets no width of the " + std::to_string(space) + " points available",
                                 TErrorCode::kDoesNotFit);
    return widths;
  }

  // "widows" and "orphans" of a table: the fewest body rows a page break
  // carries over or leaves behind, 2 unless given (no row alone).
  static void LoneRows(const Object& o, TRenderTable& table) {
    table.Widows = o.Has("widows") ? Int(*o.Get("widows"), 1, kMaxLonelyLines, " (rows)") : 2;
    table.Orphans = o.Has("orphans") ? Int(*o.Get("orphans"), 1, kMaxLonelyLines, " (rows)") : 2;
  }

  // "rows_csv": the file opened, its header row (when it has one) made the
  // table's first row, and a source for its other records.
  std::unique_ptr<TCsvRows> CsvRows(const Node& n, TRenderTable* table, const TScope& scope, int32_t headerRows) {
    const Object o(n, {"file", "header", "align", "style"}, "an object naming a CSV file: {\"file\": \"rows.csv\"}");
    const Node fileNode = o.Require("file");
    const std::string path = String(fileNode, false);
    const std::filesystem::path given(path);
    const std::string resolved = given.is_absolute() ? path : (std::filesystem::path(O.BaseDir) / given).string();
    std::unique_ptr<TCsvText> text;
    try {
      // A reading function hands over the whole text at once. Without one the file is mapped,
      // which is what lets TCsvRows give back the parts it has read.
      text = O.ReadFile ? TCsvText::Of(O.ReadFile(resolved)) : TCsvText::Map(resolved);
    } catch (const EFolium& e) {
      fileNode.Problem("cannot read the rows " + Quote(path) + " (" + resolved + "): " + e.what(), e.Code());
    } catch (const std::exception& e) {
      fileNode.Problem("cannot read the rows " + Quote(path) + " (" + resolved + "): " + e.what(), TErrorCode::kFileError);
    }
    // Starts from the table's column alignments. An "align" of the file replaces that list as a
    // whole, and columns it does not reach take the scope's alignment, not the table's entry for
    // them.
    std::vector<TRenderTextAlign> aligns = scope.ColumnAligns;
    if (auto a = o.Get("align")) {
      if (!a->V.is_array() || a->V.size() > static_cast<size_t>(table->GetColCount()))
        a->Expected("an array of at most one alignment per column");
      aligns.clear();
      for (size_t i = 0; i < a->V.size(); ++i) aligns.push_back(Align(a->At(i)));
    }
    while (aligns.size() < static_cast<size_t>(table->GetColCount())) aligns.push_back(scope.Align);
    const TFont& font = o.Has("style") ? Style(*o.Get("style")) : *scope.Font;
    // The path is passed as written in the description, for use in messages during layout.
    auto rows = std::make_unique<TCsvRows>(std::move(text), path, font, std::move(aligns), table->GetColCount());
    if (auto h = o.Get("header"); h && Bool(*h)) {
      if (headerRows != 0) h->Problem("the table has a header row already (\"header_rows\"): the file's cannot be one too");
      // The header in the table's font (or the document's), with the rows' alignment.
      try {
        if (!rows->Next()) fileNode.Problem("the file " + Quote(path) + " has no header row: it holds no records");
      } catch (const EFolium& e) {
        fileNode.Problem(e.what(), e.Code());
      }
      rows->Fill(*table->AddRow(), scope.Font);
      table->HasHeader = true;
    }
    return rows;
  }

  // Row n of table, of which a cell's row span may join at most maxRowSpan rows.
  void Row(const Node& n, TRenderTable* table, const TScope& scope, int32_t maxRowSpan) {
    TRenderRow* row = table->AddRow();
    TagRow(*row, n);
    std::optional<Node> cells;
    if (n.V.is_array()) {
      // emplace, as a Node cannot be assigned.
      cells.emplace(n);
    } else {
      const Object o(n, {"cells", "background", "keep_with_next", "keep_together"},
                     "a row: an object with \"cells\", or an array of cells");
      cells.emplace(o.Require("cells"));
      if (auto bg = o.Get("background")) row->BgColor = Color(*bg);
      Keeps(o, *row);
    }
    if (!cells->V.is_array()) cells->Expected("an array of cells");
    const size_t columns = static_cast<size_t>(table->GetColCount());
    if (cells->V.size() > columns)
      cells->Problem("expected at most " + std::to_string(columns) + " cells (one per column width), found " +
                     std::to_string(cells->V.size()));
    // The cells fill the columns that spans from the left or from above leave free.
    int32_t column = 0;
    for (size_t c = 0; c < cells->V.size(); ++c) {
      while (column < row->GetCellCount() && row->GetCell(column)->CoveredBy() != nullptr) ++column;
      // Reached when spans leave too few free columns even though the number of cells passed the
      // test above. In a table of three columns, a cell spanning two rows in the first column
      // leaves the next row two cells, placed in the second and third.
      if (column >= row->GetCellCount())
        cells->At(c).Problem("the row has no column left for this cell: the " + std::to_string(columns) +
                             " columns are taken by the cells before it and the spans reaching into the row");
      const size_t at = static_cast<size_t>(column);
      // The column's alignment is looked up by the column the cell lands in, not by its position
      // in the array, so spans do not shift alignments.
      TScope cellScope{scope.Font, at < scope.ColumnAligns.size() ? scope.ColumnAligns[at] : scope.Align, {},
                       scope.Aligned, scope.Direction};
      TRenderCell* cell = row->GetCell(column);
      // Comes before Cell, because a span changes the width that padding and content are checked
      // against.
      CellSpan(cells->At(c), cell, maxRowSpan);
      Cell(cells->At(c), cell, cellScope);
      // Steps over the columns this cell itself covers.
      column += cell->GetColSpan();
    }
  }

  // The "colspan" and "rowspan" of a cell object, applied before its content.
  static void CellSpan(const Node& n, TRenderCell* cell, int32_t maxRowSpan) {
    if (!n.V.is_object() || (!n.V.contains("colspan") && !n.V.contains("rowspan"))) return;
    // A Node needs some value to refer to, so without a "colspan" the cell stands in; col is used
    // just where the key exists.
    const Node col{n.V.contains("colspan") ? n.V["colspan"] : n.V, n.Ptr + "/colspan"};
    int32_t colSpan = 1;
    int32_t rowSpan = 1;
    if (n.V.contains("colspan")) colSpan = Int(col, 1, static_cast<int32_t>(kMaxColumns), " (columns)");
    if (n.V.contains("rowspan")) {
      const Node r{n.V["rowspan"], n.Ptr + "/rowspan"};
      rowSpan = Int(r, 1, kMaxRowSpan, " (rows)");
      // The limit comes from Table and keeps a span from reaching into a footer row or past the
      // rows given, such as into records of a CSV file that do not exist yet.
      if (rowSpan > maxRowSpan)
        r.Problem("the cell can join at most " + std::to_string(maxRowSpan) +
                  (maxRowSpan == 1 ? " row" : " rows") +
                  " (its own and the body rows given below it; header and footer rows join none)");
    }
    try {
      cell->SetSpan(colSpan, rowSpan);
    } catch (const EFolium& e) {
      (n.V.contains("colspan") ? col : n).Problem(e.what(), e.Code());
    }
  }

  // The scope is taken by value, so that the cell's style, alignment and direction hold for its
  // content and not for the next cell. An object without "content" is an empty cell that still has
  // its background and borders.
  void Cell(const Node& n, TRenderCell* cell, TScope scope) {
    if (n.V.is_array()) return Blocks(n, cell, scope);
    if (n.V.is_string()) return Text(n, cell, scope);
    const Object o(n, {"content", "background", "padding", "border", "valign", "style", "align", "direction", "colspan",
                       "rowspan"},
                   "a cell: an array of blocks, a text, or an object with \"content\"");
    if (auto bg = o.Get("background")) cell->BgColor = Color(*bg);
    if (auto pad = o.Get("padding")) {
      cell->Padding = Sides(*pad, kMaxPadding, " (points)");
      if (cell->InternalWidth() < 1) pad->Problem("the padding leaves no room in the cell", TErrorCode::kDoesNotFit);
    }
    if (auto b = o.Get("border")) CellBorders(*b, *cell);
    if (auto v = o.Get("valign"))
      cell->VerticalAlign = Choice<TRenderVerticalAlign>(*v, {{"top", rvaTop}, {"center", rvaCenter}, {"bottom", rvaBottom}});
    if (auto s = o.Get("style")) scope.Font = &Style(*s);
    if (auto a = o.Get("align")) {
      scope.Align = Align(*a);
      scope.Aligned = true;
    }
    if (auto d = o.Get("direction")) scope.Direction = Direction(*d);
    if (auto content = o.Get("content")) {
      if (content->V.is_string()) Text(*content, cell, scope);
      else if (content->V.is_array()) Blocks(*content, cell, scope);
      else content->Expected("an array of blocks or a text");
    }
  }

  // A cell given as a plain text: one paragraph in the scope's font.
  static void Text(const Node& n, TRenderCell* cell, const TScope& scope) {
    // The callers have made sure that n is a string.
    TRenderCell* p = cell->AddParagraph();
    AddPageText(p, Utf8ToWide(n.V.get<std::string>()), *scope.Font, scope.Align, {});
    Directed(p, scope.Direction, scope.Aligned);
  }

  std::string Link(const Node& n) {
    const std::string link = String(n, false);
    const bool address = IsExternal(link);
    // Noted for CheckLinks with the name as written, since the anchor may come later in the
    // description.
    if (!address) FLinks.emplace_back(link, n.Ptr);
    return LinkBytes(link, address);
  }

  std::string Anchor(const Node& n) {
    const std::string name = String(n, false);
    // Link takes such a name for an address outside the document, so a link could not reach the
    // anchor.
    if (IsExternal(name)) n.Expected("an anchor name (an address such as https://... cannot be one)");
    // The key is the folded name, so "Top" after "top" is a duplicate. emplace does not replace an
    // existing entry, which leaves the first anchor's pointer there for the message.
    const auto [it, added] = FAnchors.emplace(FoldCase(LinkBytes(name, false)), n.Ptr);
    if (!added) n.Problem("the anchor " + Quote(name) + " is already given at " + it->second);
    return LinkBytes(name, false);
  }

  void Outline(const Node& n, TFoliumContentsItem& parent, int depth) {
    if (!n.V.is_array()) n.Expected("an array of bookmarks");
    // Levels 0 to 31 are accepted, which also bounds this method's recursion.
    if (depth >= kMaxOutlineDepth) n.Problem("bookmarks are nested more than 32 deep", TErrorCode::kLimitExceeded);
    for (size_t i = 0; i < n.V.size(); ++i) {
      const Object o(n.At(i), {"title", "anchor", "children"}, "a bookmark: an object with \"title\" and \"anchor\"");
      const std::u16string title = Utf8ToWide(String(o.Require("title")));
      const Node anchor = o.Require("anchor");
      if (IsExternal(String(anchor, false))) anchor.Expected("the name of an anchor given to a block");
      // Going through Link puts the anchor among those CheckLinks looks up.
      TFoliumContentsItem* item = parent.Add(title, Link(anchor));
      if (auto children = o.Get("children")) Outline(*children, *item, depth + 1);
    }
  }

  void CheckLinks() const {
    for (const auto& [link, ptr] : FLinks)
      if (!FAnchors.count(FoldCase(LinkBytes(link, false))))
        throw EJsonError(ptr, "no block has the anchor " + Quote(link) +
                                  "; expected an anchor name or an address such as https://example.org");
  }

  TFolium& F;
  const TReadOptions& O;
  TPdfALevel FLevel;  // the PDF/A level "standards" asks for
  std::vector<std::string> FWithoutAlt;  // the pictures without "alt", by pointer
  bool FStreamed = false;  // a table takes rows from a file as it is laid out
  // Scopes and FDefault hold addresses of these fonts, so entries must not be removed or the map
  // exchanged for one that moves its elements.
  std::map<std::string, TFont> FStyles;
  TFont FBuiltinDefault = BaseFont();
  // Points into this object until Styles finds a "default", so a copied builder would still refer
  // to the original's font.
  const TFont* FDefault = &FBuiltinDefault;
  std::map<std::string, std::string> FAnchors;            // folded name -> pointer
  std::vector<std::pair<std::string, std::string>> FLinks;  // internal link -> pointer
  std::map<std::string, std::unique_ptr<TGraphic>> FPictures;
  int FDepth = 0;
};

// "[json.exception.parse_error.101] parse error at line 1, column 2: ..." without its tag.
std::string ParseMessage(const std::string& what) {
  const size_t close = what.find("] ");
  return close == std::string::npos ? what : what.substr(close + 2);
}

// Where the parser is: the containers it is inside, each with the position of
// the value being read in it. It refuses what the document model would lose
// without a word: a key given twice in one object (JSON readers differ on
// which one wins) and the character U+0000 in a text (C strings end at it).
class TParsePosition {
 public:
  // Follows the parser event by event. Throwing here ends the parse with an error that has its
  // pointer. The return value true tells the JSON library to keep the value.
  bool Event(Json::parse_event_t event, const Json& parsed) {
    switch (event) {
      case Json::parse_event_t::object_start: FFrames.push_back({false, 0, {}, {}}); break;
      case Json::parse_event_t::array_start: FFrames.push_back({true, 0, {}, {}}); break;
      case Json::parse_event_t::key: {
        TFrame& frame = FFrames.back();
        // Stored before the tests, so that Pointer names the offending key itself.
        frame.Key = parsed.get<std::string>();
        if (frame.Key.find('\0') != std::string::npos)
          throw EJsonError(Pointer(), "a key holds the character U+0000, which no key or text may hold");
        if (!frame.Keys.insert(frame.Key).second)
          throw EJsonError(Pointer(), "the key " + Quote(frame.Key) + " is given twice in one object");
        break;
      }
      case Json::parse_event_t::value:
        if (parsed.is_string() && parsed.get_ref<const std::string&>().find('\0') != std::string::npos)
          throw EJsonError(Pointer(), "the text holds the character U+0000, which no text may hold");
        // In [1, {"a": 2}] the array's index goes from 0 to 1 after the first value. While 2 is
        // read the pointer is "/1/a", and its Advance does nothing, as the innermost container is
        // an object.
        Advance();
        break;
      case Json::parse_event_t::object_end:
      case Json::parse_event_t::array_end:
        // The container that ends is itself a value of the one around it, so its frame goes first
        // and Advance then moves the parent on.
        FFrames.pop_back();
        Advance();
        break;
    }
    return true;
  }

  // The JSON pointer of the value being read.
  std::string Pointer() const {
    std::string out;
    for (const TFrame& frame : FFrames) out += "/" + (frame.Array ? std::to_string(frame.Index) : EscapeKey(frame.Key));
    return out;
  }

 private:
  struct TFrame {
    bool Array;
    // Has a meaning for arrays, as Key and Keys have for objects.
    size_t Index;
    std::string Key;
    std::set<std::string> Keys;
  };

  void Advance() {
    if (!FFrames.empty() && FFrames.back().Array) ++FFrames.back().Index;
  }

  // Outermost container first; empty before the first one opens and after the last one closes.
  std::vector<TFrame> FFrames;
};

}  // namespace

// Parses and then builds, so a syntax error leaves folium untouched, while an error found during
// building may leave it partly filled. The result says whether a table still has to read rows from
// a file during layout.
bool BuildDocument(std::string_view text, TFolium& folium, const TReadOptions& options) {
  Json root;
  // Declared outside the try block, so that the handlers can still ask where the parser stopped.
  TParsePosition position;
  try {
    root = Json::parse(text.begin(), text.end(),
                       [&position](int, Json::parse_event_t event, Json& parsed) { return position.Event(event, parsed); });
  } catch (const Json::parse_error& e) {
    // The parser's message gives line and column, which say more about broken syntax than a
    // pointer would. This clause and the next name derived types and must stand before the one for
    // Json::exception.
    throw EJsonError("", "not valid JSON: " + ParseMessage(e.what()));
  } catch (const Json::out_of_range& e) {
    // A number beyond what a double holds ("1e400", thousands of digits).
    const std::string what = e.what();
    // The library quotes the number in its message, so the text between the first and the last
    // quote is taken: '1e400' gives 1e400. Without two quotes the number is shown empty.
    const size_t open = what.find('\''), close = what.rfind('\'');
    const std::string number = open != std::string::npos && close > open ? what.substr(open + 1, close - open - 1) : "";
    throw EJsonError(position.Pointer(), "the number " + Quote(number) + " is too large to be read",
                     TErrorCode::kLimitExceeded);
  } catch (const Json::exception& e) {
    throw EJsonError(position.Pointer(), "not valid JSON: " + ParseMessage(e.what()));
  }
  // The tags TagRow gives out are indices into this list, so it has to start empty for each
  // document.
  if (options.BlockPointers != nullptr) options.BlockPointers->clear();
  try {
    TBuilder builder(folium, options);
    builder.Build(root);
    return builder.Streamed();
  } catch (const Json::exception& e) {
    // Every value is checked for its kind before it is read; this is a safety net.
    throw EJsonError("", "cannot be read: " + ParseMessage(e.what()));
  }
}

std::string LayoutErrorMessage(const EFolium& error, const std::vector<std::string>& BlockPointers) {
  const auto* layout = dynamic_cast<const ELayoutError*>(&error);
  // A tag outside the list belongs to no block noted here, and the message is then returned
  // without a place. With "/sections/0/2" at index 3, tag 3 gives that pointer, a colon and the
  // message.
  if (layout == nullptr || layout->Tag() < 0 || static_cast<size_t>(layout->Tag()) >= BlockPointers.size())
    return error.what();
  return BlockPointers[static_cast<size_t>(layout->Tag())] + ": " + error.what();
}

}  // namespace folium::json
