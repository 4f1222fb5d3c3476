// The sample programs' protection: AES-256 with Greek passwords opens in every
// reader with the right passwords only; RC4 refuses such passwords.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/test_support.h"

namespace folium {
namespace {

// One sample program to run, with the phrase that pdftotext must find in its encrypted output.
struct TProgram {
  const char* name;
  const char* path;
  const char* text;  // a text the document shows, or empty
};

const TProgram kPrograms[] = {{"pdf_skeleton", EXAMPLE_pdf_skeleton, ""},
                              {"report", EXAMPLE_report, "Getting started"}};

// The owner password is the user password doubled, and the two must differ because the loop below
// tells the roles apart by value. Three omegas later serve as a wrong password that merely begins
// like both.
const std::string kUser = "\u03A9", kOwner = "\u03A9\u03A9";

TEST(ExampleSecurity, Aes256WithGreekPasswordsOpensInEveryReader) {
  for (const TProgram& program : kPrograms) {
    SCOPED_TRACE(program.name);
    const std::string pdf = test::ScratchFile(std::string(program.name) + "-256.pdf");
    const test::TRun run = test::Run({program.path, pdf, "--security", "256", "--user", kUser, "--owner", kOwner});
    // Stops the test here, since every reader below needs the file.
    ASSERT_EQ(run.ExitCode, 0) << run.Output;

    for (const std::string& pw : {kUser, kOwner}) {
      const bool owner = pw == kOwner;
      test::ExpectQpdfCheck(pdf, pw);
      const test::TRun show = test::Run({"qpdf", "--show-encryption", "--password=" + pw, pdf});
      // Revision 6 is the standard security handler's number for AES-256 as PDF 2.0 defines it.
      EXPECT_NE(show.Output.find("R = 6"), std::string::npos) << show.Output;
      EXPECT_NE(show.Output.find(owner ? "Supplied password is owner password" : "Supplied password is user password"),
                std::string::npos)
          << show.Output;
      // Poppler's tools take the two passwords through separate options, so the option must follow
      // the role.
      const std::string option = owner ? "-opw" : "-upw";
      EXPECT_NE(test::PdfInfoField(pdf, "Encrypted", pw, option).find("AES-256"), std::string::npos);
      if (*program.text != '\0') {
        const test::TRun text = test::Run({"pdftotext", option, pw, pdf, "-"});
        EXPECT_NE(text.Output.find(program.text), std::string::npos) << text.Output;
      }
      const test::TRun mupdf = test::Run({"mutool", "draw", "-p", pw, "-o", pdf + ".png", pdf, "1"});
      EXPECT_EQ(mupdf.ExitCode, 0) << mupdf.Output;
    }
    // With -c, sys.argv[1] is the PDF and the rest are passwords, tried in order. Only
    // PasswordError counts as a refusal; another exception ends the script early and makes the
    // comparison below fail.
    const test::TRun pike = test::Run({"/usr/bin/python3", "-c",
                                       "import pikepdf, sys\n"
                                       "for pw in sys.argv[2:]:\n"
                                       "    try:\n"
                                       "        pikepdf.open(sys.argv[1], password=pw); print('open', pw)\n"
                                       "    except pikepdf.PasswordError:\n"
                                       "        print('refused', pw)\n",
                                       pdf, kUser, kOwner, "", "\u03A9\u03A9\u03A9", "?"});
    EXPECT_EQ(pike.Output, "open " + kUser + "\nopen " + kOwner + "\nrefused \nrefused \u03A9\u03A9\u03A9\nrefused ?\n");
    // Each reader must fail by its exit code, not just print a warning.
    for (const std::string wrong : {"", "?", "\u03A9\u03A9\u03A9"}) {
      EXPECT_NE(test::Run({"qpdf", "--check", "--password=" + wrong, pdf}).ExitCode, 0) << wrong;
      EXPECT_NE(test::Run({"pdfinfo", "-upw", wrong, pdf}).ExitCode, 0) << wrong;
      EXPECT_NE(test::Run({"mutool", "draw", "-p", wrong, "-o", pdf + ".png", pdf, "1"}).ExitCode, 0) << wrong;
    }
  }
}

// RC4 takes its password in a single-byte encoding, and Windows-1252 has no omega. The program
// must exit with 1, name the character and its code point, and leave no file behind.
TEST(ExampleSecurity, Rc4RefusesAGreekPasswordAndWritesNothing) {
  for (const TProgram& program : kPrograms) {
    const std::string pdf = test::ScratchFile(std::string(program.name) + "-128.pdf");
    const test::TRun run = test::Run({program.path, pdf, "--security", "128", "--user", kUser});
    EXPECT_EQ(run.ExitCode, 1) << program.name;
    EXPECT_NE(run.Output.find("\"\u03A9\" (U+03A9)"), std::string::npos) << run.Output;
    EXPECT_NE(run.Output.find("Windows-1252"), std::string::npos) << run.Output;
    EXPECT_FALSE(std::filesystem::exists(pdf)) << program.name;
  }
}

}  // namespace
}  // namespace folium
