#include "foundation/foundation_unit.h"

#include <gtest/gtest.h>

#include "foundation/zip_stream.h"

namespace qv {
namespace {

TEST(FoundationUnitTest, ZipWorksWithoutAnExplicitStart) {
  // Nothing has touched the unit yet in this process: the first call starts it.
  TBytes z, back;
  THtZIP::ZCompress(TBytes{1, 2, 3}, z, false);
  THtZIP::ZDecompress(z, back);
  EXPECT_EQ(back, (TBytes{1, 2, 3}));
}

TEST(FoundationUnitTest, CRCTableIsTheReflectedPolynomial) {
  const TFoundationTables& t = FoundationTables();
  EXPECT_EQ(t.CRC32Table[0], 0u);
  EXPECT_EQ(t.CRC32Table[1], 0x77073096u);
  EXPECT_EQ(t.CRC32Table[128], 0xEDB88320u);
  EXPECT_EQ(t.CRC32Table[255], 0x2D02EF8Du);
  // Each slice is one more zero byte: compare against zlib on byte i followed by k zeros.
  for (int k = 0; k < 8; ++k)
    for (int i = 0; i < 256; i += 17) {
      uint8_t buf[8] = {uint8_t(i)};
      // The register after running byte i and k zero bytes through the plain table.
      uint32_t reg = 0;
      for (int b = 0; b <= k; ++b) reg = (reg >> 8) ^ t.CRC32Table[(reg ^ buf[b]) & 0xFF];
      EXPECT_EQ(t.CRC32Slices[k][i], reg) << k << " " << i;
    }
}

TEST(FoundationUnitTest, UTF8TablesMatchTheRuntimeEncoder) {
  const TFoundationTables& t = FoundationTables();
  for (uint32_t u = 0; u < 0x10000; u += 1) {
    if (u >= 0xD800 && u <= 0xDFFF) {
      EXPECT_EQ(t.UTF8CodeLengths[u], 3);
      continue;
    }
    RawByteString ref = rtl::UTF16ToUTF8(String(1, Char(u)));
    ASSERT_EQ(t.UTF8CodeLengths[u], ref.size()) << u;
    for (size_t b = 0; b < ref.size(); ++b) ASSERT_EQ(uint8_t(t.UTF8Codes[u] >> (8 * b)), uint8_t(ref[b])) << u;
    ASSERT_EQ(t.UTF8Codes[u] >> (8 * ref.size()), 0u) << u;
  }
}

TEST(FoundationUnitTest, StartRunsOnce) {
  const TFoundationTables* first = &FoundationTables();
  InitFoundationUnit();
  InitFoundationUnit();
  EXPECT_EQ(&FoundationTables(), first);
}

}  // namespace
}  // namespace qv
