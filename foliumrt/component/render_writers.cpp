#include <folium/component/render_writers.h>

#include <folium/layout/atom.h>
#include <folium/pdf/context.h>
#include <folium/pdf/page.h>
#include <folium/platform/font.h>

namespace folium {

void TPdfWriter::DrawLine(int32_t x, int32_t y, int32_t dx, int32_t dy) {
  ctx->GetPage()->StrokeLine(DrawColor, DrawThinkness, x, y, dx, dy);
}

void TPdfWriter::DrawRect(int32_t x, int32_t y, int32_t width, int32_t height) {
  ctx->GetPage()->StrokeRect(DrawColor, DrawThinkness, x, y, width, height);
}

void TPdfWriter::FillRect(int32_t x, int32_t y, int32_t width, int32_t height, int32_t color) {
  ctx->GetPage()->FillRect(color, x, y, width, height);
}

void TPdfWriter::DrawWord(int32_t x, int32_t y, const std::u16string& Word, const TFont& Font) {
  ctx->SetCurTextColor(Font.GetColor());
  ctx->SetFont(Font);
  ctx->GetPage()->AddWordW(Word, x, y);
}

void TPdfWriter::DrawImage(int32_t x, int32_t y, int32_t width, int32_t height, const TGraphic& Image,
                           bool Raster) {
  ctx->GetPage()->WriteImage(x, y, width, height, &Image, Raster);
}

void TPdfWriter::SetLink(const std::string& Target, const TRect& Bounds) { ctx->SetLink(Target, Bounds); }

void TPdfWriter::ResolveLink(const std::string& Target, int32_t X, int32_t Y, TRenderAtom*) {
  ctx->ResolveLink(Target, X, Y);
}

int32_t TPdfWriter::GetLinkPageNumber(const std::string& Target) { return ctx->GetLinkPageNumber(Target); }

void TPdfWriter::SetClip(int32_t x, int32_t y, int32_t width, int32_t height) {
  ctx->GetPage()->SetClip(x, y, width, height);
}

void TPdfWriter::RemoveClip() { ctx->GetPage()->RemoveClip(); }

void TLinkResolver::ResolveLink(const std::string& Target, int32_t /*X*/, int32_t /*Y*/, TRenderAtom* Obj) {
  if (Obj != nullptr) FAnchors.emplace_back(Target, Obj);
}

void TLinkResolver::RecordPages() {
  for (const auto& [name, atom] : FAnchors) ctx->SetLinkPageNumber(name, atom->GetPageNumber());
  FAnchors.clear();
}

}  // namespace folium
