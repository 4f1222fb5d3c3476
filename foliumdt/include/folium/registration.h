#ifndef FOLIUM_REGISTRATION_H
#define FOLIUM_REGISTRATION_H
/*
 * The registration plug-in's interface: a host (a form designer, an IDE
 * extension, foliumdt-info) loads foliumdt.so with dlopen, looks up
 * FOLIUM_REGISTRATION_ENTRY and calls it. The record it returns lives as long
 * as the plug-in stays loaded; every text in it is UTF-8 and never null.
 *
 * The record only grows: later versions append fields, so a host checks
 * abiVersion and reads no field beyond structSize.
 */
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define FOLIUM_REGISTRATION_ABI 1u
#define FOLIUM_REGISTRATION_ENTRY "FoliumRegister"

/* A picture the plug-in carries: the bytes of a BMP file. */
typedef struct FoliumResource {
  const char* name; /* "SPLASH", "TFOLIUM" */
  const unsigned char* data;
  size_t size;
} FoliumResource;

typedef struct FoliumRegistration {
  uint32_t abiVersion; /* FOLIUM_REGISTRATION_ABI */
  uint32_t structSize; /* sizeof(FoliumRegistration) of the plug-in */
  const char* palettePage; /* the palette page the component goes on */
  const char* className; /* the component class */
  const char* version; /* the product's version text */
  const char* title; /* splash-screen and about-box title */
  const char* caption; /* splash-screen and about-box caption */
  const char* description; /* one paragraph for the about box */
  /* A new component (a folium::TFolium) and its release. */
  void* (*createComponent)(void);
  void (*destroyComponent)(void* component);
  /* The pictures: the splash picture "SPLASH" and the palette icon named
     after the class. */
  uint32_t resourceCount;
  const FoliumResource* resources;
} FoliumRegistration;

typedef const FoliumRegistration* (*FoliumRegisterFunction)(void);

/* The entry point, exported by the plug-in. */
const FoliumRegistration* FoliumRegister(void);

#ifdef __cplusplus
}
#endif

#endif /* FOLIUM_REGISTRATION_H */
