// Documents generated on several threads at once come out byte for byte as
// they do one after another: each document keeps its own fonts, used
// characters, measuring state and PDF context, and what the threads share (the
// installed faces, their character maps and opened files) is only read or
// guarded. Built under ThreadSanitizer in CI.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <folium/component/folium.h>
#include <folium/core/codepage.h>
#include <folium/layout/cell.h>
#include <folium/layout/image.h>
#include <folium/layout/table.h>
#include <folium/platform/bitmap.h>
#include <folium/platform/font.h>
#include <folium/platform/metafile_canvas.h>
#include <folium/platform/stream.h>

#include "pdf/pdf_fixture.h"
#include "support/test_support.h"

namespace folium {
namespace {

TFont Font(const char16_t* name, int32_t size, TFontStyles style = {}) {
  TFont font;
  font.SetName(name);
  font.SetSize(size);
  font.SetStyle(style);
  return font;
}

// Document number n: text in fonts and characters that differ from document to
// document (so a mix-up of used characters or subsets shows), a table whose
// header repeats over pages, a picture, a free drawing, links and bookmarks.
std::string Document(int n, bool embedded, const TPdfOptions& options = test::Reproducible(),
                     TFoliumSecurityMode security = secDisabled) {
  TFolium pdf;
  pdf.SetPdfOptions(options);
  pdf.SetSecurity(security);
  pdf.SetSecurityUserPassword(u"user");
  pdf.SetSecurityOwnerPassword(u"owner");
  pdf.SetEmbeddedFonts(embedded);
  pdf.SetPdfTitle(u"Document " + Utf8ToWide(std::to_string(n)));
  TFoliumDocument& doc = pdf.GetDocument();
  doc.GetFooter()->AddText(u"Page @PAGE@ of @PAGES@", Font(u"Liberation Serif", 8), rtaCenter);
  const char16_t* const families[] = {u"Arial", u"Times New Roman", u"DejaVu Sans", u"Liberation Mono"};
  const TFont body = Font(families[n % 4], 9 + n % 3, n % 2 ? TFontStyles(TFontStyle::fsBold) : TFontStyles());
  TRenderCell* section = doc.GetSection(0);
  TRenderCell* title = section->AddParagraph();
  title->LinkName = "top";
  // Characters Arial lacks come from DejaVu Sans (an Arabic letter, an emoji
  // beyond the Basic Multilingual Plane), or from no face at all (CJK here).
  const std::u16string fallback = {u' ', static_cast<char16_t>(0x0627 + n), u' ', 0xD83D,
                                   static_cast<char16_t>(0xDE00 + n), u' ', static_cast<char16_t>(0x4E00 + n)};
  title->AddText(u"Document " + Utf8ToWide(std::to_string(n)) + u": Zürich, Øresund, café" + fallback,
                 Font(u"Arial", 14, TFontStyle::fsBold));
  pdf.GetContents().Add("Document " + std::to_string(n), "top");
  std::u16string text;
  for (int i = 0; i < 60; ++i) text += static_cast<char16_t>(u'a' + (i * (n + 3)) % 26) + std::u16string(u"xy ");
  for (int p = 0; p < 3 + n % 3; ++p) section->AddParagraph()->AddText(text, body, rtaJustify);
  section->AddParagraph()->AddText(u"Back to the top (page @PAGE@)", Font(u"Arial", 10, TFontStyle::fsUnderline),
                                   rtaLeft, "top");

  auto table = std::make_unique<TRenderTable>(std::vector<int32_t>{200, 120, 120});
  table->Border = 1;
  table->Padding = TRect{2, 1, 2, 1};
  table->HasHeader = true;
  for (int c = 0; c < 3; ++c) table->GetCells(c, 0)->AddText(u"Head " + Utf8ToWide(std::to_string(c)), body);
  for (int r = 1; r <= 40 + 20 * n; ++r)
    for (int c = 0; c < 3; ++c)
      table->GetCells(c, r)->AddText(Utf8ToWide(std::to_string(r * (c + 1) * (n + 1))), body, rtaRight);
  section->AddParagraph()->AddItem(0, 0, std::move(table));

  TBitmap bitmap(8, 6);
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 8 * 3; ++x) bitmap.ScanLine(y)[x] = static_cast<uint8_t>(x * 10 + y * n);
  section->AddParagraph()->AddItem(0, 0, std::make_unique<TRenderImage>(80, 60, bitmap, false));
  TRenderCell* drawing = section->AddParagraph();
  drawing->AddText(u"Drawing", body);
  TMetafileCanvas* canvas = drawing->Canvas();
  canvas->Rectangle(10, 10, 100 + n * 5, 40);
  canvas->Ellipse(120, 5, 180, 45);
  canvas->MoveTo(0, 0);
  canvas->LineTo(200, 50);

  TStringStream out;
  pdf.GenerateToStream(out);
  return out.DataString();
}

TEST(ThreadedGeneration, EveryFileEqualsItsSingleThreadedTwin) {
  test::UseTestFonts();
  constexpr int kDocuments = 8;
  constexpr int kThreads = 4;
  // Threads first, so they also fill the registry's shared caches (fallback
  // faces for characters a font lacks) at the same time.
  std::vector<std::string> threaded(kDocuments);
  std::vector<std::string> errors(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      try {
        // Each thread writes every document of its share twice, so a thread's
        // second document starts from what its first left behind.
        for (int round = 0; round < 2; ++round)
          for (int n = t; n < kDocuments; n += kThreads) threaded[static_cast<size_t>(n)] = Document(n, n % 3 != 2);
      } catch (const std::exception& e) {
        errors[static_cast<size_t>(t)] = e.what();
      }
    });
  for (auto& th : threads) th.join();
  std::vector<std::string> sequential;
  for (int n = 0; n < kDocuments; ++n) sequential.push_back(Document(n, n % 3 != 2));
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(errors[static_cast<size_t>(t)], "") << "thread " << t;
  for (int n = 0; n < kDocuments; ++n) {
    EXPECT_EQ(threaded[static_cast<size_t>(n)], sequential[static_cast<size_t>(n)]) << "document " << n;
    const std::string path = test::ScratchFile("threaded-" + std::to_string(n) + ".pdf");
    TFileStream file(path, TFileMode::fmCreate);
    file.WriteBuffer(threaded[static_cast<size_t>(n)].data(),
                     static_cast<int64_t>(threaded[static_cast<size_t>(n)].size()));
  }
  // The files themselves are sound; one is enough, they were compared above.
  test::ExpectQpdfCheck(test::ScratchFile("threaded-0.pdf"));
}

// With SOURCE_DATE_EPOCH and no sources of their own, documents made on
// threads at once take their dates from it and their identifiers (and AES-256
// keys and IVs) from their content: each comes out as it does alone.
TEST(ThreadedGeneration, SourceDateEpochGivesTheSameBytesOnEveryThread) {
  test::UseTestFonts();
  setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
  const TFoliumSecurityMode modes[] = {secDisabled, sec128bit, sec256bit};
  std::vector<std::string> threaded(3);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < 3; ++t)
    threads.emplace_back([&, t] { threaded[t] = Document(static_cast<int>(t), true, TPdfOptions{}, modes[t]); });
  for (auto& th : threads) th.join();
  for (size_t t = 0; t < 3; ++t) {
    EXPECT_EQ(threaded[t], Document(static_cast<int>(t), true, TPdfOptions{}, modes[t])) << "document " << t;
    EXPECT_NE(threaded[t].find(t == 0 ? "/CreationDate (D:20231114221320Z)" : "/Encrypt"), std::string::npos);
    const std::string path = test::ScratchFile("epoch-" + std::to_string(t) + ".pdf");
    test::WriteFile(path, threaded[t]);
    for (const char* password : {"user", "owner"}) test::ExpectQpdfCheck(path, t == 0 ? "" : password);
  }
  unsetenv("SOURCE_DATE_EPOCH");
}

// Without a fixed date every document reads the clock and the time zone, which
// the C library keeps in globals: threads dating documents at once must not
// race on them (ThreadSanitizer sees it) nor lose the date.
TEST(ThreadedGeneration, DocumentsDatedByTheClockAtOnce) {
  test::UseTestFonts();
  constexpr int kThreads = 4;
  std::vector<std::string> files(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      TFolium pdf;
      pdf.GetDocument().GetSection(0)->AddParagraph()->AddText(u"Dated", Font(u"Arial", 10));
      TStringStream out;
      pdf.GenerateToStream(out);
      files[static_cast<size_t>(t)] = out.DataString();
    });
  for (auto& th : threads) th.join();
  for (const std::string& file : files) EXPECT_NE(file.find("/CreationDate (D:20"), std::string::npos);
}

}  // namespace
}  // namespace folium
