#include <folium/component/render_writers.h>

#include <folium/layout/atom.h>
#include <folium/layout/cell.h>
#include <folium/layout/image.h>
#include <folium/layout/row.h>
#include <folium/layout/table.h>
#include <folium/pdf/context.h>
#include <folium/pdf/page.h>
#include <folium/platform/font.h>

#include "pdf/structure.h"

namespace folium {
namespace {

// Whether two language tags name the same language: "de" and "de-DE" do.
bool SameLanguage(std::string_view a, std::string_view b) {
  const auto primary = [](std::string_view tag) {
    std::string out;
    for (const char c : tag.substr(0, tag.find_first_of("-_"))) out += static_cast<char>(c | 0x20);
    return out;
  };
  return primary(a) == primary(b);
}

// In TPdfWriter::FOpened: the tag opened a table cell (see FCellTags).
constexpr uint8_t kCellTag = 0x80;

const TRenderCell* AsCell(const TRenderAtom* atom) {
  return atom != nullptr && atom->Kind() == TRenderAtom::kCell ? static_cast<const TRenderCell*>(atom) : nullptr;
}

// The text sequence that is all a cell holds (its only atom, or the one
// paragraph of its paragraph table), else nullptr. The rest of a paragraph
// table split between paragraphs counts only when it goes on with a
// paragraph split too.
const TRenderAtom* OnlyParagraph(const TRenderCell& cell) {
  if (cell.Atoms().Count() != 1) return nullptr;
  const TRenderAtom* atom = cell.Atoms().First();
  if (atom == nullptr || atom->Kind() == TRenderAtom::kSequence) return atom;
  if (atom->Kind() != TRenderAtom::kTable || atom->Role != TTagRole::kNone) return nullptr;
  const auto& table = static_cast<const TRenderTable&>(*atom);
  if (table.GetColCount() != 1 || table.GetRowCount() != 1 || table.HasRowSource() || table.GetSplitted())
    return nullptr;
  const TRenderCell* only = table.GetRow(0)->GetCell(0);
  const TRenderAtom* paragraph = only != nullptr ? OnlyParagraph(*only) : nullptr;
  if (paragraph != nullptr && table.IsContinued() && !paragraph->IsContinued()) return nullptr;
  return paragraph;
}

}  // namespace

TPdfWriter::TPdfWriter(TPdfContext* context) : ctx(context) { Tagging = ctx->Structure() != nullptr; }

void TPdfWriter::DrawLine(int32_t x, int32_t y, int32_t dx, int32_t dy) {
  if (TPdfStructure* structure = ctx->Structure()) structure->Mark(true);
  ctx->GetPage()->StrokeLine(DrawColor, DrawThinkness, x, y, dx, dy);
}

void TPdfWriter::DrawRect(int32_t x, int32_t y, int32_t width, int32_t height) {
  if (TPdfStructure* structure = ctx->Structure()) structure->Mark(true);
  ctx->GetPage()->StrokeRect(DrawColor, DrawThinkness, x, y, width, height);
}

void TPdfWriter::FillRect(int32_t x, int32_t y, int32_t width, int32_t height, int32_t color) {
  if (TPdfStructure* structure = ctx->Structure()) structure->Mark(true);
  ctx->GetPage()->FillRect(color, x, y, width, height);
}

void TPdfWriter::DrawWord(int32_t x, int32_t y, const std::u16string& Word, const TFont& Font) {
  TPdfStructure* structure = ctx->Structure();
  bool span = false;
  if (structure != nullptr) {
    // A word in another language than the document's is a span that says so.
    if (FLink >= 0 && structure->Current() == FLink) structure->AppendText(FLink, Word);
    const std::string& language = Font.GetLanguage();
    if (structure->Current() > 0 && !language.empty() && !SameLanguage(language, ctx->GetLanguage())) {
      const int32_t element = structure->Open(TTagRole::kSpan, true, language);
      structure->SetLang(element, language);
      span = true;
    }
    structure->Mark(false);
  }
  ctx->SetCurTextColor(Font.GetColor());
  ctx->SetFont(Font);
  ctx->GetPage()->AddWordW(Word, x, y);
  if (span) structure->Close();
}

void TPdfWriter::DrawImage(int32_t x, int32_t y, int32_t width, int32_t height, const TGraphic& Image,
                           bool Raster) {
  if (TPdfStructure* structure = ctx->Structure()) {
    structure->Mark(false);
    const int32_t element = structure->Current();
    if (element > 0 && structure->RoleOf(element) == TTagRole::kFigure) {
      const int32_t h = ctx->GetPageHeight();
      structure->AddBox(element, TRect{x, h - y - height, x + width, h - y});
    }
  }
  ctx->GetPage()->WriteImage(x, y, width, height, &Image, Raster);
}

void TPdfWriter::SetLink(const std::string& Target, const TRect& Bounds) {
  TPdfDictionary* annot = ctx->SetLink(Target, Bounds);
  TPdfStructure* structure = ctx->Structure();
  if (structure == nullptr || structure->Current() < 0) return;
  // The annotation belongs to the link element of its words; a link made by
  // a whole block gets an element of its own.
  int32_t element = -1;
  for (auto it = FRecentLinks.rbegin(); it != FRecentLinks.rend() && element < 0; ++it)
    if (structure->KeyOf(*it) == Target) element = *it;
  if (element < 0) {
    element = structure->Open(TTagRole::kLink, false, Target);
    structure->Close();
  }
  structure->AddAnnotation(element, annot);
}

void TPdfWriter::ResolveLink(const std::string& Target, int32_t X, int32_t Y, TRenderAtom*) {
  ctx->ResolveLink(Target, X, Y);
}

int32_t TPdfWriter::GetLinkPageNumber(const std::string& Target) { return ctx->GetLinkPageNumber(Target); }

void TPdfWriter::SetClip(int32_t x, int32_t y, int32_t width, int32_t height) {
  // A clip saves the graphics state: marked content stays outside it.
  if (TPdfStructure* structure = ctx->Structure()) structure->CloseContent();
  ctx->GetPage()->SetClip(x, y, width, height);
}

void TPdfWriter::RemoveClip() {
  if (TPdfStructure* structure = ctx->Structure()) structure->CloseContent();
  ctx->GetPage()->RemoveClip();
}

void TPdfWriter::BeginTag(TTagRole Role, const TRenderAtom* Atom, bool Continued) {
  TPdfStructure* structure = ctx->Structure();
  if (structure == nullptr) return;
  const int32_t parent = structure->Current();
  const TTagRole parentRole = parent > 0 ? structure->RoleOf(parent) : TTagRole::kNone;
  if (Role == TTagRole::kP && !FCellTags.empty() && FCellTags.back().first == parent && parent > 0) {
    // A cell's only paragraph is no element of its own: its text is the
    // cell's. (The rest of a paragraph split off a cell of several goes on
    // in the paragraph it began in.)
    const TRenderCell* cell = AsCell(FCellTags.back().second);
    if (cell != nullptr && OnlyParagraph(*cell) == Atom &&
        (!Continued || structure->LastChildRole(parent) != TTagRole::kP)) {
      FOpened.push_back(0);
      return;
    }
  }
  uint8_t opened = 1;
  if (Role == TTagRole::kTOCI && parentRole != TTagRole::kTOC) {
    // Contents lines one after another are one table of contents.
    structure->Open(TTagRole::kTOC, true);
    opened = 2;
  }
  FOpened.push_back(opened);
  const std::string key = Role == TTagRole::kLink && Atom != nullptr ? Atom->LinkTarget.str() : std::string();
  const int32_t element = structure->Open(Role, Continued, key);
  if (element < 0) return;
  if (Role == TTagRole::kLink) {
    FLink = element;
    if (FRecentLinks.empty() || FRecentLinks.back() != element) FRecentLinks.push_back(element);
    if (FRecentLinks.size() > 8) FRecentLinks.erase(FRecentLinks.begin());
  }
  if (const auto* image = dynamic_cast<const TRenderImage*>(Atom); image && !image->Alt.empty())
    structure->SetAlt(element, image->Alt);
  if (Role == TTagRole::kTD || Role == TTagRole::kTH) {
    const TRenderCell* cell = AsCell(Atom);
    if (cell != nullptr && !Continued && (cell->GetColSpan() != 1 || cell->GetRowSpan() != 1))
      structure->SetSpan(element, cell->GetColSpan(), cell->GetRowSpan());
    FCellTags.emplace_back(element, Atom);
    FOpened.back() = static_cast<uint8_t>(FOpened.back() | kCellTag);
  }
}

void TPdfWriter::EndTag() {
  TPdfStructure* structure = ctx->Structure();
  if (structure == nullptr || FOpened.empty()) return;
  if (FOpened.back() & kCellTag) FCellTags.pop_back();
  for (int k = FOpened.back() & ~kCellTag; k > 0; --k) structure->Close();
  FOpened.pop_back();
}

void TPdfWriter::BeginArtifact() {
  if (TPdfStructure* structure = ctx->Structure()) structure->BeginArtifact();
}

void TPdfWriter::EndArtifact() {
  if (TPdfStructure* structure = ctx->Structure()) structure->EndArtifact();
}

void TLinkResolver::ResolveLink(const std::string& Target, int32_t /*X*/, int32_t /*Y*/, TRenderAtom* Obj) {
  if (Obj != nullptr) FAnchors.emplace_back(Target, Obj);
}

void TLinkResolver::RecordPages() {
  for (const auto& [name, atom] : FAnchors) ctx->SetLinkPageNumber(name, atom->GetPageNumber());
  FAnchors.clear();
}

}  // namespace folium
