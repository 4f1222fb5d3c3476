#pragma once
// Folium: PDF documents from an in-memory document model. This umbrella header
// brings in the whole public interface.

#include <folium/core/byte_reader.h>
#include <folium/core/codepage.h>
#include <folium/core/exception.h>
#include <folium/core/hash.h>
#include <folium/core/number_text.h>
#include <folium/core/types.h>
#include <folium/pdf/arg.h>
#include <folium/pdf/context.h>
#include <folium/pdf/image.h>
#include <folium/pdf/object.h>
#include <folium/pdf/page.h>
#include <folium/pdf/word.h>
#include <folium/platform/bitmap.h>
#include <folium/platform/color.h>
#include <folium/platform/emf.h>
#include <folium/platform/emf_context.h>
#include <folium/platform/font_data.h>
#include <folium/platform/graphic.h>
#include <folium/platform/jpeg_image.h>
#include <folium/platform/metafile.h>
#include <folium/platform/metafile_canvas.h>
#include <folium/platform/picture.h>
#include <folium/platform/png_image.h>
#include <folium/platform/stream.h>
#include <folium/security/md5.h>
#include <folium/security/rc4.h>
#include <folium/security/standard_security.h>
