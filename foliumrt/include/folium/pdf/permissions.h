#pragma once
// The permissions a protected document grants the user who opens it with the
// user password: the P value TPdfContext takes (TFolium's security options set
// the same bits).

#include <cstdint>

namespace folium {

// Permission value P: the base grants nothing; each option adds its bits.
// The top bit stays clear, so P is always written as a positive number.
inline constexpr int32_t kPermissionsNone = 0x7FFFF0C0;
inline constexpr int32_t kPermissionPrint = 0x804;       // print, high-quality print
inline constexpr int32_t kPermissionExtraction = 0x210;  // copy text and graphics, accessibility
inline constexpr int32_t kPermissionModify = 0x528;      // modify, annotate, fill forms, assemble

}  // namespace folium
