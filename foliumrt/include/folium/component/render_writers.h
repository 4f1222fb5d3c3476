#pragma once
// The two writers the generation passes draw the layout through: TPdfWriter
// puts everything on the PDF pages (a program drawing a table or a cell on a
// page of its own TPdfContext uses it too); TLinkResolver draws nothing and only
// notes which layout atom carries each anchor, so page numbers of anchors are
// known before any page is drawn.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <folium/export.h>
#include <folium/layout/writer.h>

namespace folium {

class TPdfContext;

class FOLIUM_API TPdfWriter : public TRenderWriter {
 public:
  // Tagging is on when the context collects a structure tree.
  explicit TPdfWriter(TPdfContext* context);

  void DrawLine(int32_t x, int32_t y, int32_t dx, int32_t dy) override;
  void DrawRect(int32_t x, int32_t y, int32_t width, int32_t height) override;
  void FillRect(int32_t x, int32_t y, int32_t width, int32_t height, int32_t color) override;
  void DrawWord(int32_t x, int32_t y, const std::u16string& Word, const TFont& Font) override;
  void DrawImage(int32_t x, int32_t y, int32_t width, int32_t height, const TGraphic& Image, bool Raster) override;
  void SetLink(const std::string& Target, const TRect& Bounds) override;
  void ResolveLink(const std::string& Target, int32_t X, int32_t Y, TRenderAtom* Obj) override;
  int32_t GetLinkPageNumber(const std::string& Target) override;
  void SetClip(int32_t x, int32_t y, int32_t width, int32_t height) override;
  void RemoveClip() override;
  void BeginTag(TTagRole Role, const TRenderAtom* Atom, bool Continued) override;
  void EndTag() override;
  void BeginArtifact() override;
  void EndArtifact() override;

 private:
  TPdfContext* ctx;
  int32_t FLink = -1;  // the link element opened last (tagged output)
  // The link elements opened last, newest last: a line's link annotation is
  // made once the words after the link are drawn.
  std::vector<int32_t> FRecentLinks;
  // How many structure elements each open BeginTag opened: 0 for a cell's
  // only paragraph (its text goes straight into the cell), 2 for a contents
  // line (its TOCI and, when the lines before were no contents, a TOC); its
  // high bit tells a table cell's.
  std::vector<uint8_t> FOpened;
  // The table cells open (TD or TH), innermost last, each with its element.
  std::vector<std::pair<int32_t, const TRenderAtom*>> FCellTags;
};

class FOLIUM_API TLinkResolver : public TRenderWriter {
 public:
  explicit TLinkResolver(TPdfContext* context) : ctx(context) {}

  // Records the page of every anchor drawn so far in the context (see
  // TPdfContext::SetLinkPageNumber), the first anchor of a name winning. Call
  // it once the pass has drawn and numbered every page: an atom's page is its
  // page table's, which it may reach only through a piece split off later.
  void RecordPages();

  void DrawLine(int32_t, int32_t, int32_t, int32_t) override {}
  void DrawRect(int32_t, int32_t, int32_t, int32_t) override {}
  void FillRect(int32_t, int32_t, int32_t, int32_t, int32_t) override {}
  void DrawWord(int32_t, int32_t, const std::u16string&, const TFont&) override {}
  void DrawImage(int32_t, int32_t, int32_t, int32_t, const TGraphic&, bool) override {}
  void SetLink(const std::string&, const TRect&) override {}
  void ResolveLink(const std::string& Target, int32_t X, int32_t Y, TRenderAtom* Obj) override;
  int32_t GetLinkPageNumber(const std::string&) override { return 0; }
  void SetClip(int32_t, int32_t, int32_t, int32_t) override {}
  void RemoveClip() override {}

 private:
  TPdfContext* ctx;
  // Every anchor drawn, in order, with the atom that carries it.
  std::vector<std::pair<std::string, const TRenderAtom*>> FAnchors;
};

}  // namespace folium
