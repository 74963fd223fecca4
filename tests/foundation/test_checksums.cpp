/*
 * Checks the CRC, Base64, MD5 and RC4 routines against known answers and, for the CRC, against
 * zlib. ZlibRegister computes the reference value, so the CRC tests can sweep over many lengths,
 * offsets and terminator positions without stored tables. Hex and Bytes convert between the
 * literals in the case tables and the byte arrays that the digest and cipher functions work on.
 */
#include "foundation/checksums.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

#include "rtl/exceptions.h"

namespace qv {
namespace {

uint32_t ZlibRegister(const String& s) {
  // zlib's crc32 is the finished CRC; the register is its inversion.
  RawByteString low;
  // Just the low byte of each character goes into the reference, which is how the tests pin down
  // that PCharCRC32 ignores the high one.
  for (Char c : s) low.push_back(char(c & 0xFF));
  return ~uint32_t(crc32(0, reinterpret_cast<const Bytef*>(low.data()), uInt(low.size())));
}

TEST(PCharCRC32Test, MatchesStandardCRCWithoutFinalInversion) {
  // 352441C2 is the usual CRC-32 of "abc"; the function returns the register before the last
  // inversion. Empty text and a null pointer both leave it at its starting value, all ones.
  EXPECT_EQ(PCharCRC32(u"abc"), ~0x352441C2u);
  EXPECT_EQ(PCharCRC32(u""), 0xFFFFFFFFu);
  EXPECT_EQ(PCharCRC32(static_cast<const Char*>(nullptr)), 0xFFFFFFFFu);
  // Every length around the eight-character steps, both entry points, high bytes ignored.
  String s;
  for (int n = 0; n < 100; ++n) {
    EXPECT_EQ(PCharCRC32(s.c_str()), ZlibRegister(s)) << n;
    EXPECT_EQ(PCharCRC32(StringView(s)), ZlibRegister(s)) << n;
    // The string grows after the checks, so n is also the length under test. The first character
    // is 0x3100, whose low byte is zero, and it must not end the text.
    s.push_back(Char(0x3100 + n * 37));
  }
}

TEST(PCharCRC32Test, StopsAtTheFirstNul) {
  String s = u"0123456789abcdefghij";
  // The cuts fall at the start, on the eight-character steps (8 and 16), between them, and on the
  // last character.
  for (size_t cut : {size_t(0), size_t(3), size_t(8), size_t(11), size_t(16), size_t(19)}) {
    String withNul = s;
    withNul[cut] = 0;
    // The view still has all 20 characters, so it is the NUL and not the length that has to stop
    // the sum.
    EXPECT_EQ(PCharCRC32(StringView(withNul)), ZlibRegister(s.substr(0, cut))) << cut;
    EXPECT_EQ(PCharCRC32(withNul.c_str()), ZlibRegister(s.substr(0, cut))) << cut;
  }
  // Long texts take the folding path: every length and start offset around its blocks, a
  // NUL anywhere in them.
  String longText;
  // The values run from 0x4E00 to below 0x4E00 + 20000, so none is zero and none overflows 16
  // bits.
  for (int i = 0; i < 700; ++i) longText.push_back(Char(0x4E00 + (i * 7919) % 20000));
  for (size_t start = 0; start < 9; ++start)
    for (size_t len : {size_t(63), size_t(64), size_t(65), size_t(127), size_t(128), size_t(200), size_t(512),
                       size_t(640), size_t(691)}) {
      String piece = longText.substr(start, len);
      EXPECT_EQ(PCharCRC32(StringView(piece)), ZlibRegister(piece)) << start << "/" << len;
      EXPECT_EQ(PCharCRC32(longText.c_str() + start), ZlibRegister(longText.substr(start))) << start;
      String withNul = longText;
      // The largest position is 8 + 691 = 699, the last character of longText, so the write stays
      // inside the string.
      withNul[start + len] = 0;
      EXPECT_EQ(PCharCRC32(withNul.c_str() + start), ZlibRegister(piece)) << start << "/" << len;
      EXPECT_EQ(PCharCRC32(StringView(withNul).substr(start)), ZlibRegister(piece)) << start << "/" << len;
    }
  // A unit whose low byte is zero is not a terminator.
  EXPECT_EQ(PCharCRC32(u"\u0100\u0100"), ZlibRegister(String(2, u'\0')));
}

TEST(Base64Test, NoBreaks) {
  struct Case {
    TBytes data;
    String text;
  };
  // The lengths cover all three padding cases: one leftover byte gives "==", two give "=", none
  // gives no padding. The last entry produces the two symbols of the alphabet, + and /.
  const Case cases[] = {
      {{}, u""},
      {{'f'}, u"Zg=="},
      {{'f', 'o'}, u"Zm8="},
      {{'f', 'o', 'o'}, u"Zm9v"},
      {{'f', 'o', 'o', 'b'}, u"Zm9vYg=="},
      {{'f', 'o', 'o', 'b', 'a', 'r'}, u"Zm9vYmFy"},
      {{0xFB, 0xFF, 0xBF}, u"+/+/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EncodeBase64NoBreaks(c.data), c.text);
    EXPECT_EQ(DecodeBase64(c.text), c.data);
  }
}

TEST(Base64Test, LineBreaksEvery76Characters) {
  // 60 bytes encode to 80 characters, so the text is 76 characters, a two-character break and the
  // remaining 4: 82 in all. Decoding must skip the break.
  TBytes data(60);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7);
  const String text = EncodeBase64(data);
  ASSERT_EQ(text.size(), 82u);
  EXPECT_EQ(text.substr(76, 2), u"\r\n");
  EXPECT_EQ(text.substr(0, 76) + text.substr(78), EncodeBase64NoBreaks(data));
  EXPECT_EQ(DecodeBase64(text), data);
  EXPECT_EQ(EncodeBase64(TBytes{}), u"");
}

String Hex(const TBytes& b) {
  String s;
  for (uint8_t v : b) {
    // The high nibble comes first, and the digits are lower case to match the literals in the
    // tables.
    s.push_back(u"0123456789abcdef"[v >> 4]);
    s.push_back(u"0123456789abcdef"[v & 15]);
  }
  return s;
}

TBytes Bytes(const char* s) { return TBytes(s, s + std::strlen(s)); }

TEST(MD5Test, RFC1321Suite) {
  struct Case {
    const char* input;
    const char16_t* digest;
  };
  const Case cases[] = {
      {"", u"d41d8cd98f00b204e9800998ecf8427e"},
      {"a", u"0cc175b9c0f1b6a831c399e269772661"},
      {"abc", u"900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", u"f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", u"c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", u"d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       u"57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const Case& c : cases) EXPECT_EQ(Hex(MD5Digest(Bytes(c.input))), c.digest) << c.input;
  // Lengths around the 56-byte padding boundary.
  EXPECT_EQ(Hex(MD5Digest(TBytes(55, 'a'))), u"ef1772b6dff9a122358552954ad0df65");
  // With 55 bytes, the 0x80 marker and the 8-byte length fill one 64-byte block exactly. A 56th
  // byte pushes the length into a second block, and 64 bytes need a block made up of padding
  // alone.
  EXPECT_EQ(Hex(MD5Digest(TBytes(56, 'a'))), u"3b0c8ac703f828b04c6c197006d17218");
  EXPECT_EQ(Hex(MD5Digest(TBytes(64, 'a'))), u"014842d480b571495a4a0363793f7367");
}

TEST(RC4Test, KnownVectorsAndContinuation) {
  struct Case {
    const char* key;
    const char* plain;
    const char16_t* cipher;
  };
  const Case cases[] = {
      {"Key", "Plaintext", u"bbf316e8d940af0ad3"},
      {"Wiki", "pedia", u"1021bf0420"},
      {"Secret", "Attack at dawn", u"4543cb48deea40ac797757fb1333"},
  };
  for (const Case& c : cases) {
    TRC4Key key;
    RC4Init(key, c.key, int32_t(std::strlen(c.key)));
    TBytes data = Bytes(c.plain);
    RC4CryptBytes(key, data);
    EXPECT_EQ(Hex(data), c.cipher);
    // Two calls continue one stream.
    TRC4Key k2;
    // Encrypting advances the key state, so the split run needs a state of its own, set up from
    // the same key.
    RC4Init(k2, c.key, int32_t(std::strlen(c.key)));
    TBytes again = Bytes(c.plain);
    // The shortest plaintext, "pedia", has five bytes, so a split after three leaves something for
    // the second call in each case.
    RC4Crypt(k2, again.data(), 3);
    RC4Crypt(k2, again.data() + 3, int32_t(again.size() - 3));
    EXPECT_EQ(again, data);
    // Decrypting with a fresh key restores the text.
    RC4Init(k2, c.key, int32_t(std::strlen(c.key)));
    // RC4 uses the same operation in both directions, but the keystream has to start again from
    // the beginning, hence the new RC4Init.
    RC4CryptBytes(k2, again);
    EXPECT_EQ(again, Bytes(c.plain));
  }
}

TEST(RC4Test, EmptyKeyRaises) {
  TRC4Key key;
  const uint8_t k[1] = {0};
  // The pointer is valid in both calls, so it is the length, zero or negative, that raises the
  // error.
  EXPECT_THROW(RC4Init(key, k, 0), rtl::EDivByZero);
  EXPECT_THROW(RC4Init(key, k, -1), rtl::EDivByZero);
}

}  // namespace
}  // namespace qv
