/*
 * Collects a document's tag tree while its pages are drawn, and writes it as PDF structure objects
 * at the end. Open and Close move through the tree, Mark brackets the page content that belongs to
 * the open element, and setters attach texts, boxes and spans. Elements are indices into FNodes,
 * where a parent comes before its children. StartPage must come before the marks of a page, and
 * Write, which closes the last open content, comes after everything else.
 */
#include "pdf/structure.h"

#include <algorithm>

#include <folium/core/codepage.h>
#include <folium/pdf/context.h>
#include <folium/pdf/object.h>
#include <folium/pdf/page.h>

namespace folium {

// The names are PDF's standard structure types. They serve twice: as the element's S entry and as
// the tag in front of its marked content.
const char* TagRoleName(TTagRole role) {
  switch (role) {
    case TTagRole::kAuto:
    case TTagRole::kNone: return "";
    case TTagRole::kDocument: return "Document";
    case TTagRole::kSect: return "Sect";
    case TTagRole::kP: return "P";
    case TTagRole::kH1: return "H1";
    case TTagRole::kH2: return "H2";
    case TTagRole::kH3: return "H3";
    case TTagRole::kH4: return "H4";
    case TTagRole::kH5: return "H5";
    case TTagRole::kH6: return "H6";
    case TTagRole::kTable: return "Table";
    case TTagRole::kTHead: return "THead";
    case TTagRole::kTBody: return "TBody";
    case TTagRole::kTFoot: return "TFoot";
    case TTagRole::kTR: return "TR";
    case TTagRole::kTH: return "TH";
    case TTagRole::kTD: return "TD";
    case TTagRole::kFigure: return "Figure";
    case TTagRole::kLink: return "Link";
    case TTagRole::kSpan: return "Span";
    case TTagRole::kL: return "L";
    case TTagRole::kLI: return "LI";
    case TTagRole::kLbl: return "Lbl";
    case TTagRole::kLBody: return "LBody";
    case TTagRole::kTOC: return "TOC";
    case TTagRole::kTOCI: return "TOCI";
  }
  return "";
}

// Element 0 is the document itself, the one node without a parent. Other elements hang below it,
// directly or not.
TPdfStructure::TPdfStructure(TPdfContext& context) : FContext(context) {
  FNodes.push_back(TNode{TTagRole::kDocument, -1, {}, nullptr});
}

TPdfStructure::~TPdfStructure() = default;

// Creates the rarely needed attributes on first use, so plain elements carry just a null pointer.
// The element must be a real index: the -1 that Open returns inside an artifact must not get here.
TPdfStructure::TExtra& TPdfStructure::Extra(int32_t element) {
  std::unique_ptr<TExtra>& extra = FNodes[static_cast<size_t>(element)].Extra;
  if (!extra) extra = std::make_unique<TExtra>();
  return *extra;
}

// Returns -1 inside an artifact, either through the counter or because an element opened there
// left -1 on the stack. With nothing open, the document is current.
int32_t TPdfStructure::Current() const noexcept {
  if (FArtifact > 0) return -1;
  return FOpen.empty() ? 0 : FOpen.back();
}

std::string_view TPdfStructure::KeyOf(int32_t element) const {
  const TNode& node = FNodes[static_cast<size_t>(element)];
  return node.Extra ? std::string_view(node.Extra->Key) : std::string_view();
}

// Opens a child of the current element and returns its index. With continued set, the parent's
// last child is reopened if role and key agree, so that one paragraph split over two pages stays
// one element.
int32_t TPdfStructure::Open(TTagRole role, bool continued, std::string_view key) {
  const int32_t parent = Current();
  // The -1 is pushed as well, to give the matching Close something to pop. Elements opened below
  // it get -1 in turn.
  if (parent < 0) {
    FOpen.push_back(-1);
    return -1;
  }
  std::vector<TKid>& kids = FNodes[static_cast<size_t>(parent)].Kids;
  // Only the very last kid qualifies: content or an annotation after it would otherwise end up out
  // of order.
  if (continued && !kids.empty() && kids.back().Page == kElement) {
    const int32_t last = kids.back().Value;
    if (FNodes[static_cast<size_t>(last)].Role == role && KeyOf(last) == key) {
      FOpen.push_back(last);
      return last;
    }
  }
  const auto element = static_cast<int32_t>(FNodes.size());
  FNodes.push_back(TNode{role, parent, {}, nullptr});
  // Looks the parent up again instead of using kids, as the push_back above may have moved the
  // nodes and left that reference dangling.
  FNodes[static_cast<size_t>(parent)].Kids.push_back(TKid{kElement, element});
  if (!key.empty()) Extra(element).Key = std::string(key);
  FOpen.push_back(element);
  return element;
}

void TPdfStructure::Close() {
  if (!FOpen.empty()) FOpen.pop_back();
}

void TPdfStructure::SetAlt(int32_t element, std::u16string alt) { Extra(element).Alt = std::move(alt); }

void TPdfStructure::SetLang(int32_t element, std::string lang) { Extra(element).Lang = std::move(lang); }

void TPdfStructure::SetSpan(int32_t element, int32_t colSpan, int32_t rowSpan) {
  TExtra& extra = Extra(element);
  extra.ColSpan = colSpan;
  extra.RowSpan = rowSpan;
}

// Returns kNone when there are no kids, and also when the last one is marked content or an
// annotation and not an element.
TTagRole TPdfStructure::LastChildRole(int32_t element) const {
  const std::vector<TKid>& kids = FNodes[static_cast<size_t>(element)].Kids;
  if (kids.empty() || kids.back().Page != kElement) return TTagRole::kNone;
  return FNodes[static_cast<size_t>(kids.back().Value)].Role;
}

// Joins the pieces with a space: "Read" and "more" give "Read more". Write uses the result as the
// description of the element's annotations.
void TPdfStructure::AppendText(int32_t element, std::u16string_view text) {
  std::u16string& all = Extra(element).Text;
  if (!all.empty()) all += u' ';
  all += text;
}

void TPdfStructure::AddBox(int32_t element, const TRect& box) {
  TExtra& extra = Extra(element);
  const auto page = static_cast<int32_t>(FPages.size()) - 1;
  if (extra.BoxPage != page) {
    // A box on a page of its own: the figure's first page keeps it.
    if (extra.BoxPage >= 0) return;
    extra.BoxPage = page;
    extra.Box = box;
    return;
  }
  // On the same page the box grows to enclose both: 10, 10, 50, 40 and 30, 5, 80, 20 give 10, 5,
  // 80, 40.
  extra.Box.Left = std::min(extra.Box.Left, box.Left);
  extra.Box.Top = std::min(extra.Box.Top, box.Top);
  extra.Box.Right = std::max(extra.Box.Right, box.Right);
  extra.Box.Bottom = std::max(extra.Box.Bottom, box.Bottom);
}

// The kid's value is the annotation's index in FAnnots, which is why the size is read before the
// push. Calls inside an artifact or before the first page are ignored.
void TPdfStructure::AddAnnotation(int32_t element, TPdfDictionary* annot) {
  if (element < 0 || FPages.empty()) return;
  FNodes[static_cast<size_t>(element)].Kids.push_back(TKid{kAnnotation, static_cast<int32_t>(FAnnots.size())});
  FAnnots.push_back(TAnnot{annot, static_cast<int32_t>(FPages.size()) - 1, element});
}

void TPdfStructure::StartPage(TPdfDictionary* page, TPdfPage* content) {
  // Has to come first: FContent still is the page before, and its open sequence must end in its
  // own stream.
  CloseContent();
  FPages.push_back(page);
  FPageMarks.emplace_back();
  FContent = content;
}

// Called before drawing, it makes sure that what follows belongs to the current element. Content
// drawn with no element open, or directly in the document, counts as an artifact.
void TPdfStructure::Mark(bool artifact) {
  if (FContent == nullptr) return;
  const int32_t element = Current();
  const int32_t wanted = artifact || element <= 0 ? kArtifactOpen : element;
  // Drawing on in the same element keeps the sequence open, so a run of calls needs one pair of
  // operators.
  if (wanted == FMarked) return;
  CloseContent();
  if (wanted == kArtifactOpen) {
    FContent->Write(" /Artifact BMC");
  } else {
    std::vector<int32_t>& marks = FPageMarks.back();
    // The identifier is the element's position in the page's list and starts at 0 on each page.
    // The third tagged sequence of a page thus gets "/MCID 2". Write depends on this equality when
    // it builds the parent tree.
    const auto mcid = static_cast<int32_t>(marks.size());
    marks.push_back(element);
    FNodes[static_cast<size_t>(element)].Kids.push_back(TKid{static_cast<int32_t>(FPages.size()) - 1, mcid});
    FContent->Write(std::string(" /") + TagRoleName(FNodes[static_cast<size_t>(element)].Role) + " <</MCID " +
                    std::to_string(mcid) + ">> BDC");
  }
  FMarked = wanted;
}

// EMC ends both kinds of sequence, artifact and tagged. Without an open one nothing is written, so
// calling it twice does no harm.
void TPdfStructure::CloseContent() {
  if (FMarked == kNoneOpen || FContent == nullptr) return;
  FContent->Write(" EMC");
  FMarked = kNoneOpen;
}

std::vector<std::string> TPdfStructure::FiguresWithoutAlt() const {
  std::vector<std::string> found;
  for (const TNode& node : FNodes) {
    // A figure without kids has nothing on any page and is dropped from the tree, so it needs no
    // text.
    if (node.Role != TTagRole::kFigure || node.Kids.empty()) continue;
    if (node.Extra && !node.Extra->Alt.empty()) continue;
    if (!node.Extra || node.Extra->BoxPage < 0) {
      found.push_back("a picture");
      continue;
    }
    const TRect& box = node.Extra->Box;
    found.push_back("the picture of " + std::to_string(box.Width()) + " x " + std::to_string(box.Bottom - box.Top) +
                    " points on page " + std::to_string(node.Extra->BoxPage + 1));
  }
  return found;
}

// Works in passes: it decides which elements to keep, creates their dictionaries, fills in their
// kids and attributes, and builds the parent tree. Dictionaries come before the kids because
// parents and children refer to each other.
void TPdfStructure::Write(TPdfDictionary* catalog) {
  CloseContent();
  FContent = nullptr;
  TPdfContext& c = FContext;
  // Elements with content: children come after their parents, so one walk
  // from the end settles every element.
  std::vector<char> kept(FNodes.size(), 0);
  for (size_t i = FNodes.size(); i-- > 0;) {
    for (const TKid& kid : FNodes[i].Kids)
      if (kid.Page != kElement || kept[static_cast<size_t>(kid.Value)]) kept[i] = 1;
  }
  // The root's K entry needs the document element, even when it is empty.
  kept[0] = 1;

  // The tree's objects go out in object streams (see TPdfContext::Pack).
  TPdfDictionary* root = c.NewDictionary({"Type", "StructTreeRoot"});
  root->GetRef();
  c.Pack(root);
  std::vector<TPdfDictionary*> dicts(FNodes.size(), nullptr);
  for (size_t i = 0; i < FNodes.size(); ++i) {
    if (!kept[i]) continue;
    const TNode& node = FNodes[i];
    TPdfDictionary* element = c.NewDictionary({"Type", "StructElem", "S", TagRoleName(node.Role)});
    element->GetRef();
    c.Pack(element);
    // The parent's dictionary exists by now: it has a lower index, and a kept child keeps its
    // parent.
    element->Add("P", node.Parent < 0 ? root : dicts[static_cast<size_t>(node.Parent)]);
    dicts[i] = element;
  }
  const auto pageCount = static_cast<int32_t>(FPages.size());
  for (size_t i = 0; i < FNodes.size(); ++i) {
    if (!kept[i]) continue;
    const TNode& node = FNodes[i];
    TPdfDictionary* element = dicts[i];
    TPdfArray* kids = c.NewArray();
    int32_t home = -1;  // the page of the first marked content: the element's Pg
    for (const TKid& kid : node.Kids) {
      if (kid.Page == kElement) {
        if (kept[static_cast<size_t>(kid.Value)]) kids->Add(dicts[static_cast<size_t>(kid.Value)]);
      } else if (kid.Page == kAnnotation) {
        const TAnnot& annot = FAnnots[static_cast<size_t>(kid.Value)];
        kids->Add(c.NewDictionary({"Type", "OBJR", "Obj", annot.Annot, "Pg", FPages[static_cast<size_t>(annot.Page)]}));
      } else {
        if (home < 0) {
          home = kid.Page;
          element->Add("Pg", FPages[static_cast<size_t>(home)]);
        }
        // A bare number means content on the element's own Pg. For a paragraph begun on page 1 and
        // finished on page 2, the first part is a number and the second a reference that names its
        // page.
        if (kid.Page == home)
          kids->Add(c.NewInteger(kid.Value));
        else
          kids->Add(c.NewDictionary({"Type", "MCR", "Pg", FPages[static_cast<size_t>(kid.Page)], "MCID", kid.Value}));
      }
    }
    element->Add("K", kids);
    if (!node.Extra) continue;
    const TExtra& extra = *node.Extra;
    if (!extra.Alt.empty()) element->Add("Alt", c.NewText(extra.Alt));
    if (!extra.Lang.empty()) element->Add("Lang", c.NewText(Utf8ToWide(extra.Lang)));
    if (node.Role == TTagRole::kFigure && extra.BoxPage >= 0)
      element->Add("A", c.NewDictionary({"O", "Layout", "BBox",
                                         c.NewArray({extra.Box.Left, extra.Box.Top, extra.Box.Right,
                                                     extra.Box.Bottom})}));
  }
  // Table cells: a header cell's scope, and the columns and rows a joined cell spans.
  for (size_t i = 0; i < FNodes.size(); ++i) {
    const TNode& node = FNodes[i];
    if (!kept[i] || (node.Role != TTagRole::kTH && node.Role != TTagRole::kTD)) continue;
    const int32_t colSpan = node.Extra ? node.Extra->ColSpan : 1;
    const int32_t rowSpan = node.Extra ? node.Extra->RowSpan : 1;
    // A data cell that spans one column and one row has nothing to state.
    if (node.Role == TTagRole::kTD && colSpan == 1 && rowSpan == 1) continue;
    TPdfDictionary* table = c.NewDictionary({"O", "Table"});
    if (node.Role == TTagRole::kTH) table->Add({"Scope", "Column"});
    if (colSpan != 1) table->Add({"ColSpan", colSpan});
    if (rowSpan != 1) table->Add({"RowSpan", rowSpan});
    dicts[i]->Add("A", table);
  }

  // The parent tree: each page's identifiers, then each annotation.
  TPdfArray* nums = c.NewArray();
  for (int32_t p = 0; p < pageCount; ++p) {
    TPdfArray* marks = c.NewArray();
    // The position in this array is the MCID, so the order of Mark must be kept. These elements
    // have marked content and therefore have dictionaries.
    for (const int32_t element : FPageMarks[static_cast<size_t>(p)]) marks->Add(dicts[static_cast<size_t>(element)]);
    marks->GetRef();
    c.Pack(marks);
    nums->Add({p, marks});
    FPages[static_cast<size_t>(p)]->Add({"StructParents", p, "Tabs", "S"});
  }
  // Annotation keys go on where the page keys end, which keeps the number tree ascending. With 3
  // pages and 2 annotations, the pages have 0 to 2, the annotations 3 and 4, and the next free key
  // is 5.
  int32_t key = pageCount;
  for (const TAnnot& annot : FAnnots) {
    annot.Annot->GetRef();
    annot.Annot->Add("StructParent", c.NewInteger(key));
    const TNode& node = FNodes[static_cast<size_t>(annot.Element)];
    // Prefers the text collected by AppendText, then the element's key, and falls back on a plain
    // "Link" for an element without attributes.
    const std::u16string contents = node.Extra && !node.Extra->Text.empty() ? node.Extra->Text
                                    : node.Extra                           ? Utf8ToWide(node.Extra->Key)
                                                                           : std::u16string(u"Link");
    annot.Annot->Add("Contents", c.NewText(contents));
    nums->Add({key, dicts[static_cast<size_t>(annot.Element)]});
    ++key;
  }
  root->Add({"K", dicts[0], "ParentTree", c.NewDictionary({"Nums", nums}), "ParentTreeNextKey", key});
  catalog->Add({"StructTreeRoot", root, "MarkInfo", c.NewDictionary({"Marked", c.NewBoolean(true)})});
}

}  // namespace folium
