#include <zlib.h>

#include <limits>

#include <folium/core/exception.h>
#include <folium/pdf/object.h>

namespace folium {

std::string CompressStr(std::string_view bytes) {
  // Every negative zlib result is a compression failure.
  auto check = [](int rc) {
    if (rc < 0) throw EFolium("Compression error");
    return rc;
  };
  if (bytes.size() > std::numeric_limits<uInt>::max() / 2) throw EFolium("Compression error");
  z_stream zs{};
  check(deflateInit2(&zs, 9, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY));
  // deflateEnd runs on every path out of here.
  struct TEnd {
    z_stream* zs;
    bool done = false;
    ~TEnd() {
      if (!done) deflateEnd(zs);
    }
  } end{&zs};

  const size_t n = bytes.size();
  std::string out;
  out.resize(((n + n / 10 + 12) + 255) / 256 * 256);
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  zs.avail_in = static_cast<uInt>(n);
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  while (check(deflate(&zs, Z_FINISH)) != Z_STREAM_END) {
    // Not finished: grow the output by 256 bytes and continue after what was produced.
    const size_t produced = zs.total_out;
    out.resize(out.size() + 256);
    zs.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
    zs.avail_out = static_cast<uInt>(out.size() - produced);
  }
  out.resize(zs.total_out);
  end.done = true;
  check(deflateEnd(&zs));
  return out;
}

}  // namespace folium
