/*
 * Exercises a memory stream and a file stream through writes, seeks, truncation and reads, and
 * checks the error for a file that cannot be created.
 */
#include <folium/platform/stream.h>

#include <gtest/gtest.h>

#include <folium/core/exception.h>

#include "support/test_support.h"

namespace folium {
namespace {

TEST(TMemoryStream, WriteOverwriteSeekAndTruncate) {
  TMemoryStream s;
  s.WriteString("hello world");
  s.SetPosition(6);
  s.WriteString("W");
  EXPECT_EQ(s.Data(), "hello World");
  // The one-byte write at 6 left the position at 7, beyond the new end, so SetSize must pull it
  // back to 5.
  s.SetSize(5);
  EXPECT_EQ(s.GetPosition(), 5);
  EXPECT_EQ(s.Data(), "hello");
  s.SetPosition(1);
  char buf[8] = {};
  // Four bytes remain after position 1, so asking for 8 gives a short count; the zeroed buffer
  // supplies the terminator for the comparison below.
  EXPECT_EQ(s.Read(buf, 8), 4);
  EXPECT_STREQ(buf, "ello");
  EXPECT_EQ(test::ErrorCodeOf([&] { s.ReadBuffer(buf, 1); }), TErrorCode::kFileError);
}

TEST(TFileStream, BufferedWritesReachTheFile) {
  const std::string path = test::ScratchFile("stream.bin");
  {
    TFileStream f(path, TFileMode::fmCreate);
    std::string big(200000, 'x');
    f.WriteString("abc");
    f.WriteString(big);
    EXPECT_EQ(f.GetPosition(), 200003);
    f.SetPosition(0);
    f.SetSize(0);
    f.WriteString("new");
    EXPECT_EQ(f.GetSize(), 3);
  }
  // Read after the block has destroyed f, so nothing written can still be waiting in it.
  EXPECT_EQ(test::ReadFile(path), "new");
  TFileStream r(path, TFileMode::fmOpenRead);
  EXPECT_EQ(r.ReadRest(), "new");
}

TEST(TFileStream, OpenFailureNamesTheFile) {
  try {
    TFileStream f("/nonexistent-dir/x.pdf", TFileMode::fmCreate);
    FAIL();
  } catch (const EFolium& e) {
    EXPECT_EQ(e.Code(), TErrorCode::kFileError);
    EXPECT_NE(std::string(e.what()).find("Cannot create file \"/nonexistent-dir/x.pdf\""), std::string::npos);
  }
}

}  // namespace
}  // namespace folium
