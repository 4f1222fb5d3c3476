// Links, anchors and the outline. Every link name owns one destination array,
// shared by all links and bookmarks to it and filled when the anchor is drawn,
// so links may point forward without a second output pass.

#include <folium/core/codepage.h>
#include <folium/pdf/context.h>
#include <folium/pdf/page.h>

#include "core/number_text.h"

namespace folium {
namespace {

// An address opens in the viewer; anything else names an anchor. A scheme of
// three to five letters is followed by "://"; "mailto:" is the exception.
bool IsExternalLink(std::string_view link) {
  for (size_t at : {3u, 4u, 5u})
    if (link.size() >= at + 3 && link.compare(at, 3, "://") == 0) return true;
  return link.rfind("mailto:", 0) == 0;
}

}  // namespace

TPdfArray* TPdfContext::GetLinkData(std::string_view Name) {
  const auto it = FLinks.find(Name);
  if (it != FLinks.end()) return it->second;
  TPdfArray* dest = NewArray();
  FLinks.emplace(std::string(Name), dest);
  return dest;
}

TPdfDictionary* TPdfContext::SetLink(std::string_view Link, const TRect& Bounds) {
  const int32_t h = FCurContent->GetPageHeight();
  TPdfDictionary* annot = NewDictionary(
      {"Type", "Annot", "Subtype", "Link", "Rect",
       NewArray({Bounds.Left, h - Bounds.Top, Bounds.Right, h - Bounds.Bottom}), "Border",
       NewArray({0, 0, 0})});
  if (IsExternalLink(Link))
    annot->Add("A", NewDictionary({"Type", "Action", "S", "URI", "URI", "(" + std::string(Link)}));
  else
    annot->Add("Dest", GetLinkData(Link));
  auto* annots = dynamic_cast<TPdfArray*>(FCurPage->GetItems("Annots"));
  if (annots == nullptr) {
    annots = NewArray();
    FCurPage->Add("Annots", annots);
  }
  annots->Add(annot);
  return annot;
}

void TPdfContext::ResolveLink(std::string_view Link, int32_t x, int32_t y) {
  TPdfArray* dest = GetLinkData(Link);
  if (dest->Count() > 0) return;  // the first anchor drawn is the destination
  dest->Add(FCurPage);
  dest->Add({"XYZ", x, FCurContent->GetPageHeight() - y, 0});
}

void TPdfContext::SetLinkPageNumber(std::string_view Link, int32_t Page) {
  FLinkPages.emplace(std::string(Link), Page);  // the first record stays
}

int32_t TPdfContext::GetLinkPageNumber(std::string_view Link) const {
  const auto it = FLinkPages.find(Link);
  return it == FLinkPages.end() ? 0 : it->second;
}

void TPdfContext::AddContentsLink(std::string_view Title, std::string_view Link, int32_t Level) {
  AddContentsLink(AnsiToWide(Title), Link, Level);
}

void TPdfContext::AddContentsLink(std::u16string_view Title, std::string_view Link, int32_t Level) {
  auto* root = dynamic_cast<TPdfDictionary*>(FCatalog->GetItems("Outlines"));
  if (root == nullptr) {
    root = NewDictionary({"Type", "Outlines"});
    FCatalog->Add("Outlines", root);
  }
  // A level deeper than the tree so far attaches to the deepest last entry.
  TPdfDictionary* parent = root;
  while (Level > 0) {
    auto* last = dynamic_cast<TPdfDictionary*>(parent->GetItems("Last"));
    --Level;
    if (last == nullptr) break;
    parent = last;
  }
  TPdfDictionary* item =
      NewDictionary({"Title", NewText(Title), "Parent", parent, "Dest", GetLinkData(Link)});
  if (parent->GetItems("First") != nullptr) {
    TPdfObject* prev = parent->GetItems("Last");
    item->Add("Prev", prev);
    static_cast<TPdfDictionary*>(prev)->Add("Next", item);
  } else {
    parent->Add("First", item);
  }
  parent->Add("Last", item);
}

void TPdfContext::CountContents(TPdfDictionary* item) {
  if (item == nullptr) return;
  auto* child = dynamic_cast<TPdfDictionary*>(item->GetItems("First"));
  if (child == nullptr) return;
  int32_t count = 0;
  for (; child != nullptr; child = dynamic_cast<TPdfDictionary*>(child->GetItems("Next"))) {
    ++count;
    CountContents(child);
  }
  item->Add("Count", item->GetContext()->NewInteger(count));
}

}  // namespace folium
