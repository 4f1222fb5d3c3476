#pragma once
// Loading the registration plug-in from a host: dlopen, the entry point, and
// the checks that tell a plug-in from any other file.

#include <stdexcept>
#include <string>

#include <folium/registration.h>

namespace foliumdt {

class EPluginError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A loaded plug-in; unloading it invalidates its registration record.
class TPlugin {
 public:
  // Throws EPluginError naming the file and what is wrong with it.
  explicit TPlugin(const std::string& path);
  TPlugin(const TPlugin&) = delete;
  TPlugin& operator=(const TPlugin&) = delete;
  ~TPlugin();

  const FoliumRegistration& Registration() const noexcept { return *FRegistration; }
  // The resource of that name, or null.
  const FoliumResource* Resource(const std::string& name) const noexcept;

 private:
  void* FHandle = nullptr;
  const FoliumRegistration* FRegistration = nullptr;
};

// Where the installed plug-in is, found from the running program's own place.
std::string DefaultPluginPath();

}  // namespace foliumdt
