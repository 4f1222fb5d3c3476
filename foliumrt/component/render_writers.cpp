#include <folium/component/render_writers.h>

#include <folium/layout/atom.h>
#include <folium/layout/image.h>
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
}

void TPdfWriter::EndTag() {
  if (TPdfStructure* structure = ctx->Structure()) structure->Close();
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
