/*
 * Checks the bounds-checked byte reader: both byte orders, reads at the cursor and at a given
 * offset, and the error raised when a read, seek or sub-range passes the end.
 */
#include "core/byte_reader.h"

#include <gtest/gtest.h>

namespace folium {
namespace {

TEST(TByteReader, ReadsBothByteOrders) {
  const std::string bytes("\x12\x34\x56\x78\xFF\xFE", 6);
  TByteReader r(bytes);
  EXPECT_EQ(r.U16BE(), 0x1234);
  EXPECT_EQ(r.U16LE(), 0x7856);
  EXPECT_EQ(r.I16BE(), -2);
  EXPECT_EQ(r.Remaining(), 0u);
  EXPECT_EQ(r.U32BEAt(0), 0x12345678u);
  EXPECT_EQ(r.U32LEAt(2), 0xFEFF7856u);
}

TEST(TByteReader, EveryReadPastTheEndThrows) {
  const std::string bytes("\x01\x02\x03", 3);
  TByteReader r(bytes, "test table");
  r.Skip(2);
  EXPECT_THROW(r.U16BE(), EFormatError);
  EXPECT_EQ(r.Position(), 2u);  // a failed read does not move
  EXPECT_THROW(r.Bytes(2), EFormatError);
  // An offset of SIZE_MAX - 1 plus four bytes wraps round to 2, which looks inside the data, so
  // the check must not rest on that sum.
  EXPECT_THROW(r.U32LEAt(SIZE_MAX - 1), EFormatError);
  EXPECT_THROW(r.Sub(2, SIZE_MAX), EFormatError);
  EXPECT_THROW(r.Seek(4), EFormatError);
  try {
    r.U32BE();
    FAIL();
  } catch (const EFormatError& e) {
    EXPECT_STREQ(e.what(), "Malformed test table: unexpected end of data");
  }
  TByteReader sub = r.Sub(1, 2, "inner");
  EXPECT_EQ(sub.U16BE(), 0x0203);
  EXPECT_THROW(sub.U8(), EFormatError);
}

}  // namespace
}  // namespace folium
