/*
 * Loads a plug-in and checks it step by step, so that a TPlugin exists only if its registration
 * record passed the checks. The record belongs to the loaded library, so it and the resources
 * found in it last only as long as the TPlugin. DefaultPluginPath supplies a path a host can pass
 * to the constructor.
 */
#include "plugin_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <system_error>

#ifndef FOLIUMDT_RELATIVE_PATH
#define FOLIUMDT_RELATIVE_PATH "../lib/folium/foliumdt.so"
#endif

namespace foliumdt {

TPlugin::TPlugin(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec))
    throw EPluginError(path + ": no such plug-in file");
  // A path without a slash would make dlopen search the library path instead.
  const std::string target = path.find('/') == std::string::npos ? "./" + path : path;
  dlerror();
  // RTLD_NOW makes an unresolved symbol fail here rather than in a later call.
  FHandle = dlopen(target.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!FHandle) {
    // Reading dlerror also clears it, so the text is fetched just once.
    const char* why = dlerror();
    throw EPluginError(path + ": not a loadable plug-in (" + (why ? why : "unknown reason") + ")");
  }
  auto entry = reinterpret_cast<FoliumRegisterFunction>(dlsym(FHandle, FOLIUM_REGISTRATION_ENTRY));
  if (!entry) {
    dlclose(FHandle);
    throw EPluginError(path + ": a shared object, but not a Folium plug-in (no entry point \"" +
                       FOLIUM_REGISTRATION_ENTRY + "\")");
  }
  FRegistration = entry();
  std::string problem;
  if (!FRegistration)
    problem = "its entry point returned no registration";
  else if (FRegistration->abiVersion != FOLIUM_REGISTRATION_ABI)
    problem = "registration interface " + std::to_string(FRegistration->abiVersion) + ", this host reads " +
              std::to_string(FOLIUM_REGISTRATION_ABI);
  else if (FRegistration->structSize < sizeof(FoliumRegistration))
    problem = "registration record of " + std::to_string(FRegistration->structSize) + " bytes, expected " +
              std::to_string(sizeof(FoliumRegistration));
  // The constructor throws, so the destructor will not run and the handle must be closed here. The
  // message already holds its own copy of the record's numbers.
  if (!problem.empty()) {
    dlclose(FHandle);
    throw EPluginError(path + ": " + problem);
  }
}

TPlugin::~TPlugin() { dlclose(FHandle); }

// A linear search: with duplicate names the first one wins.
const FoliumResource* TPlugin::Resource(const std::string& name) const noexcept {
  for (uint32_t i = 0; i < FRegistration->resourceCount; ++i)
    if (name == FRegistration->resources[i].name) return &FRegistration->resources[i];
  return nullptr;
}

std::string DefaultPluginPath() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "foliumdt.so";
  // For a host at /usr/bin/host the default relative path gives /usr/lib/folium/foliumdt.so.
  const std::filesystem::path installed = (self.parent_path() / FOLIUMDT_RELATIVE_PATH).lexically_normal();
  if (std::filesystem::exists(installed, ec)) return installed.string();
  // In the build tree the plug-in sits beside the host.
  return (self.parent_path() / "foliumdt.so").string();
}

}  // namespace foliumdt
