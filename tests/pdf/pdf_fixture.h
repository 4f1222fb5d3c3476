#pragma once
// A document context on a memory stream, with reproducible identifier and date.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <folium/pdf/context.h>
#include <folium/pdf/object.h>
#include <folium/platform/stream.h>

namespace folium::test {

inline const std::string kFixedId = "0123456789abcdef";

// A fixed file identifier and date.
inline TPdfOptions Reproducible() {
  TPdfOptions options;
  options.FileIdSource = [] { return kFixedId; };
  options.DateSource = [] {
    TPdfDateTime t;
    t.Year = 2026; t.Month = 12; t.Day = 15; t.Hour = 9; t.Minute = 5; t.Second = 7; t.Bias = -60;
    return t;
  };
  return options;
}

class PdfTest : public ::testing::Test {
 protected:
  void SetUp() override { Open(0); }

  void Open(int32_t keyBits, int32_t p = 0x7FFFF0C0, const std::string& owner = "owner",
            const std::string& user = "user") {
    context.reset();
    stream = std::make_unique<TMemoryStream>();
    context = std::make_unique<TPdfContext>(stream.get(), 595, 842, keyBits, p, owner, user, Reproducible());
  }

  // What obj writes as its full form.
  std::string Full(TPdfObject* obj) {
    const size_t before = stream->Data().size();
    stream->Seek(0, TSeekOrigin::soEnd);
    obj->PrintFull();
    return stream->Data().substr(before);
  }

  // What obj writes where it is used (a reference or the full form).
  std::string Used(TPdfObject* obj) {
    const size_t before = stream->Data().size();
    stream->Seek(0, TSeekOrigin::soEnd);
    obj->Print();
    return stream->Data().substr(before);
  }

  std::unique_ptr<TMemoryStream> stream;
  std::unique_ptr<TPdfContext> context;
};

}  // namespace folium::test
