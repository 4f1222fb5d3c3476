// How much memory a document holds per word. This program replaces the global
// allocation functions to count the bytes in use, which is why it is a program
// of its own.

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdlib>
#include <new>

#include <folium/component/document.h>
#include <folium/component/page_info.h>
#include <folium/layout/cell.h>
#include <folium/layout/table.h>
#include <folium/platform/font.h>

#include "support/test_support.h"

namespace {
size_t gInUse = 0;
}  // namespace

// The replacements below hand out malloc's memory; the compiler cannot see
// that the matching operator delete is ours and warns about the free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  gInUse += malloc_usable_size(p);
  return p;
}
void* operator new[](size_t size) { return operator new(size); }
void operator delete(void* p) noexcept {
  if (p == nullptr) return;
  gInUse -= malloc_usable_size(p);
  std::free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, size_t) noexcept { operator delete(p); }
void operator delete[](void* p, size_t) noexcept { operator delete(p); }

namespace folium {
namespace {

constexpr int32_t kWordsPerParagraph = 26;

std::unique_ptr<TRenderTable> Prose(int32_t paragraphs, const TFont& font) {
  TFoliumDocument document;
  TFoliumPageInfo page;
  page.SetWidth(105);
  page.SetHeight(148);
  document.Start(page);
  TRenderCell* section = document.GetSection(0);
  for (int32_t k = 0; k < paragraphs; ++k) {
    section->AddParagraph()->AddText(
        u"Words of a paragraph, measured once when they are added and kept with a copy of their font "
        u"until the page that shows them is gone.",
        font, rtaJustify);
  }
  return document.TakeTable();
}

TEST(WordMemory, AFewHundredBytesPerWord) {
  test::UseTestFonts();
  TFont font;
  font.SetName(u"Liberation Sans");
  font.SetSize(12);
  Prose(10, font);  // the registry's measuring state for these characters now exists
  constexpr int32_t kParagraphs = 4000;  // a few hundred pages
  const size_t before = gInUse;
  std::unique_ptr<TRenderTable> document = Prose(kParagraphs, font);
  const double perWord = static_cast<double>(gInUse - before) / (kParagraphs * kWordsPerParagraph);
  RecordProperty("bytes_per_word", std::to_string(perWord));
  EXPECT_GT(perWord, 64);  // the count sees the words at all
  EXPECT_LT(perWord, 180);  // about 130: a word object of 104 bytes and its list entry

  // Pagination moves the words into pages and adds little of its own.
  std::vector<std::unique_ptr<TRenderTable>> pages;
  while (document) {
    int32_t splitHeight = 0;
    std::unique_ptr<TRenderTable> rest = OwnedAs<TRenderTable>(document->Split(419, splitForced, splitHeight));
    pages.push_back(std::move(document));
    document = std::move(rest);
  }
  EXPECT_GT(pages.size(), 100u);
  const double paginated = static_cast<double>(gInUse - before) / (kParagraphs * kWordsPerParagraph);
  RecordProperty("bytes_per_word_paginated", std::to_string(paginated));
  EXPECT_LT(paginated, 250);
  for (auto& page : pages) page.reset();
  pages.clear();
  pages.shrink_to_fit();
  EXPECT_LT(gInUse - before, size_t{4096});  // everything is freed again
}

}  // namespace
}  // namespace folium
