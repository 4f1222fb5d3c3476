#pragma once
// A holder of one picture of any kind, loaded by what the content is (BMP,
// JPEG, PNG or EMF), whatever the file is called.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <folium/export.h>
#include <folium/platform/graphic.h>

namespace folium {

class TStream;

class FOLIUM_API TPicture {
 public:
  TPicture() = default;
  TPicture(const TPicture&) = delete;
  TPicture& operator=(const TPicture&) = delete;

  // The picture held, or null.
  TGraphic* GetGraphic() const noexcept { return FGraphic.get(); }
  void SetGraphic(std::unique_ptr<TGraphic> graphic) noexcept { FGraphic = std::move(graphic); }
  // The held picture's size; 0 without one.
  int32_t GetWidth() const { return FGraphic ? FGraphic->GetWidth() : 0; }
  int32_t GetHeight() const { return FGraphic ? FGraphic->GetHeight() : 0; }

  // Replace the picture with one of the kind the content's signature names.
  // Unknown content throws EFormatError; on any failure the held picture stays.
  void LoadFromFile(const std::string& fileName);
  void LoadFromStream(TStream& stream);
  void LoadFromBytes(std::string_view bytes);
  // Writes the held picture in its own format (nothing without one).
  void SaveToFile(const std::string& fileName) const;
  void SaveToStream(TStream& stream) const;

  // A new picture of the kind the content's signature names, loaded from it.
  static std::unique_ptr<TGraphic> CreateGraphic(std::string_view bytes);

 private:
  std::unique_ptr<TGraphic> FGraphic;
};

}  // namespace folium
