#pragma once
// A uniquely named temporary file beside a target, listed for
// RemoveTemporaryFiles while it exists.

#include <string>

namespace folium {

class TTemporaryFile {
 public:
  // Creates the file (mode 0600 until SetMode) in target's folder, under
  // target's name cut to fit the folder's name limit plus a random suffix.
  // Throws EFolium "Cannot create file" naming displayName.
  TTemporaryFile(const std::string& target, const std::string& displayName);
  TTemporaryFile(const TTemporaryFile&) = delete;
  TTemporaryFile& operator=(const TTemporaryFile&) = delete;
  // Removes the file unless it was renamed onto its target.
  ~TTemporaryFile();

  const std::string& Path() const noexcept { return FPath; }
  void SetMode(unsigned mode);
  // Renames the file over the target; throws EFolium on failure.
  void Commit();

 private:
  std::string FPath;
  std::string FTarget;
  std::string FDisplayName;
  int FSlot = -1;  // its entry in the list, or -1 when the list had no room
  bool FDone = false;
};

}  // namespace folium
