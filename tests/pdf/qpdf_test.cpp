// Files written by the document context, judged by qpdf: validity, and
// protected files opened with the user and the owner password.

#include <gtest/gtest.h>

#include <string>

#include <folium/pdf/context.h>
#include <folium/pdf/page.h>
#include <folium/platform/stream.h>

#include "pdf/pdf_fixture.h"
#include "security/standard_security.h"

#include "support/test_support.h"

namespace folium {
namespace {

// Writes a small three-page document to a scratch file and returns its path, so that the tests can
// hand it to qpdf. Key length 0 with empty passwords gives the unprotected form. No reproducible
// options are passed, so the tests search for fragments rather than compare whole files. The
// context is declared after the stream it writes to, and so is destroyed before it.
std::string WriteDocument(const std::string& name, int32_t keyBits, int32_t p, const std::string& owner,
                          const std::string& user) {
  const std::string path = test::ScratchFile(name);
  TFileStream file(path, TFileMode::fmCreate);
  TPdfContext c(&file, 595, 842, keyBits, p, owner, user);
  // The title mixes parentheses, which delimit PDF strings, with the single byte E9, which the
  // tests expect back as U+00E9.
  c.SetDocInfo("Folium Suite 2.0.0.0", "tests", "Title (with) parens \xE9", "Author", "", "");
  // The leading space keeps these operators apart from the page's own opening ones, which end in
  // "2 J".
  for (int i = 0; i < 3; ++i) c.AddPage()->Write(" 10 10 m 100 100 l S");
  c.Generate(true);
  file.Flush();
  return path;
}

TEST(Qpdf, PlainFileIsValid) {
  const std::string path = WriteDocument("plain.pdf", 0, 0, "", "");
  test::ExpectQpdfCheck(path);
  const std::string qdf = test::QpdfNormalForm(path);
  // A title with a character beyond ASCII goes out as UTF-16 and reads back exactly.
  EXPECT_NE(qdf.find("/Title <feff005400690074006c0065002000280077006900740068002900200070006100720065006e0073002000e9>"),
            std::string::npos)
      << qdf;
}

// One key length and permission set, with the revision qpdf should report, kept as text because it
// is appended to "R = ".
struct TProtection {
  int32_t bits;
  int32_t options;
  const char* r;
};

class QpdfEncryption : public ::testing::TestWithParam<TProtection> {};

TEST_P(QpdfEncryption, OpensWithBothPasswordsAndRefusesOthers) {
  const TProtection prot = GetParam();
  const int32_t p = kPermissionsNone | prot.options;
  // Bits and options both go into the name, so no case overwrites another's file.
  const std::string name = "enc" + std::to_string(prot.bits) + "_" + std::to_string(prot.options) + ".pdf";
  const std::string path = WriteDocument(name, prot.bits, p, "owner-secret", "user-secret");

  for (const std::string pw : {"user-secret", "owner-secret"}) {
    test::ExpectQpdfCheck(path, pw);
    const test::TRun show = test::Run({"qpdf", "--show-encryption", "--password=" + pw, path});
    EXPECT_EQ(show.ExitCode, 0) << show.Output;
    EXPECT_NE(show.Output.find(std::string("R = ") + prot.r), std::string::npos) << show.Output;
    EXPECT_NE(show.Output.find("P = " + std::to_string(p)), std::string::npos) << show.Output;
    const test::TRun json = test::Run({"qpdf", "--json", "--json-key=encrypt", "--password=" + pw, path});
    EXPECT_NE(json.Output.find("\"bits\": " + std::to_string(prot.bits)), std::string::npos) << json.Output;
    // The algorithm version follows from the key length: 40 bits give 1, 128 give 2 and 256 give
    // 5.
    EXPECT_NE(json.Output.find(std::string("\"V\": ") + (prot.bits == 40 ? "1" : prot.bits == 128 ? "2" : "5")),
              std::string::npos);
    const bool owner = pw == "owner-secret";
    EXPECT_NE(show.Output.find(owner ? "Supplied password is owner password" : "Supplied password is user password"),
              std::string::npos)
        << show.Output;
    // Decrypted, the strings and the page streams read as they were written.
    const std::string qdf = test::QpdfNormalForm(path, pw);
    EXPECT_EQ(test::PdfInfoField(path, "Title", pw, owner ? "-opw" : "-upw"), "Title (with) parens \u00E9");
    // The matrix flips the y axis over the page height of 842, so the line's start at y = 10 lands
    // at 842 - 10 = 832 in PDF space.
    EXPECT_NE(qdf.find("1 0 0 -1 0 842 cm 2 J 10 10 m 100 100 l S"), std::string::npos);
  }
  // A damaged file would also give a non-zero exit code, so the message is checked as well.
  const test::TRun wrong = test::Run({"qpdf", "--check", "--password=wrong", path});
  EXPECT_NE(wrong.ExitCode, 0);
  EXPECT_NE(wrong.Output.find("invalid password"), std::string::npos) << wrong.Output;
}

// Each key length runs once with no permission granted and once with three.
INSTANTIATE_TEST_SUITE_P(
    KeyLengthsAndOptions, QpdfEncryption,
    ::testing::Values(TProtection{40, 0, "2"},
                      TProtection{40, kPermissionPrint | kPermissionExtraction | kPermissionModify, "2"},
                      TProtection{128, 0, "3"},
                      TProtection{128, kPermissionPrint | kPermissionExtraction | kPermissionModify, "3"},
                      TProtection{256, 0, "6"},
                      TProtection{256, kPermissionPrint | kPermissionExtraction | kPermissionModify, "6"}));

// Even when opened with the owner password, qpdf lists the permissions stored in the file, so
// extraction and modification still show as not allowed.
TEST(Qpdf, ShowEncryptionReportsKeyLengthAndPermissions) {
  const std::string path = WriteDocument("perm.pdf", 128, kPermissionsNone | kPermissionPrint, "o", "u");
  const test::TRun run = test::Run({"qpdf", "--show-encryption", "--password=o", path});
  EXPECT_NE(run.Output.find("print high resolution: allowed"), std::string::npos) << run.Output;
  EXPECT_NE(run.Output.find("extract for any purpose: not allowed"), std::string::npos) << run.Output;
  EXPECT_NE(run.Output.find("modify anything: not allowed"), std::string::npos) << run.Output;
  const test::TRun json = test::Run({"qpdf", "--json", "--json-key=encrypt", "--password=o", path});
  EXPECT_NE(json.Output.find("\"bits\": 128"), std::string::npos) << json.Output;
  EXPECT_NE(json.Output.find("\"V\": 2"), std::string::npos) << json.Output;
}

}  // namespace
}  // namespace folium
