// foliumdt-info: loads the registration plug-in and shows what it registers.
//
//   foliumdt-info [PLUGIN.so] [--extract DIR]

#include <cstdio>
#include <cstring>
#include <string>

#include <folium/core/exception.h>
#include <folium/platform/bitmap.h>
#include <folium/platform/stream.h>

#include "plugin_loader.h"

namespace {

// The caller picks the stream and the exit status: help that was asked for goes to stdout with 0,
// a wrong argument to stderr with 2.
int Usage(FILE* to, int status) {
  std::fprintf(to,
               "usage: foliumdt-info [PLUGIN.so] [--extract DIR]\n"
               "Loads the Folium registration plug-in (the installed one when no file is given),\n"
               "prints what it registers and, with --extract, writes its pictures to DIR as\n"
               "SPLASH.bmp and TFOLIUM.bmp.\n");
  return status;
}

}  // namespace

// Returns 0 on success, 2 for wrong arguments, and 1 when a plug-in or library error ends the run
// or the factory yields null.
int main(int argc, char** argv) {
  std::string path, extract;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") return Usage(stdout, 0);
    if (arg == "--extract") {
      if (i + 1 >= argc) return Usage(stderr, 2);
      // The next argument is taken as it stands, even when it begins with a dash.
      extract = argv[++i];
    } else if (!arg.empty() && arg[0] == '-') {
      return Usage(stderr, 2);
    } else if (path.empty()) {
      path = arg;
    } else {
      return Usage(stderr, 2);
    }
  }
  // An empty PLUGIN argument leaves path empty too, so it also selects the default.
  if (path.empty()) path = foliumdt::DefaultPluginPath();

  try {
    foliumdt::TPlugin plugin(path);
    // The record lives only while the plug-in stays loaded, so plugin must outlive every use of r
    // and its resources.
    const FoliumRegistration& r = plugin.Registration();
    std::printf("plug-in:       %s\n", path.c_str());
    std::printf("interface:     %u\n", r.abiVersion);
    std::printf("palette page:  %s\n", r.palettePage);
    std::printf("component:     %s\n", r.className);
    std::printf("version:       %s\n", r.version);
    std::printf("title:         %s\n", r.title);
    std::printf("caption:       %s\n", r.caption);
    std::printf("description:   %s\n", r.description);
    void* component = r.createComponent();
    std::printf("factory:       %s\n", component ? "creates a component" : "FAILED to create a component");
    // The component goes back through the plug-in's own function, as the host holds only an
    // untyped pointer and cannot delete it.
    if (component) r.destroyComponent(component);
    for (uint32_t i = 0; i < r.resourceCount; ++i) {
      const FoliumResource& res = r.resources[i];
      folium::TBitmap bitmap;
      std::string decoded;
      // Caught here, a picture that does not decode is reported on its own line, and the loop goes
      // on.
      try {
        bitmap.LoadFromBytes({reinterpret_cast<const char*>(res.data), res.size});
        decoded = std::to_string(bitmap.GetWidth()) + " x " + std::to_string(bitmap.GetHeight()) + " pixels";
      } catch (const folium::EFolium& e) {
        decoded = std::string("not a readable bitmap: ") + e.what();
      }
      std::printf("bitmap:        %s, BMP of %zu bytes, %s\n", res.name, res.size, decoded.c_str());
      if (!extract.empty()) {
        const std::string out = extract + "/" + res.name + ".bmp";
        // The registered bytes are written, not the decoded bitmap, so an unreadable picture is
        // extracted too. With DIR "out", SPLASH goes to out/SPLASH.bmp.
        folium::TMemoryStream bytes(std::string(reinterpret_cast<const char*>(res.data), res.size));
        bytes.SaveToFile(out);
        std::printf("               written to %s\n", out.c_str());
      }
    }
    // Tested last, so that a failed factory still lets the pictures be listed and extracted.
    if (!component) return 1;
  } catch (const foliumdt::EPluginError& e) {
    std::fprintf(stderr, "foliumdt-info: %s\n", e.what());
    return 1;
  } catch (const folium::EFolium& e) {
    std::fprintf(stderr, "foliumdt-info: %s\n", e.what());
    return 1;
  }
  return 0;
}
