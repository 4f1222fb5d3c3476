#pragma once
// A system library opened the first time a feature needs it rather than
// linked, so that documents which never use it do not pay for loading it.
// Kept open for the life of the process: the functions taken from it stay
// valid.

#include <dlfcn.h>

#include <string>

#include <folium/core/exception.h>

namespace folium {

class TSharedLibrary {
 public:
  // Opens path; EFolium with code names a library that cannot be loaded.
  TSharedLibrary(const char* path, TErrorCode code) : FPath(path), FCode(code) {
    FHandle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (FHandle == nullptr) throw EFolium(code, std::string("Cannot load ") + path + ": " + dlerror());
  }

  // Sets function to the library's function called name, or throws.
  template <typename F>
  void Load(F& function, const char* name) const {
    function = reinterpret_cast<F>(dlsym(FHandle, name));
    if (function == nullptr) Missing(name);
  }

 private:
  [[noreturn]] void Missing(const char* name) const {
    const TErrorCode code = FCode;
    throw EFolium(code, std::string("Cannot find ") + name + " in " + FPath);
  }

  void* FHandle = nullptr;
  const char* FPath;
  TErrorCode FCode;
};

}  // namespace folium
