/*
 * Checks the Base64 encoder and decoder against fixed vectors, against computed line layouts and
 * against each other. The encoder is tried both as raw bytes to std::string and as TBytes to the
 * UTF-16 String, and the decoder on narrow and wide text. DecodedBase64Size is held to the size
 * that DecodeBase64 really yields, so the two must agree on junk, padding and cut-off groups. The
 * tests share no state and can run in any order.
 */
#include "rtl/base64.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "test_support.h"

namespace {

using rtl::DecodeBase64;
using rtl::DecodedBase64Size;
using rtl::EncodeBase64;
using rtl::EncodeBase64Raw;
using rtl::String;
using rtl::TBytes;

using qvtest::Bytes;

// Fills n bytes with a pattern that wraps at 256: 3, 10, 17 and so on. As 7 is odd, a value comes
// back only after 256 bytes, so lost or swapped groups show up.
TBytes Counting(size_t n) {
  TBytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = uint8_t(i * 7 + 3);
  return b;
}

TEST(Base64, EncodesRfc4648Vectors) {
  struct Case {
    const char* in;
    const char* out;
  };
  // The lengths 0 to 6 cover the three possible remainders modulo 3, hence no, two and one padding
  // characters.
  const Case cases[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
                        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
  for (const auto& c : cases) {
    TBytes in = Bytes(c.in);
    EXPECT_EQ(EncodeBase64Raw(in.data(), in.size()), c.out) << c.in;
    EXPECT_EQ(EncodeBase64(in), rtl::ToString(c.out)) << c.in;
  }
}

TEST(Base64, UsesWholeAlphabetAndPadding) {
  // The first three bytes split into the six-bit values 62, 63, 62, 63 and the last three into 0,
  // 1, 2, 3.
  const TBytes in = {0xFB, 0xFF, 0xBF, 0x00, 0x10, 0x83};
  EXPECT_EQ(EncodeBase64Raw(in.data(), in.size()), "+/+/ABCD");
  const TBytes four = {1, 2, 3, 4};
  std::string s = EncodeBase64Raw(four.data(), four.size());
  EXPECT_EQ(s.size(), 8u);
  EXPECT_EQ(s.substr(6), "==");
}

// Breaks come after every 76 output characters, never after the last line.
TEST(Base64, BreaksLinesAfter76Characters) {
  for (size_t n : {0u, 1u, 56u, 57u, 58u, 60u, 114u, 115u, 200u, 1000u}) {
    TBytes in = Counting(n);
    std::string s = EncodeBase64Raw(in.data(), in.size());
    // For n = 58 this gives 80 characters on 2 lines, 82 with the one break. For n = 57 it gives
    // exactly 76 characters on one line, so no break may follow.
    size_t chars = (n + 2) / 3 * 4;
    size_t lines = chars == 0 ? 0 : (chars + 75) / 76;
    ASSERT_EQ(s.size(), chars + (lines > 0 ? (lines - 1) * 2 : 0)) << n;
    size_t pos = 0;
    for (size_t l = 0; l < lines; ++l) {
      size_t end = s.find("\r\n", pos);
      if (l + 1 < lines) {
        ASSERT_EQ(end, pos + 76) << n << " line " << l;
        pos = end + 2;
      } else {
        EXPECT_EQ(end, std::string::npos) << n;
        EXPECT_EQ(s.size() - pos, chars - 76 * l) << n;
      }
    }
    size_t breaks = lines > 0 ? lines - 1 : 0;
    // Counting both characters also catches a stray half of a line break, which the search for
    // "\r\n" above would miss.
    EXPECT_EQ(size_t(std::count(s.begin(), s.end(), '\r')), breaks) << n;
    EXPECT_EQ(size_t(std::count(s.begin(), s.end(), '\n')), breaks) << n;
    EXPECT_EQ(DecodeBase64(s), in) << n;
    EXPECT_EQ(DecodeBase64(EncodeBase64(in)), in) << n;
  }
}

TEST(Base64, SixtyBytesBreakAfterThe76thCharacter) {
  TBytes in = Counting(60);
  String s = EncodeBase64(in);
  // 60 bytes make 80 characters, and the break adds two.
  ASSERT_EQ(s.size(), 82u);
  EXPECT_EQ(s.substr(76, 2), u"\r\n");
}

TEST(Base64, DecodeIgnoresBreaksBlanksAndJunk) {
  const TBytes foobar = Bytes("foobar");
  for (const char* text : {"Zm9vYmFy", "Zm9v\r\nYmFy", "Zm 9v\tYm\nFy", " Zm9v*YmFy!", "Zm9v\r\n\r\nYmFy\r\n",
                           "Z-m.9_v:Y;m\"F'y"}) {
    EXPECT_EQ(DecodeBase64(std::string_view(text)), foobar) << text;
    EXPECT_EQ(DecodeBase64(rtl::StringView(rtl::ToString(text))), foobar) << text;
  }
  // Characters outside Latin-1 are junk too, not their low byte ('A' + 0x100).
  EXPECT_EQ(DecodeBase64(rtl::StringView(u"Zm9v\u0141YmFy")), foobar);
}

TEST(Base64, DecodeStopsAtFirstPadding) {
  EXPECT_EQ(DecodeBase64(std::string_view("Zm8=Zm9v")), Bytes("fo"));
  EXPECT_EQ(DecodeBase64(std::string_view("Zg==")), Bytes("f"));
  EXPECT_EQ(DecodeBase64(std::string_view("Zg")), Bytes("f"));  // missing padding
  EXPECT_EQ(DecodeBase64(std::string_view("=Zm9v")), TBytes());
  EXPECT_EQ(DecodeBase64(std::string_view("")), TBytes());
  // A lone sixth-bit group carries no whole byte.
  EXPECT_EQ(DecodeBase64(std::string_view("Zm9vY")), Bytes("foo"));
}

TEST(Base64, DecodedSizeWithoutDecoding) {
  for (const char16_t* text : {u"", u"Zg", u"Zg==", u"Zm8=Zm9v", u"Zm9vY", u"Zm9vYmFy", u" Zm9v*Ym\r\nFy!",
                               u"Zm9v\u0141YmFy", u"=Zm9v", u"QUJDRA", u"QUJDREU"}) {
    // A cut-off group counts its whole bytes: "QUJDRA" has 36 bits and gives 4 bytes, "QUJDREU"
    // has 42 bits and gives 5.
    EXPECT_EQ(DecodedBase64Size(text), DecodeBase64(rtl::StringView(text)).size()) << rtl::UTF16ToUTF8(text);
  }
  // Long texts with line breaks, characters beyond ASCII next to the alphabet's ranges and a
  // padding character at every place.
  TBytes all(256);
  for (int i = 0; i < 256; ++i) all[i] = uint8_t(i);
  const String encoded = EncodeBase64(all);
  String mixed;
  for (size_t i = 0; i < encoded.size(); ++i) {
    mixed += encoded[i];
    // The low byte of U+0141 is 'A', so code that narrows characters would count it. '@' and '{'
    // stand just before 'A' and just after 'z'.
    if (i % 7 == 3) mixed += i % 2 ? u'\u0141' : u'\uFF3A';
    if (i % 11 == 5) mixed += i % 2 ? u'@' : u'{';
  }
  EXPECT_EQ(DecodedBase64Size(mixed), DecodeBase64(rtl::StringView(mixed)).size());
  // What follows the inserted padding must not count, so the size grows with the place, starting
  // from 0 at the front.
  for (size_t at = 0; at < 40; ++at) {
    const String padded = mixed.substr(0, at) + u"=" + mixed.substr(at);
    EXPECT_EQ(DecodedBase64Size(padded), DecodeBase64(rtl::StringView(padded)).size()) << at;
  }
}

// 256 bytes are 85 groups of three and one byte more, so the text has line breaks and ends in two
// padding characters.
TEST(Base64, RoundTripsEveryByteValue) {
  TBytes all(256);
  for (int i = 0; i < 256; ++i) all[i] = uint8_t(i);
  EXPECT_EQ(DecodeBase64(EncodeBase64(all)), all);
}

}  // namespace
