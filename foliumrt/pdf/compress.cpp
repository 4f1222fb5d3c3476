#include <libdeflate.h>

#include <memory>

#include <folium/core/exception.h>
#include <folium/pdf/object.h>

namespace folium {

namespace {

// libdeflate writes the zlib format (deflate, 15-bit window). On the content
// streams and font programs of the benchmark workloads (prose, a long table,
// invoices), as pages are now written (one string per line, a table's text in
// one block), level 6 wrote 0.2 to 1.2 % fewer bytes than zlib's level 9, in a
// sixth to a tenth of its time; level 8 saved at most another 0.4 % for 25 to
// 60 % more time, and on the invoices wrote more bytes than level 6.
constexpr int kCompressionLevel = 6;

struct TCompressorDeleter {
  void operator()(libdeflate_compressor* c) const noexcept { libdeflate_free_compressor(c); }
};

}  // namespace

std::string CompressStr(std::string_view bytes) {
  // One compressor per thread, kept: making one costs more than compressing a
  // small stream.
  thread_local std::unique_ptr<libdeflate_compressor, TCompressorDeleter> compressor(
      libdeflate_alloc_compressor(kCompressionLevel));
  if (!compressor) throw EFolium(TErrorCode::kSystem, "Compression error");
  std::string out;
  out.resize(libdeflate_zlib_compress_bound(compressor.get(), bytes.size()));
  const size_t n = libdeflate_zlib_compress(compressor.get(), bytes.data(), bytes.size(), out.data(), out.size());
  if (n == 0) throw EFolium(TErrorCode::kSystem, "Compression error");
  out.resize(n);
  return out;
}

}  // namespace folium
