/*
 * Builds small PDF documents in memory, generates them and compares the bytes with expected
 * headers, cross-reference offsets, dates, identifiers and encryption entries. Most documents pass
 * through Generated, which also has qpdf read the saved file; ReproducibleFile returns the bytes
 * alone, for comparing one document with another. Tests on the fixture use its ready context and
 * stream, while those that need their own key length, options or context order construct contexts
 * themselves. Some tests change state outside their own documents: the stack of current contexts,
 * the thread's font set and the SOURCE_DATE_EPOCH variable, which a scope object puts back.
 */
#include <folium/pdf/context.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <regex>
#include <string>

#include <folium/fonts/font_manager.h>
#include <folium/pdf/page.h>
#include <folium/platform/font.h>
#include <folium/platform/stream.h>

#include "pdf/pdf_fixture.h"
#include "security/md5.h"
#include "security/standard_security.h"

#include "support/test_support.h"

namespace folium {
namespace {

using test::PdfTest;

// Generates the file, has qpdf check it, and returns its bytes.
std::string Generated(TPdfContext& context, TMemoryStream& stream) {
  context.Generate(true);
  const std::string path = test::ScratchFile("out.pdf");
  stream.SaveToFile(path);
  // A non-empty key means the file is encrypted, and qpdf is then given the password "u". A
  // protected context passed in here must therefore have "u" as a password that opens it.
  test::ExpectQpdfCheck(path, context.GetEncryptKey().empty() ? "" : "u");
  return stream.Data();
}

// The numbers in the expected text depend on each other, so a changed byte shifts all that
// follows. Object 1 starts at 15, after 9 bytes of version line and 6 of binary marker. Object 5
// starts at 472 and takes 30 bytes of header, 21 of content and 17 of ending, which puts the table
// at 540, the value after startxref.
TEST_F(PdfTest, OnePageDocumentIsExactlyAsExpected) {
  context->SetDocInfo("Folium Suite 2.0.0.0", "", "T", "", "", "");
  context->AddPage();
  const std::string file = Generated(*context, *stream);
  const std::string expected =
      "%PDF-1.0\n"
      "%\x80\x81\x82\x83\n"
      "1 0 obj <</Type /Catalog /Pages 3 0 R /ViewerPreferences <</FitWindow true>>>> endobj\n"
      "2 0 obj <</Producer (Folium Suite 2.0.0.0) /Creator () /Title (T) /Author () /Subject () /Keywords () "
      "/CreationDate (D:20261215090507+01'00') /ModDate (D:20261215090507+01'00')>> endobj\n"
      "3 0 obj <</Type /Pages /Kids [4 0 R] /Count 1 /Resources <</ProcSet [/PDF /Text /ImageC]>>>> endobj\n"
      "4 0 obj <</Type /Page /Parent 3 0 R /Contents 5 0 R /MediaBox [0 0 595 842]>> endobj\n"
      "5 0 obj <</Length 21>> stream\n"
      "1 0 0 -1 0 842 cm 2 Jendstream endobj\n"
      "xref\n"
      "0 6\n"
      "0000000000 65535 f \n"
      "0000000015 00000 n \n"
      "0000000101 00000 n \n"
      "0000000287 00000 n \n"
      "0000000387 00000 n \n"
      "0000000472 00000 n \n"
      "trailer\n"
      "<</Root 1 0 R /Info 2 0 R /ID [(0123456789abcdef) (0123456789abcdef)] /Size 6>>\n"
      "startxref\n"
      "540\n"
      "%%EOF\n";
  EXPECT_EQ(file, expected);
}

TEST_F(PdfTest, CrossReferenceOffsetsPointAtObjectHeaders) {
  for (int i = 0; i < 5; ++i) context->AddPage();
  const std::string file = Generated(*context, *stream);
  // The "0 " after the keyword picks the table itself: the later "startxref" also ends in "xref"
  // but is followed by the table's offset.
  const size_t xref = file.rfind("xref\n0 ");
  ASSERT_NE(xref, std::string::npos);
  // Entry 0 is the free one, "65535 f", and does not match, so the first match belongs to object 1
  // and the counter equals the object number.
  const std::regex entry("(\\d{10}) 00000 n \n");
  int number = 0;
  for (auto it = std::sregex_iterator(file.begin() + static_cast<long>(xref), file.end(), entry);
       it != std::sregex_iterator(); ++it) {
    ++number;
    const size_t offset = std::stoul((*it)[1]);
    // The 7 is the length of " 0 obj "; the number's own digits are added so that objects from 10
    // on are compared in full.
    EXPECT_EQ(file.compare(offset, std::to_string(number).size() + 7, std::to_string(number) + " 0 obj "), 0)
        << "object " << number;
  }
  // As many entries as the context has indirect objects: none is left out of the table.
  EXPECT_EQ(number, context->IndirectCount());
  EXPECT_NE(file.find("startxref\n" + std::to_string(xref) + "\n%%EOF\n"), std::string::npos);
}

TEST_F(PdfTest, GenerateReplacesWhatTheStreamHeld) {
  // The filler is far longer than a one-page file, so a stream that was overwritten but not cut
  // short would still end in tildes.
  stream->WriteString(std::string(100000, '~'));
  context->AddPage();
  const std::string file = Generated(*context, *stream);
  EXPECT_EQ(file.substr(0, 9), "%PDF-1.0\n");
  EXPECT_EQ(file.find('~'), std::string::npos);
}

// The bias is in minutes and is what must be added to local time to get UTC, so its sign is the
// reverse of the printed offset: -60 gives +01'00' and 330 gives -05'30'. A zero bias prints with
// a minus. The text opens a parenthesis that it does not close.
TEST(PdfDateText, StandardBiasBecomesTheOffset) {
  TPdfDateTime t;
  t.Year = 2026; t.Month = 3; t.Day = 4; t.Hour = 5; t.Minute = 6; t.Second = 7;
  const struct {
    int32_t bias;
    const char* text;
  } cases[] = {{-60, "(D:20260304050607+01'00'"}, {330, "(D:20260304050607-05'30'"}, {0, "(D:20260304050607-00'00'"}};
  for (const auto& c : cases) {
    t.Bias = c.bias;
    EXPECT_EQ(PdfDateText(t), c.text);
  }
}

TEST(PdfContext, OutputIsReproducibleOnlyWithFixedSources) {
  auto make = [] {
    TMemoryStream s;
    TPdfContext c(&s, 595, 842, 128, kPermissionsNone, "o", "u", test::Reproducible());
    c.SetDocInfo("P", "C", "T", "A", "S", "K");
    c.AddPage()->Write(" 0 0 m 10 10 l S");
    return Generated(c, s);
  };
  // Each call has its own stream and context, so equal bytes show that nothing carries over from
  // one document to the next, even with encryption on.
  EXPECT_EQ(make(), make());
  TMemoryStream a, b;
  TPdfContext ca(&a, 10, 10, 0, 0, "", "");
  const std::string idA = ca.GetFileId();
  TPdfContext cb(&b, 10, 10, 0, 0, "", "");
  EXPECT_EQ(idA.size(), 16u);
  EXPECT_NE(idA, cb.GetFileId());
}

// SOURCE_DATE_EPOCH as given for one scope (unset when null), as it was after.
class TSourceDateEpoch {
 public:
  // The old value is copied into a string before Set runs, because changing the variable may
  // invalidate the pointer getenv returned. FOld stays empty if the variable was not set, which
  // keeps "unset" apart from "set to an empty string" when the destructor restores it.
  explicit TSourceDateEpoch(const char* value) {
    if (const char* old = std::getenv("SOURCE_DATE_EPOCH")) FOld = old;
    Set(value);
  }
  ~TSourceDateEpoch() { Set(FOld ? FOld->c_str() : nullptr); }
  // A copy would restore the old value a second time, at the end of some other scope.
  TSourceDateEpoch(const TSourceDateEpoch&) = delete;
  TSourceDateEpoch& operator=(const TSourceDateEpoch&) = delete;

 private:
  // The environment belongs to the whole process, so the value is seen by all code that runs
  // during the scope, not just by the test that made it.
  static void Set(const char* value) {
    if (value != nullptr)
      setenv("SOURCE_DATE_EPOCH", value, 1);
    else
      unsetenv("SOURCE_DATE_EPOCH");
  }
  std::optional<std::string> FOld;
};

// A small document of the given text with a moment of its own (or, with no
// epoch, whatever the environment gives); keyBits 0 leaves it unprotected.
std::string ReproducibleFile(int32_t keyBits, const std::string& text, std::optional<int64_t> epoch,
                             const std::string& owner = "o", const std::string& user = "u") {
  TMemoryStream s;
  TPdfOptions options;
  options.Epoch = epoch;
  TPdfContext c(&s, 595, 842, keyBits, kPermissionsNone, owner, user, options);
  c.SetDocInfo("P", "C", text, "A", "S", "K");
  c.AddPage()->Write(" 0 0 m 10 10 l S");
  // The text goes into the catalog as well as the title, so two texts give documents that differ
  // in more than their information dictionary.
  c.GetCatalog()->Add("Text", c.NewString(text));
  c.Generate(true);
  return s.Data();
}

// The first element of the trailer's /ID.
std::string TrailerId(const std::string& file) {
  // Matches an identifier written as 32 upper-case hex digits, which is 16 bytes; one written as a
  // literal in parentheses does not match. In that case the expectation fails and the result is an
  // empty string, since a failed search leaves no group to read.
  std::smatch m;
  EXPECT_TRUE(std::regex_search(file, m, std::regex("/ID \\[<([0-9A-F]{32})>")));
  return m.size() > 1 ? m[1].str() : std::string();
}

TEST(PdfContext, ReproducibleDocumentsTakeTheirIdentifierFromTheirContent) {
  constexpr int64_t kEpoch = 1700000000;  // 2023-11-14 22:13:20 UTC
  for (const int32_t bits : {0, 40, 128, 256}) {
    SCOPED_TRACE("key bits " + std::to_string(bits));
    const std::string a = ReproducibleFile(bits, "first", kEpoch);
    EXPECT_EQ(a, ReproducibleFile(bits, "first", kEpoch));
    const std::string b = ReproducibleFile(bits, "second", kEpoch);
    EXPECT_NE(TrailerId(a), TrailerId(b));
    // Other passwords, other keys: the same content is encrypted otherwise.
    if (bits != 0) {
      EXPECT_NE(a, ReproducibleFile(bits, "first", kEpoch, "o2", "u2"));
    }
    const std::string path = test::ScratchFile("reproducible-" + std::to_string(bits) + ".pdf");
    test::WriteFile(path, a);
    // Both the user and the owner password must open the file. Without protection both rounds pass
    // an empty password.
    for (const std::string password : {"u", "o"}) test::ExpectQpdfCheck(path, bits == 0 ? "" : password);
    // The dates are the moment in UT, whatever the time zone.
    EXPECT_NE(test::QpdfNormalForm(path, bits == 0 ? "" : "o").find("/CreationDate (D:20231114221320Z)"),
              std::string::npos);
    if (bits == 0) {
      // Unprotected: the MD5 of every byte before the trailer.
      TMD5 md5;
      // The hashed range includes the cross-reference table and stops short of the trailer, which
      // holds the identifier and so cannot be part of its own digest. With 40 and 128 bits the
      // identifier takes part in deriving the key and must exist before the encrypted bytes do,
      // hence the check on unprotected files alone.
      md5.Update(std::string_view(a).substr(0, a.rfind("trailer\n")));
      EXPECT_EQ(TrailerId(a), md5.DigestAscii());
    }
  }
}

TEST(PdfContext, SourceDateEpochMakesOutputReproducible) {
  {
    const TSourceDateEpoch env("1700000000");
    // The environment's moment gives what the document setting gives.
    for (const int32_t bits : {0, 128, 256})
      EXPECT_EQ(ReproducibleFile(bits, "text", std::nullopt), ReproducibleFile(bits, "text", 1700000000));
    // The document's own setting wins over the environment.
    EXPECT_NE(ReproducibleFile(0, "text", 1), ReproducibleFile(0, "text", std::nullopt));
  }
  // Covers text, a sign, a fraction, blanks on either side, the first second of the year 10000,
  // which is one past kLastPdfEpoch, and a number too large for 64 bits.
  for (const char* bad : {"abc", "-1", "1.5", " 17", "17 ", "253402300800", "99999999999999999999"}) {
    const TSourceDateEpoch env(bad);
    EXPECT_EQ(test::ErrorCodeOf([] { ReproducibleFile(0, "text", std::nullopt); }), TErrorCode::kInvalidArgument)
        << bad;
  }
  // A moment set in the options is checked for range like one from the environment.
  EXPECT_EQ(test::ErrorCodeOf([] { ReproducibleFile(0, "text", -1); }), TErrorCode::kInvalidArgument);
  // An empty variable counts as unset: no moment is fixed, so two runs over the same content get
  // different identifiers.
  for (const char* unset : {static_cast<const char*>(nullptr), ""}) {
    const TSourceDateEpoch env(unset);
    EXPECT_NE(TrailerId(ReproducibleFile(0, "text", std::nullopt)), TrailerId(ReproducibleFile(0, "text", std::nullopt)));
  }
}

// The cases are both ends of the accepted range, a leap day in a century year (29 February 2000)
// and an ordinary moment. The suffix is Z, with no offset.
TEST(PdfContext, EpochsBecomeUniversalDates) {
  const struct {
    int64_t epoch;
    const char* text;
  } cases[] = {{0, "(D:19700101000000Z"},
               {951782400, "(D:20000229000000Z"},
               {1700000000, "(D:20231114221320Z"},
               {kLastPdfEpoch, "(D:99991231235959Z"}};
  for (const auto& c : cases) EXPECT_EQ(PdfDateText(PdfDateTimeFromEpoch(c.epoch)), c.text);
}

// This works without the fixture, whose own context would stay on the stack and spoil the checks
// for null.
TEST(PdfContext, TheLastContextCreatedIsCurrentUntilItEnds) {
  TMemoryStream s;
  auto first = std::make_unique<TPdfContext>(&s, 10, 10, 0, 0, "", "");
  {
    TPdfContext second(&s, 10, 10, 0, 0, "", "");
    EXPECT_EQ(PdfContext(), &second);
    EXPECT_EQ(TPdfObject::Create(1)->GetContext(), &second);
    // The typed factories make objects for their own document, current or not.
    EXPECT_EQ(first->NewInteger(1)->GetContext(), first.get());
  }
  // The first is current again when the second ends.
  EXPECT_EQ(PdfContext(), first.get());
  EXPECT_EQ(TPdfObject::Create(1)->GetContext(), first.get());
  first.reset();
  EXPECT_EQ(PdfContext(), nullptr);

  // Ended out of turn: the one below the current one leaves the stack.
  auto a = std::make_unique<TPdfContext>(&s, 10, 10, 0, 0, "", "");
  auto b = std::make_unique<TPdfContext>(&s, 10, 10, 0, 0, "", "");
  a.reset();
  EXPECT_EQ(PdfContext(), b.get());
  b.reset();
  // Null here shows that the context ended out of turn really left the stack; otherwise it would
  // have become current again after its destruction.
  EXPECT_EQ(PdfContext(), nullptr);
}

// The document measures and records its text in the font set it is given,
// not in the thread's.
TEST(PdfContext, MeasuresWithTheFontSetItIsGiven) {
  test::UseTestFonts();
  TFontManager& threads = FontManager();
  threads.SelectFont("Arial", false, false);
  // Declared before the context, which is given its address and so must be destroyed first; locals
  // are destroyed in reverse order.
  TFontManager own(FontRegistry());
  TPdfOptions options;
  options.Fonts = &own;
  TMemoryStream s;
  TPdfContext c(&s, 100, 100, 0, 0, "", "", options);
  EXPECT_EQ(&c.GetFonts(), &own);
  TFont courier;
  courier.SetName(u"Courier New");
  courier.SetSize(10);
  c.SetFont(courier);
  EXPECT_GT(c.StringWidth(u"W"), 0);
  ASSERT_NE(own.CurrentFont(), nullptr);
  EXPECT_EQ(own.CurrentFont()->Family, "Courier New");
  // Arial was selected in the thread's set beforehand, so a measurement that went to the wrong set
  // would show up here as Courier New.
  EXPECT_EQ(threads.CurrentFont()->Family, "Arial");
}

// Each factory's full form, including values the text rule of Create cannot
// make (the name /true, a string without a leading parenthesis in its text).
TEST_F(PdfTest, TypedFactoriesWriteWhatTheirTypeSays) {
  // In names, a blank, #, parentheses, slash, percent and bytes outside ASCII become # and two hex
  // digits, so "A B" is written A#20B. Strings escape their parentheses with a backslash instead,
  // and NewText writes UTF-16 in hex after the mark FEFF.
  TPdfContext& c = *context;
  struct TCase {
    TPdfObject* obj;
    std::string full;
  } cases[] = {
      {c.NewName("Type"), "/Type"},
      {c.NewName("true"), "/true"},
      {c.NewName("A B#(x)/%"), "/A#20B#23#28x#29#2F#25"},
      {c.NewName("caf\xE9"), "/caf#E9"},
      {c.NewName(""), "/"},
      {c.NewString("true"), "(true)"},
      {c.NewString("a(b)"), "(a\\(b\\))"},
      {c.NewText(u"\u00E9"), "<FEFF00E9>"},
      {c.NewInteger(-7), "-7"},
      {c.NewReal(0.5), "0.5"},
      {c.NewBoolean(false), "false"},
      {c.NewArray({1, "Name"}), "[1 /Name]"},
      {c.NewDictionary({"Key", c.NewString("v")}), "<</Key (v)>>"},
  };
  for (const TCase& k : cases) {
    EXPECT_EQ(k.obj->GetContext(), &c);
    EXPECT_EQ(Full(k.obj), k.full);
  }
}

// Key lengths: requested bits, then the expected V, R and "Length".
struct TKeyCase {
  int32_t bits, v, r, length;
};

class EncryptionTest : public ::testing::TestWithParam<TKeyCase> {};

TEST_P(EncryptionTest, DictionaryAndNumbering) {
  const TKeyCase k = GetParam();
  TMemoryStream s;
  TPdfContext c(&s, 595, 842, k.bits, kPermissionsNone, "o", "u", test::Reproducible());
  c.AddPage();
  const std::string f = Generated(c, s);
  // The encryption dictionary takes number 3, which is the page tree's in an unprotected file, so
  // the pages move to 4.
  EXPECT_NE(f.find("3 0 obj <</Filter /Standard /V " + std::to_string(k.v) + " /Length " +
                   std::to_string(k.length) + " /R " + std::to_string(k.r) + " /P 2147479744 /O <"),
            std::string::npos);
  EXPECT_NE(f.find("/Pages 4 0 R"), std::string::npos);
  EXPECT_NE(f.find("/Encrypt 3 0 R /Size"), std::string::npos);
  // The identifier in the trailer is never encrypted.
  EXPECT_NE(f.find("/ID [(0123456789abcdef) (0123456789abcdef)]"), std::string::npos);
  // The length in the dictionary is in bits and the key is in bytes: 128 gives 16.
  EXPECT_EQ(c.GetEncryptKey().size(), static_cast<size_t>(k.length / 8));
}

// Requests between the supported lengths are adjusted: 8 bits are raised to 40, and 192 are
// lowered to 128 and give the same V and R as 128.
INSTANTIATE_TEST_SUITE_P(KeyLengths, EncryptionTest,
                         ::testing::Values(TKeyCase{40, 1, 2, 40}, TKeyCase{128, 2, 3, 128},
                                           TKeyCase{192, 2, 3, 128}, TKeyCase{8, 1, 2, 40},
                                           TKeyCase{256, 5, 6, 256}));  // 256 bits: AES-256

}  // namespace
}  // namespace folium
