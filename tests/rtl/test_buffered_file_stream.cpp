/*
 * Drives TBufferedFileStream on a real file in a temporary directory made for each test. A 16-byte
 * buffer forces refills and flushes in the middle of reads and writes. The results are checked
 * through the stream itself and, once it is closed, through ReadAllBytes.
 */
#include "rtl/buffered_file_stream.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "rtl/exceptions.h"
#include "rtl/files.h"

using namespace rtl;

namespace {

class BufferedFileStream : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = ToSysPath(GetTempPath()) + "/qv_bfs_XXXXXX";
    // mkdtemp replaces the X's in place, so tmpl holds the real name afterwards.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    FDir = tmpl;
    FFile = UTF8ToUTF16(FDir + "/data.bin");
  }
  void TearDown() override {
    // The file goes first, because rmdir removes only an empty directory.
    DeleteFile(FFile);
    rmdir(FDir.c_str());
  }
  std::string FDir;
  String FFile;
};

// The i / 251 term keeps the pattern from repeating every 256 bytes: index 0 gives 0 but index 256
// gives 1.
uint8_t ByteAt(int64_t i) { return uint8_t((i * 131 + i / 251) & 0xFF); }

// Writes and reads in pieces that cross the 16-byte buffer's edges, seeking back and forth.
TEST_F(BufferedFileStream, ReadsAndWritesAcrossBufferEdges) {
  constexpr int64_t kSize = 1000;
  {
    TBufferedFileStream f(FFile, fmCreateWrite, 16);
    for (int64_t at = 0; at < kSize;) {
      // Pieces are 1 to 37 bytes long, some shorter and some longer than the buffer.
      const int64_t n = std::min<int64_t>(1 + at % 37, kSize - at);
      uint8_t buf[64];
      for (int64_t k = 0; k < n; ++k) buf[k] = ByteAt(at + k);
      ASSERT_EQ(f.Write(buf, n), n);
      at += n;
    }
    // Overwrite a run in the middle and read across it before the buffer was flushed.
    f.Seek(500, soBeginning);
    const uint8_t patch[3] = {1, 2, 3};
    f.Write(patch, 3);
    // The position is 503 after the patch, so this goes to 498: two old bytes, then the three new
    // ones.
    f.Seek(-5, soCurrent);
    uint8_t back[5];
    ASSERT_EQ(f.Read(back, 5), 5);
    EXPECT_EQ(back[0], ByteAt(498));
    EXPECT_EQ(back[2], 1);
    EXPECT_EQ(back[4], 3);
    EXPECT_EQ(f.Size(), kSize);
  }
  const TBytes all = ReadAllBytes(FFile);
  ASSERT_EQ(int64_t(all.size()), kSize);
  for (int64_t i = 0; i < kSize; ++i) {
    if (i < 500 || i > 502) ASSERT_EQ(all[size_t(i)], ByteAt(i)) << i;
  }

  TBufferedFileStream r(FFile, fmOpenReadShared, 16);
  EXPECT_EQ(r.Size(), kSize);
  for (int64_t at : {990, 3, 15, 16, 17, 400, 0}) {
    r.Seek(at, soBeginning);
    uint8_t buf[40] = {};
    // Near the end a read comes back short: from 990 just 10 bytes are left.
    const int64_t want = std::min<int64_t>(40, kSize - at);
    ASSERT_EQ(r.Read(buf, 40), want) << at;
    for (int64_t k = 0; k < want; ++k) {
      if (at + k < 500 || at + k > 502) EXPECT_EQ(buf[k], ByteAt(at + k)) << at + k;
    }
  }
  EXPECT_EQ(r.Seek(-10, soEnd), kSize - 10);
  EXPECT_EQ(r.Read(nullptr, 0), 0);
}

TEST_F(BufferedFileStream, OpenFailuresAndReadOnlyWritesAreReported) {
  EXPECT_THROW(TBufferedFileStream(FFile, fmOpenReadShared), EFOpenError);
  WriteAllBytes(FFile, TBytes{1, 2, 3});
  TBufferedFileStream r(FFile, fmOpenReadShared);
  const uint8_t b = 9;
  // The write itself must not throw, since it only fills the buffer. The error comes with the
  // flush, and the file stays as it was.
  r.Write(&b, 1);
  EXPECT_THROW(r.FlushBuffer(), EWriteError);
  EXPECT_EQ(ReadAllBytes(FFile), (TBytes{1, 2, 3}));
}

}  // namespace
