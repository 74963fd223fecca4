// The LZX decoder of compiled help files: the three block kinds, repeated offsets, long codes,
// resets, the call translation, and bad data answered with the bad-data status or the
// table builder's exception, never with a read or write outside the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "chm_fixture.h"
#include "formats/help/lzx_decoder.h"

using namespace qv;
using chmfix::Bytes;
using chmfix::Lit;
using chmfix::Match;
using chmfix::Rep;
using chmfix::TLZXWriter;

namespace {

constexpr int32_t OK = TLZXDecoder::DecrOK;
constexpr int32_t Bad = TLZXDecoder::DecrIllegalData;

struct TResult {
  int32_t Status;
  std::string Text;
};

TResult Decode(TLZXDecoder& d, const Bytes& in, int32_t outLength) {
  std::string out(size_t(outLength), '\0');
  const int32_t st = d.Decompress(in.data(), int32_t(in.size()), reinterpret_cast<uint8_t*>(out.data()), outLength);
  return {st, out};
}

TResult DecodeNew(const Bytes& in, int32_t outLength, int32_t bits = 16) {
  TLZXDecoder d(bits);
  return Decode(d, in, outLength);
}

Bytes TextBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Text with repeats near and far: the matcher finds short and long offsets in it.
Bytes SampleData(size_t n, uint32_t seed) {
  static const char* words[] = {"help ", "topic ", "index ", "<p>", "</p>\r\n", "compiled ", "window ", "0123456789",
                                "\xE8\x10\x20\x30\x40", "table "};
  Bytes r;
  uint32_t x = seed;
  while (r.size() < n) {
    x = x * 1103515245u + 12345u;
    if ((x >> 16) % 7 == 0) {
      r.push_back(uint8_t(x >> 8));
      continue;
    }
    const char* w = words[(x >> 16) % 10];
    r.insert(r.end(), w, w + std::strlen(w));
  }
  r.resize(n);
  return r;
}

TEST(LZXDecoder, WindowSizesOutsideTheFormatRefused) {
  for (int32_t bits : {0, 14, 22, 32}) {
    try {
      TLZXDecoder d(bits);
      FAIL() << bits;
    } catch (const rtl::EOutOfMemory& e) {
      EXPECT_STREQ(e.what(), "Cannot initialize LZX");
    }
  }
  for (int32_t bits : {15, 21}) EXPECT_EQ(TLZXDecoder(bits).WindowSize(), 1 << bits);
}

TEST(LZXDecoder, BlockTypesWithoutMeaningAnswerBadData) {
  for (int32_t type : {0, 4, 5, 6, 7}) {
    TLZXWriter w(16);
    w.Header(false);
    w.BlockHeader(type, 100);
    EXPECT_EQ(DecodeNew(w.EndFrame(), 100).Status, Bad) << type;
  }
}

TEST(LZXDecoder, VerbatimLiteralsMatchesAndRepeatedOffsets) {
  TLZXWriter w(16);
  w.Header(false);
  const std::string want = "abcdabcdxbcdcdcdccc" + std::string(30, 'z');
  w.TreeBlock(false, uint32_t(want.size()));
  // Match(4,4) sets R0 = 4; Rep 0 reuses it; Match(2,2) pushes R0 = 2, R1 = 4; Rep 1 takes 4 and
  // swaps; Rep 2 takes R2 = 1. A length of 29 needs the length tree.
  w.Tokens({Lit('a'), Lit('b'), Lit('c'), Lit('d'), Match(4, 4), Lit('x'), Rep(3, 0), Match(2, 2), Rep(3, 1), Rep(2, 2),
            Lit('z'), Match(29, 1)});
  const TResult r = DecodeNew(w.EndFrame(), int32_t(want.size()));
  EXPECT_EQ(r.Status, OK);
  EXPECT_EQ(r.Text, want);
}

TEST(LZXDecoder, CodesLongerThanTheDirectTable) {
  // Lengths 1 to 15 and two of 16 over the letters a..q: a complete code whose longest codes
  // pass the 12 bits of the direct table.
  TLZXWriter w(16);
  std::vector<uint8_t> main(size_t(w.MainElements), 0);
  for (int i = 0; i < 16; ++i) main[size_t('a' + i)] = uint8_t(i + 1);
  main['q'] = 16;
  const std::string want = "qpaonmqbalkjihgfedcbaq";
  w.Header(false);
  w.TreeBlock(false, uint32_t(want.size()), main);
  for (char c : want) w.Token(Lit(uint8_t(c)));
  const TResult r = DecodeNew(w.EndFrame(), int32_t(want.size()));
  EXPECT_EQ(r.Status, OK);
  EXPECT_EQ(r.Text, want);
}

TEST(LZXDecoder, UncompressedBlockOfOddLengthThenNextHeader) {
  TLZXWriter w(16);
  w.Header(false);
  w.Uncompressed(TextBytes("abc"), 7, 1, 1);
  w.TreeBlock(false, 5);
  // The uncompressed block's R0 of 7 is in force: Rep 0 copies from seven back.
  w.Tokens({Lit('d'), Lit('e'), Rep(3, 0)});
  const TResult r = DecodeNew(w.EndFrame(), 8);
  EXPECT_EQ(r.Status, OK);
  // Seven back from position 5 wraps to the window's zeroed end, then reaches the 'a'.
  EXPECT_EQ(r.Text, std::string("abcde\0\0a", 8));
}

TEST(LZXDecoder, EmptyTreesBuildWithoutException) {
  TLZXWriter w(16);
  w.Header(false);
  std::vector<uint8_t> zeros(801, 0);
  // A verbatim block of length 0 whose trees are all zero, then data in an uncompressed block.
  w.TreeBlock(false, 0, zeros, zeros);
  w.Uncompressed(TextBytes("help"));
  const TResult r = DecodeNew(w.EndFrame(), 4);
  EXPECT_EQ(r.Status, OK);
  EXPECT_EQ(r.Text, "help");

  // A symbol wanted from an empty tree is bad data, not an exception.
  TLZXWriter v(16);
  v.Header(false);
  v.TreeBlock(false, 10, zeros, zeros);
  v.W.Put(0, 16);
  EXPECT_EQ(DecodeNew(v.EndFrame(), 10).Status, Bad);
}

TEST(LZXDecoder, OverfilledAndIncompleteTablesRaise) {
  TLZXWriter probe(16);
  std::vector<uint8_t> overfilled(size_t(probe.MainElements), 8);  // 512 codes of 8 bits
  std::vector<uint8_t> incomplete = chmfix::CompleteLengths(probe.MainElements);
  incomplete[100] = 0;
  std::vector<uint8_t> single(size_t(probe.MainElements), 0);
  single['a'] = 1;
  for (const auto& main : {overfilled, incomplete, single}) {
    TLZXWriter w(16);
    w.Header(false);
    w.TreeBlock(false, 10, main);
    w.W.Put(0, 16);
    try {
      DecodeNew(w.EndFrame(), 10);
      FAIL();
    } catch (const ELZXException& e) {
      EXPECT_STREQ(e.what(), "Invalid LZX Data");
    }
  }
}

TEST(LZXDecoder, PreTreeRunsPastTheirRangeStayInsideTheTable) {
  TLZXWriter w(16);
  w.Header(false);
  w.BlockHeader(1, 10);
  const auto pre = chmfix::CompleteLengths(20);
  const auto codes = chmfix::CanonicalCodes(pre);
  // The literals' range (0-255) as six runs of 51 zeros, reaching 50 entries into the matches'.
  for (int i = 0; i < 20; ++i) w.W.Put(pre[size_t(i)], 4);
  for (int i = 0; i < 6; ++i) {
    w.W.Put(codes[18], pre[18]);
    w.W.Put(31, 5);
  }
  // Then matches only (256 codes of 8 bits) and a complete length tree.
  std::vector<uint8_t> kept(801, 0), main(801, 0), len = chmfix::CompleteLengths(249);
  for (int s = 256; s < 512; ++s) main[size_t(s)] = 8;
  w.Lengths(kept, main, 256, w.MainElements);
  std::vector<uint8_t> keptLen(801, 0);
  len.resize(801, 0);
  w.Lengths(keptLen, len, 0, 249);
  w.UseTrees(main, len);
  w.Token(Match(10, 1));
  const TResult r = DecodeNew(w.EndFrame(), 10);
  EXPECT_EQ(r.Status, OK);
  EXPECT_EQ(r.Text, std::string(10, '\0'));
}

TEST(LZXDecoder, MatchesOutsideTheWindowAnswerBadData) {
  {
    // An offset beyond the window, taken from the repeated offsets of an uncompressed block.
    TLZXWriter w(15);
    w.Header(false);
    w.Uncompressed(TextBytes("ab"), 100000, 1, 1);
    w.TreeBlock(false, 10);
    w.Token(Rep(5, 0));
    EXPECT_EQ(DecodeNew(w.EndFrame(), 12, 15).Status, Bad);
  }
  {
    // A match running past the window's end.
    TLZXWriter w(15);
    w.Header(false);
    w.Uncompressed(Bytes(32760, 'x'));
    w.TreeBlock(false, 100);
    w.Token(Match(20, 1));
    EXPECT_EQ(DecodeNew(w.EndFrame(), 32768, 15).Status, Bad);
  }
}

TEST(LZXDecoder, MatchReachingAroundTheWindowReadsTheLastLap) {
  // A second lap of a 2^15 window: a match of the largest offset reads the bytes just ahead of
  // its target, which still hold the first lap.
  Bytes lap(32768);
  for (size_t i = 0; i < lap.size(); ++i) lap[i] = uint8_t(i * 7 + i / 256);
  TLZXWriter w(15);
  w.Header(false);
  w.Uncompressed(lap);
  const Bytes f1 = w.EndFrame();
  w.TreeBlock(false, 8);
  w.Token(Match(8, 32765));
  const Bytes f2 = w.EndFrame();
  TLZXDecoder d(15);
  EXPECT_EQ(Decode(d, f1, 32768).Status, OK);
  const TResult r = Decode(d, f2, 8);
  EXPECT_EQ(r.Status, OK);
  EXPECT_EQ(r.Text, std::string(lap.begin() + 3, lap.begin() + 11));
}

TEST(LZXDecoder, InputReadPastItsEndAnswersBadData) {
  TLZXWriter w(16);
  w.Header(false);
  w.TreeBlock(false, 2000);
  for (int i = 0; i < 10; ++i) w.Token(Lit('a'));
  Bytes in = w.EndFrame();
  EXPECT_EQ(DecodeNew(in, 2000).Status, Bad);
  // An uncompressed block that promises more bytes than the input holds.
  TLZXWriter u(16);
  u.Header(false);
  u.Uncompressed(TextBytes("abcdef"));
  Bytes cut = u.EndFrame();
  cut.resize(cut.size() - 4);
  EXPECT_EQ(DecodeNew(cut, 6).Status, Bad);
}

TEST(LZXDecoder, MatchCrossingAFrameOpensTheNextFrame) {
  TLZXWriter w(16);
  w.Header(false);
  w.TreeBlock(false, 16);
  w.Tokens({Lit('a'), Lit('b'), Lit('c'), Lit('d'), Lit('e'), Lit('f'), Match(4, 2)});
  const Bytes f1 = w.EndFrame();
  w.Tokens({Lit('g'), Lit('h'), Lit('i'), Lit('j'), Lit('k'), Lit('l')});
  const Bytes f2 = w.EndFrame();
  TLZXDecoder d(16);
  const TResult r1 = Decode(d, f1, 8);
  const TResult r2 = Decode(d, f2, 8);
  EXPECT_EQ(r1.Status, OK);
  EXPECT_EQ(r2.Status, OK);
  EXPECT_EQ(r1.Text + r2.Text, "abcdefefefghijkl");
}

// Writes Data into a frame of an uncompressed block with the translation header, decodes it in
// frames of FrameLength bytes and answers the frames.
std::vector<std::string> DecodeTranslated(const Bytes& data, uint32_t fileSize, int32_t frames, int32_t frameLength) {
  TLZXWriter w(16);
  w.Header(true, fileSize);
  w.BlockHeader(3, uint32_t(data.size()));
  w.W.Align();
  w.W.Raw32(1);
  w.W.Raw32(1);
  w.W.Raw32(1);
  Bytes first = w.EndFrame();
  TLZXDecoder d(16);
  std::vector<std::string> out;
  for (int32_t f = 0; f < frames; ++f) {
    Bytes in = f == 0 ? first : Bytes();
    in.insert(in.end(), data.begin() + f * frameLength, data.begin() + (f + 1) * frameLength);
    const TResult r = Decode(d, in, frameLength);
    EXPECT_EQ(r.Status, OK) << f;
    out.push_back(r.Text);
  }
  return out;
}

Bytes Call(int32_t target) {
  return Bytes{0xE8, uint8_t(target), uint8_t(target >> 8), uint8_t(target >> 16), uint8_t(target >> 24)};
}

int32_t At(const std::string& s, size_t i) {
  return int32_t(uint32_t(uint8_t(s[i])) | uint32_t(uint8_t(s[i + 1])) << 8 | uint32_t(uint8_t(s[i + 2])) << 16 |
                 uint32_t(uint8_t(s[i + 3])) << 24);
}

TEST(LZXDecoder, CallTranslationWithinTheFileAndFrame) {
  // Calls at positions 0, 20, 30, 40, 50, 60 of a 100-byte frame and one of the next frame; file
  // size 1000. Positive targets become relative to the call; negative ones from -position on are
  // taken from the end of the file; others stay; none is touched in the last 10 bytes.
  Bytes f(200, 0x90);
  auto put = [&](size_t at, int32_t v) {
    const Bytes c = Call(v);
    std::copy(c.begin(), c.end(), f.begin() + ptrdiff_t(at));
  };
  put(0, 100);
  put(20, 100);
  put(30, -10);
  put(40, -45);
  put(50, 1000);
  put(60, 999);
  put(90, 500);   // inside the last 10 bytes
  put(105, 300);
  put(189, 500);  // the last position scanned
  const auto frames = DecodeTranslated(f, 1000, 2, 100);
  ASSERT_EQ(frames.size(), 2u);
  const std::string& a = frames[0];
  EXPECT_EQ(At(a, 1), 100);
  EXPECT_EQ(At(a, 21), 80);
  EXPECT_EQ(At(a, 31), 990);
  EXPECT_EQ(At(a, 41), -45);
  EXPECT_EQ(At(a, 51), 1000);
  EXPECT_EQ(At(a, 61), 939);
  EXPECT_EQ(At(a, 91), 500);
  EXPECT_EQ(At(frames[1], 90), 500 - 189);
  EXPECT_EQ(At(frames[1], 6), 300 - 105);
}

TEST(LZXDecoder, CallTranslationStopsAfter32768Frames) {
  const int32_t frames = 32769, len = 16;
  Bytes data;
  for (int32_t i = 0; i < frames; ++i) {
    const Bytes c = Call(1 << 20);
    data.insert(data.end(), c.begin(), c.end());
    data.insert(data.end(), len - 5, 0x90);
  }
  const auto out = DecodeTranslated(data, 1u << 30, frames, len);
  ASSERT_EQ(out.size(), size_t(frames));
  EXPECT_EQ(At(out[0], 1), 1 << 20);
  EXPECT_EQ(At(out[1], 1), (1 << 20) - len);
  EXPECT_EQ(At(out[32767], 1), (1 << 20) - 32767 * len);
  EXPECT_EQ(At(out[32768], 1), 1 << 20);
}

TEST(LZXDecoder, ResetStartsAFreshStream) {
  const Bytes data = SampleData(3000, 7);
  const chmfix::TCompressed c = chmfix::CompressSection(data, 16, 0x8000, 1);
  TLZXDecoder d(16);
  for (int round = 0; round < 2; ++round) {
    d.Reset();
    const TResult r = Decode(d, c.Data, int32_t(data.size()));
    EXPECT_EQ(r.Status, OK);
    EXPECT_EQ(r.Text, std::string(data.begin(), data.end())) << round;
  }
}

struct TRoundTrip {
  int32_t WindowBits;
  uint32_t ResetFrames;
  bool Aligned;
};

class LZXRoundTrip : public ::testing::TestWithParam<TRoundTrip> {};

TEST_P(LZXRoundTrip, SectionDecodesFrameByFrame) {
  const TRoundTrip p = GetParam();
  const uint32_t frame = 0x8000;
  Bytes data = SampleData(5 * frame + 1234, uint32_t(p.WindowBits));
  // A run of noise repeated far back in each reset interval: offsets with many extra bits.
  const size_t interval =
      std::min({size_t(p.ResetFrames) * frame, size_t(1) << p.WindowBits, data.size()});
  uint32_t x = 99;
  for (size_t i = 100; i < 3100; ++i) data[i] = uint8_t((x = x * 69069u + 1u) >> 24);
  std::copy(data.begin() + 100, data.begin() + 3100, data.begin() + ptrdiff_t(interval - 4000));
  const chmfix::TCompressed c = chmfix::CompressSection(data, p.WindowBits, frame, p.ResetFrames, p.Aligned);
  TLZXDecoder d(p.WindowBits);
  const size_t frames = c.FrameOffsets.size();
  for (size_t f = 0; f < frames; ++f) {
    if (f % p.ResetFrames == 0) d.Reset();
    const size_t from = c.FrameOffsets[f];
    const size_t to = f + 1 < frames ? c.FrameOffsets[f + 1] : c.Data.size();
    const Bytes in(c.Data.begin() + ptrdiff_t(from), c.Data.begin() + ptrdiff_t(to));
    const int32_t n = int32_t(std::min<size_t>(frame, data.size() - f * frame));
    const TResult r = Decode(d, in, n);
    ASSERT_EQ(r.Status, OK) << f;
    ASSERT_EQ(r.Text, std::string(data.begin() + ptrdiff_t(f * frame), data.begin() + ptrdiff_t(f * frame + n))) << f;
  }
}

INSTANTIATE_TEST_SUITE_P(Windows, LZXRoundTrip,
                         ::testing::Values(TRoundTrip{15, 1, false}, TRoundTrip{16, 2, false}, TRoundTrip{16, 2, true},
                                           TRoundTrip{17, 4, true}, TRoundTrip{18, 3, false}, TRoundTrip{19, 2, true},
                                           TRoundTrip{20, 6, false}, TRoundTrip{21, 6, true}));

}  // namespace
