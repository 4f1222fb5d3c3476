#pragma once
// The structure tree of a tagged document. It is collected while the pages
// are drawn, in compact records (a parked page keeps nothing of it in its own
// memory), and becomes PDF objects only when the file is written: structure
// elements, the marked-content references of every page, the parent tree and
// the catalog's entries.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <folium/core/types.h>

namespace folium {

class TPdfContext;
class TPdfDictionary;
class TPdfPage;

// The standard structure type of a role, such as "P" or "TH" ("" for kAuto and kNone).
const char* TagRoleName(TTagRole role);

class TPdfStructure {
 public:
  explicit TPdfStructure(TPdfContext& context);
  ~TPdfStructure();
  TPdfStructure(const TPdfStructure&) = delete;
  TPdfStructure& operator=(const TPdfStructure&) = delete;

  // Opens an element of role as the last child of the open one (the
  // document element when none is open) and returns it. Continued: when the
  // parent's last child is an element of the same role and key, that element
  // is opened again instead (a paragraph, cell or link going on after a page
  // or line end). Inside an artifact nothing is opened: -1.
  int32_t Open(TTagRole role, bool continued, std::string_view key = {});
  void Close();
  // The innermost open element; -1 inside an artifact or when none is open.
  int32_t Current() const noexcept;
  TTagRole RoleOf(int32_t element) const { return FNodes[static_cast<size_t>(element)].Role; }
  // The key an element was opened with (a link's target).
  std::string_view KeyOf(int32_t element) const;

  // Attributes of an element.
  void SetAlt(int32_t element, std::u16string alt);
  void SetLang(int32_t element, std::string lang);
  // A table cell joined with its neighbours: colSpan columns and rowSpan rows.
  void SetSpan(int32_t element, int32_t colSpan, int32_t rowSpan);
  // The role of the element's last child element (kNone when its last child
  // is content or it has none).
  TTagRole LastChildRole(int32_t element) const;
  // Text an element shows (a link's words): its annotations' Contents.
  void AppendText(int32_t element, std::u16string_view text);
  // Widens the element's bounding box by box (PDF user space) on the current page.
  void AddBox(int32_t element, const TRect& box);
  // Makes annot (a link annotation of the current page) a child of element.
  void AddAnnotation(int32_t element, TPdfDictionary* annot);

  void BeginArtifact() noexcept { ++FArtifact; }
  void EndArtifact() noexcept {
    if (FArtifact > 0) --FArtifact;
  }

  // A new page: what is drawn from now on goes on it.
  void StartPage(TPdfDictionary* page, TPdfPage* content);
  // Before anything is drawn on the current page: opens the marked-content
  // sequence it belongs in, the open element's (with a new marked-content
  // identifier) or, for decoration and for content outside every element,
  // an artifact. Consecutive drawings of one element share one sequence.
  void Mark(bool artifact);
  // Ends the open marked-content sequence, if any (before a clip, at a page's end).
  void CloseContent();

  // The figures without alternative text, each as "the picture of W x H
  // points on page N".
  std::vector<std::string> FiguresWithoutAlt() const;
  // Writes the tree: the elements with content, the parent tree, each
  // page's StructParents and Tabs, and the catalog's StructTreeRoot and MarkInfo.
  void Write(TPdfDictionary* catalog);

 private:
  // A child: an element (Page == kElement), an annotation (Page == kAnnotation,
  // Value its index in FAnnots) or a marked-content sequence (Page its page,
  // Value its identifier).
  static constexpr int32_t kElement = -1;
  static constexpr int32_t kAnnotation = -2;
  struct TKid {
    int32_t Page;
    int32_t Value;
  };
  // What few elements have besides role, parent and children.
  struct TExtra {
    std::u16string Alt, Text;
    std::string Lang, Key;
    TRect Box{0, 0, 0, 0};
    int32_t BoxPage = -1;
    int32_t ColSpan = 1, RowSpan = 1;
  };
  struct TNode {
    TTagRole Role;
    int32_t Parent;
    std::vector<TKid> Kids;
    std::unique_ptr<TExtra> Extra;
  };
  TExtra& Extra(int32_t element);

  TPdfContext& FContext;
  std::vector<TNode> FNodes;  // 0 is the document
  std::vector<int32_t> FOpen;  // the open elements, innermost last; -1 for one opened inside an artifact
  int32_t FArtifact = 0;
  // Each page: its dictionary, and the element of each marked-content identifier.
  std::vector<TPdfDictionary*> FPages;
  std::vector<std::vector<int32_t>> FPageMarks;
  TPdfPage* FContent = nullptr;  // the current page's content
  // The marked-content sequence open on the current page: kNone, kArtifactOpen,
  // or the element whose sequence it is.
  static constexpr int32_t kNoneOpen = -1;
  static constexpr int32_t kArtifactOpen = -2;
  int32_t FMarked = kNoneOpen;
  struct TAnnot {
    TPdfDictionary* Annot;
    int32_t Page;
    int32_t Element;
  };
  std::vector<TAnnot> FAnnots;
};

}  // namespace folium
