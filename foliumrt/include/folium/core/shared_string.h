#pragma once
// An immutable byte string that copies share. It takes one pointer: nothing at
// all when empty, which is what most holders have, and one heap block for all
// the copies of a value otherwise. Used for the link and anchor names of layout
// atoms, where every word of a linked text carries the same name.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

#include <folium/export.h>

namespace folium {

class FOLIUM_API TSharedString {
 public:
  TSharedString() noexcept = default;
  explicit TSharedString(std::string_view value) : FRep(Make(value)) {}
  explicit TSharedString(const std::string& value) : FRep(Make(value)) {}
  explicit TSharedString(const char* value) : FRep(Make(value)) {}
  TSharedString(const TSharedString& other) noexcept : FRep(other.FRep) { Retain(); }
  TSharedString(TSharedString&& other) noexcept : FRep(other.FRep) { other.FRep = nullptr; }
  ~TSharedString() { Release(); }

  TSharedString& operator=(const TSharedString& other) noexcept {
    TSharedString copy(other);
    Swap(copy);
    return *this;
  }
  TSharedString& operator=(TSharedString&& other) noexcept {
    TSharedString taken(std::move(other));
    Swap(taken);
    return *this;
  }
  TSharedString& operator=(std::string_view value) { return *this = TSharedString(value); }
  TSharedString& operator=(const std::string& value) { return *this = TSharedString(value); }
  TSharedString& operator=(const char* value) { return *this = TSharedString(value); }

  bool empty() const noexcept { return FRep == nullptr; }
  size_t size() const noexcept { return str().size(); }
  const char* c_str() const noexcept { return str().c_str(); }
  void clear() noexcept { Release(); }
  const std::string& str() const noexcept { return FRep != nullptr ? FRep->Text : Empty(); }
  operator const std::string&() const noexcept { return str(); }  // NOLINT: reads as the string it holds
  operator std::string_view() const noexcept { return str(); }    // NOLINT: the same

  // Whether both hold the same value; copies of one value compare without
  // looking at the text.
  friend bool operator==(const TSharedString& a, const TSharedString& b) noexcept {
    return a.FRep == b.FRep || a.str() == b.str();
  }
  friend bool operator==(const TSharedString& a, std::string_view b) noexcept { return a.str() == b; }
  friend bool operator==(const TSharedString& a, const std::string& b) noexcept { return a.str() == b; }
  friend bool operator==(const TSharedString& a, const char* b) noexcept { return a.str() == b; }

  void Swap(TSharedString& other) noexcept {
    Rep* rep = FRep;
    FRep = other.FRep;
    other.FRep = rep;
  }

 private:
  struct Rep {
    std::atomic<uint32_t> Refs{1};
    std::string Text;
  };

  // nullptr for the empty string: an empty value costs nothing.
  static Rep* Make(std::string_view value);
  static const std::string& Empty() noexcept;
  void Retain() const noexcept {
    if (FRep != nullptr) FRep->Refs.fetch_add(1, std::memory_order_relaxed);
  }
  void Release() noexcept;

  Rep* FRep = nullptr;
};

FOLIUM_API std::ostream& operator<<(std::ostream& out, const TSharedString& value);

}  // namespace folium
