#pragma once
// Tagged values for the open argument lists of the PDF object builders and of
// the formatted writes. The tag numbers are fixed: messages quote them.

#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include <folium/export.h>

namespace folium {

class TPdfObject;

enum TPdfVarType : int32_t {
  vtInteger = 0,
  vtBoolean = 1,
  vtChar = 2,
  vtExtended = 3,
  vtString = 4,
  vtPointer = 5,
  vtPChar = 6,
  vtObject = 7,
  vtClass = 8,
  vtWideChar = 9,
  vtPWideChar = 10,
  vtAnsiString = 11,
  vtCurrency = 12,
  vtVariant = 13,
  vtInterface = 14,
  vtWideString = 15,
  vtInt64 = 16,
  vtUnicodeString = 17,
};

// One element of an open argument list. C++ values convert implicitly:
// int32_t -> vtInteger, bool -> vtBoolean, char -> vtChar, double -> vtExtended,
// const char* and std::string -> vtAnsiString (a byte string), char16_t ->
// vtWideChar, std::u16string and u"" literals -> vtUnicodeString, int64_t ->
// vtInt64, any PDF object pointer -> vtObject, other pointers -> vtPointer.
struct FOLIUM_API TPdfArg {
  TPdfVarType VType;
  int32_t VInteger = 0;
  bool VBoolean = false;
  char VChar = 0;
  char16_t VWideChar = 0;
  long double VExtended = 0;
  int64_t VInt64 = 0;
  const void* VPointer = nullptr;
  TPdfObject* VObject = nullptr;
  std::string VAnsiString;
  std::u16string VUnicodeString;

  TPdfArg(int32_t v) : VType(vtInteger), VInteger(v) {}
  TPdfArg(bool v) : VType(vtBoolean), VBoolean(v) {}
  TPdfArg(char v) : VType(vtChar), VChar(v) {}
  TPdfArg(double v) : VType(vtExtended), VExtended(v) {}
  TPdfArg(long double v) : VType(vtExtended), VExtended(v) {}
  TPdfArg(int64_t v) : VType(vtInt64), VInt64(v) {}
  TPdfArg(const char* v) : VType(vtAnsiString), VAnsiString(v) {}
  TPdfArg(std::string v) : VType(vtAnsiString), VAnsiString(std::move(v)) {}
  TPdfArg(std::string_view v) : VType(vtAnsiString), VAnsiString(v) {}
  TPdfArg(char16_t v) : VType(vtWideChar), VWideChar(v) {}
  TPdfArg(const char16_t* v) : VType(vtUnicodeString), VUnicodeString(v) {}
  TPdfArg(std::u16string v) : VType(vtUnicodeString), VUnicodeString(std::move(v)) {}
  TPdfArg(std::u16string_view v) : VType(vtUnicodeString), VUnicodeString(v) {}
  template <class T>
    requires std::derived_from<T, TPdfObject>
  TPdfArg(T* v) : VType(vtObject), VObject(v) {}
  TPdfArg(const void* v) : VType(vtPointer), VPointer(v) {}

  // An element of any other tag, carrying no value the builders accept
  // (short strings, classes, currency, variants, interfaces and the like).
  static TPdfArg OfType(TPdfVarType type) {
    TPdfArg a(0);
    a.VType = type;
    return a;
  }
};

using TPdfArgs = std::span<const TPdfArg>;

}  // namespace folium
