/*
 * Keeps text in a heap Rep with an atomic reference count; empty text has no Rep, so a null FRep
 * is a normal state.
 */
#include <folium/core/shared_string.h>

#include <ostream>

namespace folium {

TSharedString::Rep* TSharedString::Make(std::string_view value) {
  if (value.empty()) return nullptr;
  Rep* rep = new Rep;
  rep->Text.assign(value);
  return rep;
}

const std::string& TSharedString::Empty() noexcept {
  static const std::string empty;
  return empty;
}

void TSharedString::Release() noexcept {
  Rep* rep = FRep;
  FRep = nullptr;
  // fetch_sub returns the count before the decrement, so 1 means this was the last holder.
  if (rep != nullptr && rep->Refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete rep;
}

std::ostream& operator<<(std::ostream& out, const TSharedString& value) { return out << value.str(); }

}  // namespace folium
