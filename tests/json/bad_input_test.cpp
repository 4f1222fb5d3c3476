// Descriptions the folium command refuses: each error names the JSON pointer
// of the value at fault and what was expected, exits with status 2 and leaves
// no output file.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace folium {
namespace {

// Starts the folium command with prepared files and judges it from outside, by its exit status,
// its printed text and what is in the folder afterwards. Each row of kBadInputs becomes one run of
// the parameterized test, which writes the row's JSON as in.json, renders it and looks for the
// row's message in the output. The plain tests after it cover what one description cannot show: a
// target that already exists, mistakes in the arguments, and a target that cannot be written,
// which ends with status 1 instead of 2. No test hands data to another; each one puts the files it
// needs into the scratch folder before it starts the command.
struct TBadInput {
  // Also becomes the last part of the GoogleTest name, so it must be unique in the table and hold
  // only letters, digits and underscores.
  const char* name;
  // Owns its text because some rows are put together at run time, such as the nested tables and
  // the number of 10000 digits.
  std::string json;
  // Compared as a substring, so a row may give only the beginning of a long message, or leave the
  // pointer out as TablesNestedTooDeep does. An empty text would match every output and check
  // nothing.
  const char* says;  // the message: pointer first, then what was expected
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of TBadInput. Without it a failing case would be shown as the raw bytes of the struct instead of
// its name.
void PrintTo(const TBadInput& c, std::ostream* os) { *os << c.name; }

// One table nested in the cell of another, depth tables deep.
std::string NestedTables(int depth) {
  // The innermost block is a valid one, so the depth is the only thing a reader of the result can
  // object to.
  std::string block = R"({"paragraph": "innermost"})";
  // Each pass makes the text so far the only block of the only cell of the only row, hence the
  // three brackets: the rows, one row, one cell. Depth 1 gives a single table around the
  // paragraph. The table below asks for 17, one more than the 16 its message names, so the case
  // sits right at the limit.
  for (int i = 0; i < depth; ++i) block = R"({"table": {"widths": [400], "rows": [[[)" + block + "]]]}}";
  // The two brackets are the list of sections and one section. With depth 0 the loop does not run
  // and the section holds just the paragraph.
  return R"({"sections": [[)" + block + "]]}";
}

const TBadInput kBadInputs[] = {
    {"SyntaxError", R"({"sections": [[{"paragraph": "open")", "(root): not valid JSON: parse error at line 1"},
    {"NotAnObject", R"([1, 2])", "(root): expected an object describing the document, found an array"},
    {"WrongTypeTitle", R"({"info": {"title": 5}})", "/info/title: expected a string, found the number 5"},
    {"WrongTypeBold", R"({"styles": {"h1": {"bold": "yes"}}})", "/styles/h1/bold: expected true or false, found the string \"yes\""},
    {"WrongTypeSections", R"({"sections": {"first": []}})", "/sections: expected an array of sections"},
    {"WrongTypeSection", R"({"sections": ["text"]})", "/sections/0: expected a section: an array of blocks"},
    {"UnknownRootKey", R"({"colour": "#ff0000"})", "/colour: unknown key \"colour\"; expected one of: $schema, info, page"},
    {"UnknownStyleKey", R"({"styles": {"h1": {"colour": "#ff0000"}}})", "/styles/h1/colour: unknown key \"colour\"; expected one of: family, size"},
    {"UnknownBlockKey", R"({"sections": [[{"paragraph": "x", "font": "Arial"}]]})", "/sections/0/0/font: unknown key \"font\""},
    {"NotABlock", R"({"sections": [[{"text": "x"}]]})", "/sections/0/0: expected a block: an object with one of the keys \"paragraph\", \"table\", \"list\", \"image\", \"barcode\" or \"page_break\""},
    {"TwoBlocksInOne", R"({"sections": [[{"paragraph": "x", "image": "a.png"}]]})", "/sections/0/0: expected a block"},
    {"MissingPicture", R"({"sections": [[{"image": "missing.png"}]]})", "/sections/0/0/image: cannot read the picture \"missing.png\""},
    {"PictureIsAFolder", R"({"sections": [[{"image": "."}]]})", "/sections/0/0/image: cannot read the picture \".\""},
    {"NotAPicture", R"({"sections": [[{"paragraph": [{"image": "in.json"}]}]]})", "/sections/0/0/paragraph/0/image: the file \"in.json\" is not a picture Folium reads"},
    {"Ean13OfElevenDigits", R"({"sections": [[{"barcode": {"type": "ean13", "value": "40063813339", "size": 100}}]]})", "/sections/0/0/barcode/value: An EAN-13 is 12 digits, or 13 with its check digit, not \"40063813339\""},
    {"Ean13WrongCheckDigit", R"({"sections": [[{"table": {"widths": [300], "rows": [[[{"barcode": {"type": "ean13", "value": "4006381333932", "size": 100}}]]]}}]]})", "/sections/0/0/table/rows/0/0/0/barcode/value: The EAN-13 \"4006381333932\" has the wrong check digit: 400638133393 ends with 1"},
    {"Code128NotAscii", R"({"sections": [[{"barcode": {"type": "code128", "value": "Zürich", "size": 100}}]]})", "/sections/0/0/barcode/value: A Code 128 barcode carries printable ASCII characters only"},
    {"EmptyQrCode", R"({"sections": [[{"barcode": {"type": "qr", "value": "", "size": 100}}]]})", "/sections/0/0/barcode/value: A QR code needs a value"},
    {"UnknownBarcodeType", R"({"sections": [[{"barcode": {"type": "pdf417", "value": "x", "size": 100}}]]})", "/sections/0/0/barcode/type: expected one of \"qr\", \"code128\", \"ean13\""},
    {"BarcodeTooWide", R"({"sections": [[{"barcode": {"type": "qr", "value": "x", "size": 600}}]]})", "/sections/0/0/barcode/size: the barcode would be 600 points wide; the space available is 483 points"},
    {"BarcodeWithoutSize", R"({"sections": [[{"barcode": {"type": "qr", "value": "x"}}]]})", "/sections/0/0/barcode: missing key \"size\""},
    {"PageBreakFalse", R"({"sections": [[{"page_break": false}]]})", "/sections/0/0/page_break: \"page_break\" is true or absent"},
    {"WidowsZero", R"({"sections": [[{"paragraph": "x", "widows": 0}]]})", "/sections/0/0/widows: expected"},
    {"PictureShareAboveAll", R"({"sections": [[{"image": "picture.jpg", "width": "150%"}]]})", "/sections/0/0/width: expected a width in points or a share of the space from \"1%\" to \"100%\""},
    {"FitWithoutBox", R"({"sections": [[{"image": "picture.jpg", "width": 100, "fit": "contain"}]]})", "/sections/0/0/fit: \"fit\": \"contain\" needs the box"},
    {"LineNeverFitsAPage", R"({"sections": [[{"paragraph": "x"}, {"paragraph": "tall", "line_height": 14400}]]})", "/sections/0/1: Page layout makes no progress"},
    {"ListUnknownStyle", R"({"sections": [[{"list": {"style": "circle", "items": ["x"]}}]]})", "/sections/0/0/list/style: expected one of \"bullet\", \"decimal\", \"lower-alpha\""},
    {"ListBulletOfNumbers", R"({"sections": [[{"list": {"style": "decimal", "bullet": "-", "items": ["x"]}}]]})", "/sections/0/0/list/bullet: \"bullet\" belongs to a list of style \"bullet\""},
    {"ListItemNumber", R"({"sections": [[{"list": {"items": ["x", 5]}}]]})", "/sections/0/0/list/items/1: expected an item: a text or an array of blocks, found the number 5"},
    {"ListWithoutItems", R"({"sections": [[{"list": {"style": "bullet"}}]]})", "/sections/0/0/list: missing key \"items\""},
    {"ListIndentTooWide", R"({"sections": [[{"list": {"indent": 600, "items": ["x"]}}]]})", "/sections/0/0/list/indent: the list's indent of 600 points leaves its items no room; the space available is 483 points"},
    {"NestedListBlockError", R"({"sections": [[{"list": {"items": [[{"list": {"items": [[{"paragraph": 1}]]}}]]}}]]})", "/sections/0/0/list/items/0/0/list/items/0/0/paragraph: expected a text or an array of runs"},
    {"UnknownLeader", R"({"sections": [[{"paragraph": ["Title", {"leader": "stars"}, "2"]}]]})", "/sections/0/0/paragraph/1/leader: expected one of \"dots\", \"dash\", \"line\", \"space\""},
    {"LetterSpacingTooWide", R"({"sections": [[{"paragraph": [{"text": "x", "letter_spacing": 200}]}]]})", "/sections/0/0/paragraph/0/letter_spacing: expected a number from -10 to 100 (points), found the number 200"},
    {"WatermarkTextAndImage", R"({"watermark": {"text": "DRAFT", "image": "picture.jpg"}})", "/watermark: a watermark has either \"text\" or \"image\""},
    {"WatermarkOpacityAboveOne", R"({"watermark": {"text": "DRAFT", "opacity": 1.5}})", "/watermark/opacity: expected a number from 0 to 1, found the number 1.5"},
    {"WatermarkUnknownPosition", R"({"watermark": {"text": "DRAFT", "position": "under"}})", "/watermark/position: expected one of \"behind\", \"over\""},
    {"WatermarkTextWithWidth", R"({"watermark": {"text": "DRAFT", "width": 100}})", "/watermark/width: \"width\" belongs to an image watermark"},
    {"WatermarkTwoLines", R"({"watermark": {"text": "DRAFT\nCOPY"}})", "/watermark/text: a watermark's text is one line"},
    {"LanguageNotATag", R"({"lang": "English"})", "/lang: expected a BCP 47 language tag such as \"en-US\" or \"de\", found the string \"English\""},
    {"LanguageAPath", R"({"sections": [[{"paragraph": [{"text": "x", "lang": "../de"}]}]]})", "/sections/0/0/paragraph/0/lang: expected a BCP 47 language tag"},
    {"HyphenateNotABool", R"({"sections": [[{"paragraph": "x", "hyphenate": "no"}]]})", "/sections/0/0/hyphenate: expected true or false"},
    {"UnknownStandard", R"({"standards": ["pdf/a-9z"]})", "/standards/0: Unknown standard \"pdf/a-9z\""},
    {"AccessibleWithoutTitle", R"({"lang": "en", "standards": ["pdf/ua-1"]})", "/standards: PDF/UA-1 needs a title"},
    {"AccessibleWithoutLanguage", R"({"info": {"title": "T"}, "standards": ["pdf/ua-1"]})", "/standards: PDF/UA-1 needs the document's language"},
    {"AccessiblePictureWithoutAlt", R"({"info": {"title": "T"}, "lang": "en", "standards": ["ua-1"], "sections": [[{"paragraph": "x"}, {"image": "picture.jpg", "width": 20}]]})", "/sections/0/1: PDF/UA-1 needs an alternative text for every picture"},
    {"HeadingLevelSeven", R"({"sections": [[{"paragraph": "x", "heading": 7}]]})", "/sections/0/0/heading: expected"},
    {"TaggedNotABool", R"({"tagged": "yes"})", "/tagged: expected true or false"},
    {"TwoArchivalLevels", R"({"standards": ["a-2b", "a-3b"]})", "/standards: A document meets one PDF/A level"},
    {"ArchivalAndProtected", R"({"security": {"bits": 128, "user": "u"}, "standards": ["pdf/a-2b"]})", "/standards: PDF/A-2b forbids encryption"},
    {"ArchivalAndReferencedFonts", R"({"fonts": "reference", "standards": ["pdf/a-3u"]})", "/standards: PDF/A-3u needs every font embedded"},
    {"AttachmentBelowPdfA3", R"({"standards": ["pdf/a-2b"], "attachments": [{"file": "in.json"}]})", "/attachments: PDF/A-2b allows no attached files"},
    {"AttachmentMissingFile", R"({"attachments": [{"file": "missing.csv"}]})", "/attachments/0/file: cannot read the attached file \"missing.csv\""},
    {"AttachmentWithoutFile", R"({"attachments": [{"name": "x.csv"}]})", "/attachments/0: missing key \"file\""},
    {"AttachmentUnknownRelationship", R"({"attachments": [{"file": "in.json", "relationship": "Parent"}]})", "/attachments/0/relationship: expected one of \"Source\""},
    {"AttachmentsTwiceOneName", R"({"attachments": [{"file": "in.json"}, {"file": "in.json"}]})", "/attachments/1: a second attached file named \"in.json\""},
    {"NegativePageWidth", R"({"page": {"width": -210, "height": 297}})", "/page/width: expected a number from 10 to 5080 (millimetres), found the number -210"},
    {"PageSizeAndWidth", R"({"page": {"size": "A4", "width": 100}})", "/page/width: give either \"size\" or \"width\" and \"height\""},
    {"UnknownPageSize", R"({"page": {"size": "A3"}})", "/page/size: expected one of \"A4\", \"Letter\", \"Legal\", found the string \"A3\""},
    {"NegativeMargin", R"({"page": {"margins": [10, -1, 10, 10]}})", "/page/margins/1: expected a number from 0 to 5080 (millimetres)"},
    {"MarginsTooWide", R"({"page": {"margins": [150, 10, 60, 10]}})", "/page/margins: the margins leave less than 10 mm of the 210 x 297 mm page"},
    {"NegativeFontSize", R"({"styles": {"small": {"size": -3}}})", "/styles/small/size: expected a number from 1 to 1000 (points), found the number -3"},
    {"NegativeColumnWidth", R"({"sections": [[{"table": {"widths": [100, -20], "rows": []}}]]})", "/sections/0/0/table/widths/1: expected a number from 1 to 14400 (points)"},
    {"ColumnsTooWide", R"({"sections": [[{"table": {"widths": [400, 400], "rows": []}}]]})", "/sections/0/0/table/widths: the columns are 800 points wide together; the space available is 483 points"},
    {"NegativeImageWidth", R"({"sections": [[{"image": "picture.jpg", "width": -40}]]})", "/sections/0/0/width: expected a number from 1 to 14400 (points), found the number -40"},
    {"ImageTooWide", R"({"sections": [[{"image": "picture.jpg", "width": 800}]]})", "/sections/0/0/width: the picture would be 800 points wide; the space available is 483 points"},
    {"TablePaddingTooWide", R"({"sections": [[{"table": {"widths": [100, 20], "padding": [10, 0, 10, 0], "rows": [["a", "b"]]}}]]})", "/sections/0/0/table/padding: the padding leaves no room in the narrowest column (20 points)"},
    {"NegativePadding", R"({"sections": [[{"paragraph": "x", "padding": -4}]]})", "/sections/0/0/padding: expected a number from 0 to 1000 (points), found the number -4"},
    {"UnknownStyle", R"({"styles": {"body": {"size": 10}}, "sections": [[{"paragraph": "x", "style": "heading"}]]})", "/sections/0/0/style: unknown style \"heading\"; the styles are \"body\""},
    {"UnknownRunStyle", R"({"sections": [[{"paragraph": [{"text": "x", "style": "h1"}]}]]})", "/sections/0/0/paragraph/0/style: unknown style \"h1\"; the document defines no styles"},
    {"MoreCellsThanWidths", R"({"sections": [[{"table": {"widths": [100, 100], "rows": [["a", "b"], {"cells": ["a", "b", "c"]}]}}]]})", "/sections/0/0/table/rows/1/cells: expected at most 2 cells (one per column width), found 3"},
    {"TwoHeaderRows", R"({"sections": [[{"table": {"widths": [100], "header_rows": 2, "rows": [["a"], ["b"], ["c"]]}}]]})", "/sections/0/0/table/header_rows: expected a number from 0 to 1, found the number 2"},
    {"HeaderWithoutRows", R"({"sections": [[{"table": {"widths": [100], "header_rows": 1, "rows": []}}]]})", "/sections/0/0/table/rows: expected at least 1 row for the header and footer rows, found 0"},
    {"BadColour", R"({"styles": {"h1": {"color": "navy"}}})", "/styles/h1/color: expected a colour \"#rrggbb\", found the string \"navy\""},
    {"BadAlign", R"({"sections": [[{"paragraph": "x", "align": "middle"}]]})", "/sections/0/0/align: expected one of \"left\", \"center\", \"right\", \"justify\", \"terminal\""},
    {"LinkToNoAnchor", R"({"sections": [[{"paragraph": [{"text": "see", "link": "chapter9"}]}]]})", "/sections/0/0/paragraph/0/link: no block has the anchor \"chapter9\""},
    {"BookmarkToNoAnchor", R"({"sections": [[{"paragraph": "x", "anchor": "a"}]], "outline": [{"title": "A", "anchor": "a", "children": [{"title": "B", "anchor": "b"}]}]})", "/outline/0/children/0/anchor: no block has the anchor \"b\""},
    {"BookmarkWithoutTitle", R"({"outline": [{"anchor": "a"}]})", "/outline/0: missing key \"title\""},
    {"DuplicateAnchor", R"({"sections": [[{"paragraph": "x", "anchor": "Intro"}], [{"paragraph": "y", "anchor": "intro"}]]})", "/sections/1/0/anchor: the anchor \"intro\" is already given at /sections/0/0/anchor"},
    {"SecurityBits", R"({"security": {"bits": 64}})", "/security/bits: expected 40, 128 or 256, found the number 64"},
    {"PasswordAesRefusedBySaslprep", R"({"security": {"bits": 256, "user": "a\u0007b"}})", "/security/user: The password cannot be used for 256-bit security: it holds a character that passwords may not contain (at character 2)"},
    {"ImageAlignJustify", R"({"sections": [[{"image": "picture.jpg", "align": "justify"}]]})", "/sections/0/0/align: expected one of \"left\", \"center\", \"right\", found the string \"justify\""},
    {"LineHeightZero", R"({"sections": [[{"paragraph": "x", "line_height": 0}]]})", "/sections/0/0/line_height: expected a number from 1 to 14400 (points), found the number 0"},
    {"StrikeNotBoolean", R"({"sections": [[{"paragraph": [{"text": "x", "strike": "yes"}]}]]})", "/sections/0/0/paragraph/0/strike: expected true or false"},
    {"BorderColour", R"({"sections": [[{"table": {"widths": [100], "border_color": "blue", "rows": [["a"]]}}]]})", "/sections/0/0/table/border_color: expected a colour \"#rrggbb\""},
    {"CellBorderSide", R"({"sections": [[{"table": {"widths": [100], "rows": [[{"content": "a", "border": {"middle": 1}}]]}}]]})", "/sections/0/0/table/rows/0/0/border/middle: unknown key \"middle\"; expected one of: left, top, right, bottom"},
    {"CellBorderWidth", R"({"sections": [[{"table": {"widths": [100], "rows": [[{"content": "a", "border": {"top": "thick"}}]]}}]]})", "/sections/0/0/table/rows/0/0/border/top: expected one of \"none\""},
    {"SecurityPermission", R"({"security": {"bits": 40, "permissions": ["print", "annotate"]}})", "/security/permissions/1: expected one of \"print\", \"copy\", \"modify\""},
    {"PasswordOutsideCodePage", R"({"security": {"bits": 128, "user": "пароль"}})", "/security/user: expected a password of characters of the Windows-1252 set"},
    {"FontsChoice", R"({"fonts": "subset"})", "/fonts: expected one of \"embed\", \"reference\""},
    {"TablesNestedTooDeep", NestedTables(17), ": tables are nested more than 16 deep"},
    {"NumberTooLarge", R"({"styles": {"h1": {"size": 1e400}}})", "/styles/h1/size: the number \"1e400\" is too large to be read"},
    {"NumberOfManyDigits", R"({"sections": [[{"paragraph": "x", "indent": )" + std::string(10000, '9') + "}]]}", "/sections/0/0/indent: the number \"9999"},
    {"NumberTooLargeInArray", R"({"page": {"margins": [1, 2, -1e999, 4]}})", "/page/margins/2: the number \"-1e999\" is too large"},
    {"DuplicateRootKey", R"({"sections": [[{"paragraph": "a"}]], "sections": []})", "/sections: the key \"sections\" is given twice in one object"},
    {"DuplicateBlockKey", R"({"sections": [[{"paragraph": "a"}, {"paragraph": "b", "paragraph": "c"}]]})", "/sections/0/1/paragraph: the key \"paragraph\" is given twice"},
    {"NulInText", R"({"sections": [[{"paragraph": ["x", {"text": "a\u0000b"}]}]]})", "/sections/0/0/paragraph/1/text: the text holds the character U+0000"},
    {"NulInTitle", R"({"info": {"title": "\u0000"}})", "/info/title: the text holds the character U+0000"},
    {"KeyWithSlash", R"({"styles": {"a/b": {"size": 0}}})", "/styles/a~1b/size: expected a number from 1 to 1000"},
};

// Adds nothing to the base class; TEST_P needs a fixture class, and the template argument gives
// GetParam its type.
class FoliumBadInput : public ::testing::TestWithParam<TBadInput> {};

// Prepares the folder, runs the command once and then checks the status, the message and the
// folder. The checks are EXPECTs, so one that fails does not hide the results of the others.
TEST_P(FoliumBadInput, NamesThePointerExitsWithTwoAndWritesNothing) {
  const TBadInput& c = GetParam();
  const std::string dir = test::ScratchDir();
  // The name in.json is part of the test data: NotAPicture uses this very file as a picture, and
  // the attachment rows attach it. Renaming it means changing those rows too.
  test::WriteFile(dir + "/in.json", c.json);
  // Rows that name picture.jpg need a real picture, or they would fail because it cannot be read
  // and not for the width, alignment or fit they are about. Without overwrite_existing, copy_file
  // throws when the folder still holds the copy of an earlier run.
  std::filesystem::copy_file(std::string(FOLIUM_TEST_DATA_DIR) + "/pictures/rgb.jpg", dir + "/picture.jpg",
                             std::filesystem::copy_options::overwrite_existing);
  const std::string out = dir + "/out.pdf";
  // A PDF left by an earlier run would make the checks below fail without the command having
  // written anything. Removing a file that does not exist is no error here.
  std::filesystem::remove(out);
  const test::TRun run = test::Run({FOLIUM_COMMAND, "render", dir + "/in.json", "-o", out});
  EXPECT_EQ(run.ExitCode, 2) << run.Output;
  // The pointer and the wording are checked together, so changing the text of an error in the
  // command means changing its row as well.
  EXPECT_NE(run.Output.find(c.says), std::string::npos) << "expected: " << c.says << "\nfound: " << run.Output;
  // Searching backwards from position 0 can only match at the very start, so this is a test for a
  // prefix. The output has to open with the program's name and the description's path just as it
  // was passed, with no other text before it.
  EXPECT_EQ(run.Output.rfind("folium: " + dir + "/in.json: ", 0), 0u) << run.Output;
  EXPECT_FALSE(std::filesystem::exists(out));
  // Nothing else was left beside it either (no temporary file): the folder
  // holds what the test put there.
  std::vector<std::string> names;
  // Only file names are kept, because the path of the scratch folder is not part of what is
  // compared.
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  // A directory iterator gives its entries in no particular order, while the comparison of vectors
  // depends on it.
  std::sort(names.begin(), names.end());
  // The outer parentheses keep the comma inside the braces from splitting the macro's arguments.
  // The expected names must stay in sorted order, and a new file prepared above has to be added
  // here.
  EXPECT_EQ(names, (std::vector<std::string>{"in.json", "picture.jpg"}));
}

// ValuesIn makes one test per row. In the lambda the outer param is GoogleTest's record of the
// case and the inner one is the row. Without the lambda the tests would be numbered, and a row
// inserted in the middle would shift the names of those after it.
INSTANTIATE_TEST_SUITE_P(Table, FoliumBadInput, ::testing::ValuesIn(kBadInputs),
                         [](const auto& param) { return std::string(param.param.name); });

// The table's test always starts without an output file, so it cannot tell whether a refused
// description would harm one that is already there. This test covers that.
TEST(FoliumCommand, AnInvalidDescriptionLeavesAnEarlierFileAsItWas) {
  const std::string dir = test::ScratchDir();
  // The JSON is well formed and the fault lies in a style that is not defined, so it shows only
  // once the content is looked at, not while the syntax is parsed.
  test::WriteFile(dir + "/in.json", R"({"sections": [[{"paragraph": "x", "style": "missing"}]]})");
  // Plain text stands in for a PDF; the command need not read it, and any rewriting of the file
  // would show.
  test::WriteFile(dir + "/out.pdf", "the earlier file");
  const test::TRun run = test::Run({FOLIUM_COMMAND, "render", dir + "/in.json", "-o", dir + "/out.pdf"});
  EXPECT_EQ(run.ExitCode, 2) << run.Output;
  // Comparing the content and not just the existence also catches a target that was emptied or
  // half written before the error was found.
  EXPECT_EQ(test::ReadFile(dir + "/out.pdf"), "the earlier file");
}

// These errors come from the arguments and not from the content of a description, yet they share
// status 2 with a refused description.
TEST(FoliumCommand, CommandLineMistakesExitWithTwo) {
  const std::string dir = test::ScratchDir();
  // An empty object is accepted as a description: the test of the unwritable target gets past it
  // and ends with 1. So the cases here that name this file fail for their arguments alone.
  test::WriteFile(dir + "/in.json", "{}");
  struct {
    // The arguments after the program's name. The first case has none and runs the bare command.
    std::vector<std::string> args;
    // A part of the expected message, looked for anywhere in the output.
    const char* says;
  } const cases[] = {
      {{}, "no command given"},
      {{"draw"}, "unknown command draw"},
      {{"render", dir + "/in.json"}, "no output file given"},
      {{"render", "-o", dir + "/out.pdf"}, "no description given"},
      {{"render", dir + "/in.json", "-o"}, "-o needs a file name"},
      {{"render", dir + "/in.json", "--pages", "3", "-o", dir + "/out.pdf"}, "unknown option --pages"},
      {{"render", dir + "/missing.json", "-o", dir + "/out.pdf"}, "missing.json: no such file"},
  };
  for (const auto& c : cases) {
    // Built anew for each case, so that no argument of one case carries over into the next.
    std::vector<std::string> argv{FOLIUM_COMMAND};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const test::TRun run = test::Run(argv);
    EXPECT_EQ(run.ExitCode, 2) << run.Output;
    EXPECT_NE(run.Output.find(c.says), std::string::npos) << run.Output;
  }
  // One check after the loop is enough: the cases that name an output all name this path, so a
  // file written by one of them would show up here.
  EXPECT_FALSE(std::filesystem::exists(dir + "/out.pdf"));
}

// Status 1 tells a caller that the input was in order and the writing failed, where 2 means that
// the description or the arguments must be changed.
TEST(FoliumCommand, AnUnwritableTargetExitsWithOne) {
  const std::string dir = test::ScratchDir();
  test::WriteFile(dir + "/in.json", "{}");
  // None of these folders exist below the scratch folder, and the command is expected to fail and
  // not to create them.
  const test::TRun run = test::Run({FOLIUM_COMMAND, "render", dir + "/in.json", "-o", dir + "/no/such/folder/out.pdf"});
  EXPECT_EQ(run.ExitCode, 1) << run.Output;
  // Only the name of the target is required, which leaves the wording of the reason open.
  EXPECT_NE(run.Output.find("out.pdf"), std::string::npos) << run.Output;
}

}  // namespace
}  // namespace folium
