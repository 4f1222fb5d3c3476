#include <libdeflate.h>

#include <memory>

#include <folium/core/exception.h>
#include <folium/pdf/object.h>

namespace folium {

namespace {

// libdeflate writes the zlib format (deflate, 15-bit window). At level 8 it
// wrote the content streams and font programs of the benchmark workloads (prose,
// a long table, invoices) 0.6 to 4 % smaller than zlib's level 9 in all, in
// 45 to 65 % of zlib's time; level 7 was faster still but 2 % larger on prose.
constexpr int kCompressionLevel = 8;

struct TCompressorDeleter {
  void operator()(libdeflate_compressor* c) const noexcept { libdeflate_free_compressor(c); }
};

}  // namespace

std::string CompressStr(std::string_view bytes) {
  // One compressor per thread, kept: making one costs more than compressing a
  // small stream.
  thread_local std::unique_ptr<libdeflate_compressor, TCompressorDeleter> compressor(
      libdeflate_alloc_compressor(kCompressionLevel));
  if (!compressor) throw EFolium("Compression error");
  std::string out;
  out.resize(libdeflate_zlib_compress_bound(compressor.get(), bytes.size()));
  const size_t n = libdeflate_zlib_compress(compressor.get(), bytes.data(), bytes.size(), out.data(), out.size());
  if (n == 0) throw EFolium("Compression error");
  out.resize(n);
  return out;
}

}  // namespace folium
