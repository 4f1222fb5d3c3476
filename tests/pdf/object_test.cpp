/*
 * Pins the exact text printed for PDF values, arrays, dictionaries and streams, plain and
 * encrypted. Objects are created under the fixture's current context, then compared through Full,
 * which yields an object's own body, or Used, which yields the form it takes inside another.
 * GetRef gives an object its number, which changes both what its owners print and which number
 * encrypts the strings below it, so its place among the calls matters. One encryption test also
 * swaps the global debug hook and has to put it back.
 */
#include <folium/pdf/object.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <folium/core/exception.h>

#include "pdf/pdf_fixture.h"
#include "security/standard_security.h"

namespace folium {
namespace {

using test::PdfTest;

// The first character picks the kind: an opening bracket makes a string, whose closing bracket the
// caller leaves out, while bare text becomes a name, apart from true and false. One byte outside
// the printable range turns the whole string to hex, so "A\n" gives <410A> with the A encoded too,
// yet 0x7F still goes out literally.
TEST_F(PdfTest, SimpleValuesPrintTheirBodies) {
  const struct {
    std::string text;
    std::string printed;
  } cases[] = {
      {"Page", "/Page"},
      {"a b", "/a b"},  // names are not escaped
      {"true", "true"},
      {"false", "false"},
      {"(true", "(true)"},
      {"(", "()"},
      {"(a(b)c\\d", "(a\\(b\\)c\\\\d)"},
      {std::string("(x\x7F", 3), std::string("(x\x7F)", 4)},
      {std::string("(A\n", 3), "<410A>"},
      {"(\x80\xFF", "<80FF>"},
      {std::string("(\0", 2), "<00>"},
  };
  for (const auto& c : cases) EXPECT_EQ(Full(TPdfObject::Create(c.text)), c.printed) << c.text;
  EXPECT_EQ(Full(TPdfObject::Create(-12)), "-12");
  EXPECT_EQ(Full(TPdfObject::Create(0.001)), "0.001");
  EXPECT_EQ(Full(TPdfObject::Create(2.0)), "2");
}

// Printable ASCII stays a literal string with its brackets escaped. Anything else makes the whole
// text big-endian UTF-16 behind the mark FEFF, so U+1F600 becomes the pair D83D DE00, and a lone
// surrogate is replaced by FFFD.
TEST_F(PdfTest, TextStringsBeyondAsciiGoOutAsUtf16) {
  const struct {
    std::u16string text;
    std::string printed;
  } cases[] = {
      {u"", "()"},
      {u"Plain (ASCII) ~", "(Plain \\(ASCII\\) ~)"},
      {u"\u00E9", "<FEFF00E9>"},
      {u"A\n", "<FEFF0041000A>"},  // a control character is outside printable ASCII too
      {u"\u20AC\U0001F600", "<FEFF20ACD83DDE00>"},
      {std::u16string(1, u'\xD83D') + u"x", "<FEFFFFFD0078>"},  // an unpaired surrogate
  };
  for (const auto& c : cases) EXPECT_EQ(Full(TPdfObject::CreateText(c.text)), c.printed) << c.printed;
}

TEST_F(PdfTest, DictionaryPrintsInlineUntilNumbered) {
  TPdfDictionary* inner = TPdfDictionary::Create({"FitWindow", "true"});
  TPdfArray* arr = TPdfArray::Create({0, 0, 595, 842});
  TPdfDictionary* outer = TPdfDictionary::Create({"A", inner, "B", arr, "C", TPdfObject::Create(1.5)});
  EXPECT_EQ(Full(outer), "<</A <</FitWindow true>> /B [0 0 595 842] /C 1.5>>");
  // The call is made for its side effect as well: once inner has a number, the same outer prints a
  // reference to it. The array was never numbered and stays inline.
  const std::string ref = inner->GetRef();
  EXPECT_EQ(Full(outer), "<</A " + ref + " 0 R /B [0 0 595 842] /C 1.5>>");
  // A dictionary with "Type" or "Parent" always prints as a reference.
  TPdfDictionary* typed = TPdfDictionary::Create("Page");
  TPdfDictionary* child = TPdfDictionary::Create({"Parent", typed});
  EXPECT_EQ(Used(typed), typed->GetRef() + " 0 R");
  EXPECT_EQ(Used(child), child->GetRef() + " 0 R");
  EXPECT_EQ(Full(child), "<</Parent " + typed->GetRef() + " 0 R>>");
}

// Adding an existing key replaces the value in its slot: A goes from 1 to 3 and B from 2 to 5
// without moving, so C, the one new key, lands at index 2 and the count is 3.
TEST_F(PdfTest, RepeatedKeyKeepsItsPlace) {
  TPdfDictionary* d = TPdfDictionary::Create({"A", 1, "B", 2});
  d->Add("A", TPdfObject::Create(3));
  d->Add({"C", 4, "B", 5});
  EXPECT_EQ(Full(d), "<</A 3 /B 5 /C 4>>");
  EXPECT_EQ(d->Count(), 3);
  int32_t index = -1;
  EXPECT_TRUE(d->Find("C", index));
  EXPECT_EQ(index, 2);
  EXPECT_FALSE(d->Find("c", index));  // keys are case-sensitive
  EXPECT_EQ(d->GetItems("Z"), nullptr);
}

TEST_F(PdfTest, ArgumentListsAcceptTheTabledTags) {
  TPdfArray* a = TPdfArray::Create({1, 2.5, "Name", "(str", u"wide", char16_t(u'x'), TPdfObject::Create(7)});
  EXPECT_EQ(Full(a), "[1 2.5 /Name (str) /wide /x 7]");
  // An odd trailing key is ignored; keys may be characters or UTF-16.
  TPdfDictionary* d = TPdfDictionary::Create({'K', 1, u"W", "V", "Odd"});
  EXPECT_EQ(Full(d), "<</K 1 /W /V>>");
}

// The number in these messages is the type tag of the refused argument: 1 for a boolean, 12 for
// vtCurrency, 3 for a real. Arrays take a bare real, but a dictionary value has to be wrapped with
// TPdfObject::Create first.
TEST_F(PdfTest, ModelErrorsCarryTheirMessages) {
  // Each is a call the model does not allow: misuse, whatever the message.
  auto message = [](auto&& f) -> std::string {
    try {
      f();
    } catch (const EFolium& e) {
      EXPECT_EQ(e.Code(), TErrorCode::kMisuse) << e.what();
      return e.what();
    }
    // Returned when nothing was thrown, so that a missing error shows up as a readable mismatch.
    return "no error";
  };
  EXPECT_EQ(message([] { TPdfArray::Create({true}); }), "Internal error: Unknown type 1 in open array");
  EXPECT_EQ(message([] { TPdfArray::Create({TPdfArg::OfType(vtCurrency)}); }),
            "Internal error: Unknown type 12 in open array");
  EXPECT_EQ(message([] { TPdfDictionary::Create({0, 1}); }), "Internal error: Wrong sequence of dictionary params");
  EXPECT_EQ(message([] { TPdfDictionary::Create({"K", 1.5}); }),
            "Internal error: Unknown type 3 in dictionary open array");
  EXPECT_EQ(message([] { TPdfDictionary::Create({"K", false}); }),
            "Internal error: Unknown type 1 in dictionary open array");
  EXPECT_EQ(message([&] { Full(TPdfObject::Create()); }), "Internal error: Print body was not defined");
  EXPECT_THROW(TPdfArray::Create({static_cast<TPdfObject*>(nullptr)}), EInvalidCast);
  // Has to stay last: without a context no further object can be created in this test.
  context.reset();
  EXPECT_EQ(message([] { TPdfObject::Create(1); }), "Internal error: Default pdf context is not specified");
}

TEST_F(PdfTest, StreamCompressionNeedsToSaveTwentyBytes) {
  TPdfStream* empty = TPdfStream::Create();
  empty->GetRef();
  EXPECT_EQ(Full(empty), "<</Length 0>> stream\nendstream");

  // Find data whose compressed form saves exactly 20 bytes, and data that saves 19.
  std::string saves20, saves19;
  // The fixed seed makes the search repeatable. Noise bytes hardly compress and the run of 'z'
  // does, so varying both lengths moves the saving in small steps: 150 bytes packing to 130 would
  // serve as saves20, packing to 131 as saves19.
  uint32_t seed = 1;
  for (int zeros = 0; zeros < 200 && (saves20.empty() || saves19.empty()); ++zeros) {
    for (int noise = 60; noise < 140; ++noise) {
      std::string data;
      for (int i = 0; i < noise; ++i) {
        seed = seed * 1103515245u + 12345u;
        data += static_cast<char>(seed >> 16);
      }
      data.append(static_cast<size_t>(zeros), 'z');
      const size_t packed = CompressStr(data).size();
      if (packed + 20 == data.size() && saves20.empty()) saves20 = data;
      if (packed + 19 == data.size() && saves19.empty()) saves19 = data;
    }
  }
  // Fatal on purpose: with an empty saves20 the subtraction of 20 further down would wrap around.
  ASSERT_FALSE(saves20.empty());
  ASSERT_FALSE(saves19.empty());

  TPdfStream* raw = TPdfStream::Create();
  raw->Write(saves19);
  raw->GetRef();
  EXPECT_EQ(Full(raw), "<</Length " + std::to_string(saves19.size()) + ">> stream\n" + saves19 + "endstream");

  TPdfStream* packed = TPdfStream::Create();
  packed->Write(saves20);
  packed->GetRef();
  const size_t n = saves20.size() - 20;
  // Length1 holds the size before compression and Length the size of the bytes that follow.
  EXPECT_EQ(Full(packed), "<</Length1 " + std::to_string(saves20.size()) + " /Filter /FlateDecode /Length " +
                              std::to_string(n) + ">> stream\n" + CompressStr(saves20) + "endstream");
}

// A thousand equal bytes would compress well past the threshold, so only the Filter entry already
// present keeps the data as written.
TEST_F(PdfTest, ProducerEncodedStreamGoesOutUnchanged) {
  TPdfStream* s = TPdfStream::Create({"Filter", "DCTDecode"});
  const std::string data(1000, 'j');
  s->Write(data);
  s->GetRef();
  EXPECT_EQ(Full(s), "<</Filter /DCTDecode /Length 1000>> stream\n" + data + "endstream");
}

TEST_F(PdfTest, WriteFmtUsesPointAndFixedDecimals) {
  TPdfStream* s = TPdfStream::Create();
  // 128 / 255 is 0.50196, hence 0.502 at three decimals.
  s->WriteFmt(" %1.3f %1.3f %1.3f rg", {1.0, 128 / 255.0, 0.0});
  s->WriteFmt(" %.2f %.2f Td %d %s %5d|%-3s|%%", {72.0, -45.0, -7, "/F1", 42, "ab"});
  EXPECT_EQ(s->GetData(), " 1.000 0.502 0.000 rg 72.00 -45.00 Td -7 /F1    42|ab |%");
  // An argument of the wrong type, a missing argument and an unknown conversion each throw.
  EXPECT_THROW(s->WriteFmt("%d", {"text"}), EFolium);
  EXPECT_THROW(s->WriteFmt("%d %d", {1}), EFolium);
  EXPECT_THROW(s->WriteFmt("%q", {1}), EFolium);
}

// Replaces the base SetUp instead of extending it, so the context is opened once, with encryption.
// The 128 is in bits, which gives the 16-byte key checked below.
class EncryptedPdfTest : public PdfTest {
 protected:
  void SetUp() override { Open(128); }
};

std::vector<std::string> gTrace;
void Collect(std::string_view fmt, TPdfArgs args) { gTrace.push_back(FormatPdf(fmt, args)); }

TEST_F(EncryptedPdfTest, StringsUseTheNearestNumberedOwner) {
  const std::string& key = context->GetEncryptKey();
  ASSERT_EQ(key.size(), 16u);
  TPdfObject* s = TPdfObject::Create("(secret");
  TPdfDictionary* inner = TPdfDictionary::Create({"S", s});
  TPdfDictionary* outer = TPdfDictionary::Create({"Inner", inner});
  const int32_t n = std::stoi(outer->GetRef());
  // The expected side prints the ciphertext as a string without an owner. Such a string is not
  // encrypted again, but it goes through the same choice between literal and hex, so both sides
  // compare equal.
  EXPECT_EQ(Full(s), Full(TPdfObject::Create("(" + Encrypt("secret", n, key))));
  // Once the inner dictionary has its own number, that number is used.
  const int32_t m = std::stoi(inner->GetRef());
  EXPECT_EQ(Full(s), Full(TPdfObject::Create("(" + Encrypt("secret", m, key))));

  // Strings inside the encryption dictionary and the trailer stay clear; the
  // trace hook hears of the unencrypted ones that have no owner at all.
  gTrace.clear();
  debug = Collect;
  TPdfObject* id = TPdfObject::Create("(abc");
  TPdfArray* loose = TPdfArray::Create({id});
  (void)loose;
  EXPECT_EQ(Full(id), "(abc)");
  TPdfObject* inCrypt = TPdfObject::Create("(xyz");
  context->GetCrypt()->Add("Test", inCrypt);
  EXPECT_EQ(Full(inCrypt), "(xyz)");
  // The hook is global, so it is put back before the test ends, or later tests would go on filling
  // gTrace.
  debug = _debug;
  EXPECT_EQ(gTrace, (std::vector<std::string>{"uncr abc", "uncr xyz"}));
}

// Compression has to come first, since encrypted bytes no longer compress. Length is the packed
// size, which is right only as long as encryption keeps the byte count.
TEST_F(EncryptedPdfTest, StreamDataIsEncryptedAfterCompression) {
  TPdfStream* s = TPdfStream::Create();
  const std::string data(500, 'a');
  s->Write(data);
  const int32_t n = std::stoi(s->GetRef());
  const std::string packed = CompressStr(data);
  EXPECT_EQ(Full(s), "<</Length1 500 /Filter /FlateDecode /Length " + std::to_string(packed.size()) +
                         ">> stream\n" + Encrypt(packed, n, context->GetEncryptKey()) + "endstream");
}

}  // namespace
}  // namespace folium
