#pragma once
// FOLIUM_API marks the classes and functions of the public interface: the
// library is built with every other symbol hidden (-fvisibility=hidden), so only
// what carries this mark is exported from libfoliumrt.so. Consumers see the same
// declarations; on ELF platforms no import marking is needed. FOLIUM_LOCAL keeps
// a member of an exported class hidden: one that only the library calls, on
// types of its own that the interface does not show.

#if defined(__GNUC__) || defined(__clang__)
#define FOLIUM_API __attribute__((visibility("default")))
#define FOLIUM_LOCAL __attribute__((visibility("hidden")))
#else
#define FOLIUM_API
#define FOLIUM_LOCAL
#endif
