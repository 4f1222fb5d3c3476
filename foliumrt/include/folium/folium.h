#pragma once
// Folium: PDF documents from an in-memory document model. This umbrella header
// brings in the whole public interface: every header under folium/ (a check in
// the build keeps the list complete).

#include <folium/component/contents_item.h>
#include <folium/component/document.h>
#include <folium/component/folium.h>
#include <folium/component/page_info.h>
#include <folium/component/render_writers.h>
#include <folium/core/codepage.h>
#include <folium/core/compact_text.h>
#include <folium/core/exception.h>
#include <folium/core/hash.h>
#include <folium/core/name_less.h>
#include <folium/core/shared_string.h>
#include <folium/core/types.h>
#include <folium/export.h>
#include <folium/fonts/font_manager.h>
#include <folium/layout/atom.h>
#include <folium/layout/cell.h>
#include <folium/layout/image.h>
#include <folium/layout/items.h>
#include <folium/layout/row.h>
#include <folium/layout/sequence.h>
#include <folium/layout/table.h>
#include <folium/layout/word.h>
#include <folium/layout/writer.h>
#include <folium/pdf/arg.h>
#include <folium/pdf/context.h>
#include <folium/pdf/object.h>
#include <folium/pdf/page.h>
#include <folium/pdf/permissions.h>
#include <folium/pdf/word.h>
#include <folium/platform/bitmap.h>
#include <folium/platform/color.h>
#include <folium/platform/emf_objects.h>
#include <folium/platform/font.h>
#include <folium/platform/font_data.h>
#include <folium/platform/font_services.h>
#include <folium/platform/graphic.h>
#include <folium/platform/jpeg_image.h>
#include <folium/platform/metafile.h>
#include <folium/platform/metafile_canvas.h>
#include <folium/platform/picture.h>
#include <folium/platform/png_image.h>
#include <folium/platform/stream.h>
#include <folium/platform/temporary_files.h>
