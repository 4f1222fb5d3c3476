#pragma once
// Folium: PDF documents from an in-memory document model. This umbrella header
// brings in the whole public interface.

#include <folium/core/byte_reader.h>
#include <folium/core/codepage.h>
#include <folium/core/exception.h>
#include <folium/core/hash.h>
#include <folium/core/number_text.h>
#include <folium/fonts/font_manager.h>
#include <folium/platform/font.h>
#include <folium/platform/font_data.h>
#include <folium/platform/font_services.h>
#include <folium/platform/stream.h>
