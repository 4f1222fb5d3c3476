// The registration plug-in: what a host needs to offer the TFolium component
// on its palette, on its splash screen and in its about box.

#include <folium/registration.h>

#include <cstddef>
#include <new>

#include <folium/component/folium.h>

extern const unsigned char foliumdt_splash_bmp[];
extern const std::size_t foliumdt_splash_bmp_size;
extern const unsigned char foliumdt_tfolium_bmp[];
extern const std::size_t foliumdt_tfolium_bmp_size;

namespace {

#define FOLIUMDT_VERSION "2.0.0.0"

void* CreateComponent() noexcept {
  try {
    return new folium::TFolium();
  } catch (...) {  // a C caller cannot take an exception: null means failure
    return nullptr;
  }
}

void DestroyComponent(void* component) noexcept { delete static_cast<folium::TFolium*>(component); }

const FoliumResource* Resources() {
  static const FoliumResource resources[] = {
      {"SPLASH", foliumdt_splash_bmp, foliumdt_splash_bmp_size},
      {"TFOLIUM", foliumdt_tfolium_bmp, foliumdt_tfolium_bmp_size},
  };
  return resources;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const FoliumRegistration* FoliumRegister(void) {
  static const FoliumRegistration registration = {
      FOLIUM_REGISTRATION_ABI,
      sizeof(FoliumRegistration),
      "Folium Suite",
      "TFolium",
      FOLIUMDT_VERSION,
      "Folium Suite (" FOLIUMDT_VERSION ")",
      "Version " FOLIUMDT_VERSION,
      "Folium Suite lets an application write PDF documents without knowing anything of the PDF "
      "format: it lays out styled paragraphs, splits tables across pages by itself, nests tables "
      "inside table cells and places JPEG pictures.",
      CreateComponent,
      DestroyComponent,
      2,
      Resources(),
  };
  return &registration;
}
