// The compressed RTF decoder of message bodies: stored bodies, the published example, the end
// marker, overlapping references, the preset dictionary, and streams that end early.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "formats/mail/compressed_rtf.h"
#include "rtl/stream.h"

using namespace qv;

namespace {

std::string Decode(const std::string& Bytes, size_t From = 0) {
  rtl::TPointerStream s(Bytes.data(), int64_t(Bytes.size()));
  s.Seek(int64_t(From), rtl::soBeginning);
  const TBytes out = DecompressRTF(s);
  return std::string(out.begin(), out.end());
}

// A header of the compressed kind (sizes and CRC are not looked at).
std::string LZFu(const std::string& Body) { return std::string(8, '\x55') + "LZFu" + std::string(4, '\x11') + Body; }

// A reference token: offset into the dictionary, length 2 to 17.
std::string Ref(uint32_t Offset, uint32_t Length) {
  const uint32_t w = Offset << 4 | (Length - 2);
  return std::string{char(w >> 8), char(w & 0xFF)};
}

TEST(CompressedRTF, StoredBodyIsReturnedUnchanged) {
  const std::string body = std::string("{\\rtf1 stored\0\xFF}", 16);
  const std::string stored = std::string(8, '\0') + "MELA" + std::string(4, '\0') + body;
  EXPECT_EQ(Decode(stored), body);
  // The header is read where the stream stands.
  EXPECT_EQ(Decode("junk" + stored, 4), body);
}

TEST(CompressedRTF, PublishedExampleDecodesToItsText) {
  const unsigned char example[] = {0x2d, 0x00, 0x00, 0x00, 0x2b, 0x00, 0x00, 0x00, 0x4c, 0x5a, 0x46, 0x75, 0xf1,
                                   0xc5, 0xc7, 0xa7, 0x03, 0x00, 0x0a, 0x00, 0x72, 0x63, 0x70, 0x67, 0x31, 0x32,
                                   0x35, 0x42, 0x32, 0x0a, 0xf3, 0x20, 0x68, 0x65, 0x6c, 0x09, 0x00, 0x20, 0x62,
                                   0x77, 0x05, 0xb0, 0x6c, 0x64, 0x7d, 0x0a, 0x80, 0x0f, 0xa0};
  EXPECT_EQ(Decode(std::string(reinterpret_cast<const char*>(example), sizeof example)),
            "{\\rtf1\\ansi\\ansicpg1252\\pard hello world}\r\n");
}

TEST(CompressedRTF, TokensAndTheirEnds) {
  const std::string dict = CompressedRTFDictionary;
  ASSERT_EQ(dict.size(), 207u);
  struct {
    const char* What;
    std::string Body;
    std::string Expected;
  } cases[] = {
      {"header only", "", ""},
      {"a reference to the write position ends the data though bytes follow", std::string("\x02") + "A" + Ref(208, 5) + "BCDE",
       "A"},
      {"length 17 one byte behind the write position repeats that byte", std::string("\x02") + "x" + Ref(207, 17),
       std::string(18, 'x')},
      {"the preset dictionary's first bytes", std::string("\x01") + Ref(0, 17), dict.substr(0, 17)},
      {"the preset dictionary's last bytes", std::string("\x01") + Ref(200, 7), "\\tab\\tx"},
      {"literals only, eight to a control byte, then a short group", std::string(1, '\0') + "abcdefgh" + '\0' + "ij",
       "abcdefghij"},
      {"a reference cut by the end of the stream", std::string("\x02") + "q" + "\x10", "q"},
      {"a lone control byte is no group", std::string(1, '\0'), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Decode(LZFu(c.Body)), c.Expected) << c.What;
}

TEST(CompressedRTF, WritesWrapAroundTheRing) {
  // 4096 - 207 literals fill the ring up to its end; the next literal lands on position 0, so
  // a reference to 0 reads it back rather than the preset text.
  std::string body, expected;
  const size_t fill = 4096 - 207;
  for (size_t i = 0; i <= fill; ++i) {
    if (i % 8 == 0) body += '\0';
    const char c = char('a' + i % 26);
    body += c;
    expected += c;
  }
  // The control byte of the group in progress: its next bit is the reference, which copies
  // position 0 onto position 1 and then reads that copy.
  const size_t used = (fill + 1) % 8;
  ASSERT_NE(used, 0u);
  body[body.size() - used - 1] = char(1 << used);
  body += Ref(0, 2);
  expected += std::string(2, expected[fill]);
  EXPECT_EQ(Decode(LZFu(body)), expected);
}

TEST(CompressedRTF, OutputIsBoundedByTheInput) {
  std::mt19937 rng(7);
  for (int round = 0; round < 300; ++round) {
    std::string body(size_t(rng() % 600), '\0');
    for (char& c : body) c = char(rng());
    const size_t out = Decode(LZFu(body)).size();
    EXPECT_LE(out, body.size() * 17 / 2) << "round " << round;
  }
}

}  // namespace
