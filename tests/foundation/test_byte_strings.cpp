#include "foundation/byte_strings.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(THStringTest, ANSIBytesWidenOneCharacterPerByte) {
  const TBytes src{0x41, 0xE9, 0x80};
  struct Case {
    int32_t first, length;
    String expected;
  };
  const Case cases[] = {
      {0, -1, u"A\u00E9\u0080"}, {1, 1, u"\u00E9"}, {0, 0, u""}, {2, -1, u"\u0080"},
      // Ranges reaching past the array are cut to it rather than read beyond it.
      {1, 10, u"\u00E9\u0080"}, {5, 2, u""}, {-3, 1, u"A"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(THString::ANSIBytestoString(src, c.first, c.length), c.expected) << c.first << "," << c.length;
    String res = u"old";
    THString::ANSIBytestoString(src, res, c.first, c.length);
    EXPECT_EQ(res, c.expected);
  }
}

TEST(THStringTest, StringToANSIBytesKeepsLowByte) {
  EXPECT_EQ(THString::StringtoANSIBytes(u"\u20AC"), TBytes{0xAC});
  EXPECT_EQ(THString::StringtoANSIBytes(u"A\u00FF"), (TBytes{0x41, 0xFF}));
  EXPECT_TRUE(THString::StringtoANSIBytes(u"").empty());
}

TEST(StringToUTF8BytesTest, EncodesTable) {
  struct Case {
    String s;
    TBytes expected;
  };
  const Case cases[] = {
      {u"", {}},
      {u"a\u00E9\u20AC", {0x61, 0xC3, 0xA9, 0xE2, 0x82, 0xAC}},
      {u"\U0001F600", {0xF0, 0x9F, 0x98, 0x80}},
      {u"x\U00010348y", {0x78, 0xF0, 0x90, 0x8D, 0x88, 0x79}},
      {u"\u07FF\u0800\uFFFF", {0xDF, 0xBF, 0xE0, 0xA0, 0x80, 0xEF, 0xBF, 0xBF}},
  };
  for (const Case& c : cases) EXPECT_EQ(StringToUTF8Bytes(c.s), c.expected);
}

TEST(StringToUTF8BytesTest, LoneSurrogateNeverReachesOutput) {
  // A lone surrogate must not come out as its three-byte table entry (ED A0 80).
  TBytes b = StringToUTF8Bytes(String(1, Char(0xD800)));
  EXPECT_EQ(b, (TBytes{0xEF, 0xBF, 0xBD}));
}

TEST(StringToUTF8BytesTest, AgreesWithRuntimeEncoderOnEveryNonSurrogateUnit) {
  // One unit at a time: every unit below F800 takes the table path, the rest the fallback.
  for (uint32_t u = 0; u < 0x10000; ++u) {
    if (u >= 0xD800 && u <= 0xDFFF) continue;
    String s(1, Char(u));
    RawByteString ref = rtl::UTF16ToUTF8(s);
    ASSERT_EQ(StringToUTF8Bytes(s), TBytes(ref.begin(), ref.end())) << std::hex << u;
  }
  // And a long mixed text in one go.
  String mixed;
  for (uint32_t u = 1; u < 0xD800; u += 7) mixed.push_back(Char(u));
  RawByteString ref = rtl::UTF16ToUTF8(mixed);
  EXPECT_EQ(StringToUTF8Bytes(mixed), TBytes(ref.begin(), ref.end()));
}

}  // namespace
}  // namespace qv
