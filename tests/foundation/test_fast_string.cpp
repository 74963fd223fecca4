#include "foundation/fast_string.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "rtl/exceptions.h"
#include "rtl/stream.h"

namespace qv {
namespace {

String Text(const TFastString& b) { return b.AsString(); }

std::string Hex(const RawByteString& s) {
  static const char* d = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (!out.empty()) out += ' ';
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}

int ChunkCount(const TFastString& b) {
  int n = 0;
  for (const TFSNode* p = &b.FFirst; p; p = p->Next) ++n;
  return n;
}

TEST(FastString, NewBuilderIsEmpty) {
  TFastString b(1024);
  EXPECT_EQ(b.TotalLength(), 0);
  EXPECT_EQ(b.AsString(), u"");
  EXPECT_EQ(b.LastChar(), u'\0');
  EXPECT_EQ(b.PosOf(u"a"), 0);
  EXPECT_EQ(b.PosOf(u""), 0);
  EXPECT_FALSE(b.StartsWith(u""));
  EXPECT_FALSE(b.EndsWith(u""));
  EXPECT_EQ(b.FFirst.Data, nullptr);  // nothing allocated before the first append
}

TEST(FastString, AppendThatDoesNotFitStartsANewChunk) {
  TFastString b(4);
  b.Add(u"abc").Add(u"de");
  EXPECT_EQ(Text(b), u"abcde");
  EXPECT_EQ(b.TotalLength(), 5);
  EXPECT_EQ(b.FFirst.Len, 3);  // the rest of the first chunk stays empty
  ASSERT_NE(b.FFirst.Next, nullptr);
  EXPECT_EQ(b.FCurrent, b.FFirst.Next);
  EXPECT_EQ(b.FCurrent->Size, 4);
  EXPECT_EQ(b.FCurrent->Len, 2);
  EXPECT_EQ(b.FClosedLength, 3);
  EXPECT_EQ(b.PosOf(u"cd"), 3);  // a match across the two chunks
  EXPECT_EQ(b.LastChar(), u'e');
}

TEST(FastString, LongStringGetsAChunkOfItsLength) {
  TFastString b(4);
  b.Add(u"x");
  b.Add(u"0123456789");
  EXPECT_EQ(b.FCurrent->Size, 10);
  EXPECT_EQ(Text(b), u"x0123456789");
}

TEST(FastString, CharactersAndSpaces) {
  TFastString b(3);
  b.AddChar(u'a').Add2Char(u'b', u'c').AddSpaces(5).AddChar(u'z').AddSpaces(0);
  EXPECT_EQ(Text(b), u"abc     z");
  // Pieces of one to four characters and longer ones, across chunk ends.
  TFastString c(5);
  String expected;
  for (int i = 0; i < 40; ++i) {
    String piece(size_t(i % 7 + 1), Char(u'a' + i % 26));
    c.Add(piece);
    expected += piece;
  }
  EXPECT_EQ(c.AsString(), expected);
  EXPECT_EQ(c.TotalLength(), int32_t(expected.size()));
}

TEST(FastString, CallerWritesIntoTheCurrentChunk) {
  // The pattern writers use at their call sites.
  TFastString b(4);
  auto put = [&](const char16_t* s, int32_t n) {
    Char* d = b.FCurrent->Size - b.FCurrent->Len >= n ? b.FCurrent->Data + b.FCurrent->Len : b.AddNode(n);
    for (int32_t i = 0; i < n; ++i) d[i] = s[i];
    b.FCurrent->Len += n;
  };
  put(u"ab", 2);
  put(u"cde", 3);
  put(u"f", 1);
  EXPECT_EQ(Text(b), u"abcdef");
  EXPECT_EQ(ChunkCount(b), 2);
}

TEST(FastString, IntegerTexts) {
  const struct {
    int64_t value;
    const char16_t* text;
  } cases[] = {
      {0, u"0"},
      {7, u"7"},
      {42, u"42"},
      {99, u"99"},
      {100, u"100"},
      {-5, u"-5"},
      {-10, u"-10"},
      {1000001, u"1000001"},
      {(int64_t(1) << 32) + 5, u"4294967301"},
      {INT64_MAX, u"9223372036854775807"},
      {INT64_MIN, u"-9223372036854775808"},
  };
  for (const auto& c : cases) {
    TFastString b(4);
    b.Add(c.value);
    EXPECT_EQ(Text(b), c.text) << c.value;
  }
  TFastRawString r(4);
  r.AddInt(INT32_MIN).AddChar(' ').AddInt(0).AddChar(' ').AddInt(12345);
  EXPECT_EQ(r.AsString(), "-2147483648 0 12345");
}

TEST(FastString, FloatTexts) {
  const struct {
    double value;
    int64_t digits;
    bool zero;
    const char16_t* text;
  } cases[] = {
      {3.14159, 2, true, u"3.14"},
      {0.5, 2, true, u"0.5"},
      {0.5, 2, false, u".5"},
      {-0.25, 1, true, u"-0.2"},  // halves to even
      {-0.25, 1, false, u"-.2"},
      {2.0000001, 4, true, u"2"},
      {1.05, 1, true, u"1"},
      {0.05, 1, false, u"0"},
      {2.5, 0, true, u"2"},
      {3.5, 0, true, u"4"},
      {-7.0, 3, true, u"-7"},
      {12.5, 2, true, u"12.5"},
      {0.001, 3, true, u"0.001"},
      {0.001, 3, false, u".001"},
      {123.456789, 8, true, u"123.456789"},
      {1.123456789, 9, true, u"1.12345679"},  // more than eight digits count as eight
      {1.123456789, 8, true, u"1.12345679"},
      {-1234.5, 1, true, u"-1234.5"},
      {1e20, 2, true, u"100000000000000000000"},  // beyond the 64-bit range, still in full
      {1e17, 2, true, u"100000000000000000"},
  };
  for (const auto& c : cases) {
    TFastString b(4);
    b.Add(c.value, c.digits, c.zero);
    EXPECT_EQ(Text(b), c.text) << c.value << " " << c.digits << " " << c.zero;
  }
}

TEST(FastString, FloatsOutsideThe64BitRangeGiveSoundText) {
  TFastString b(16);
  b.Add(std::numeric_limits<double>::quiet_NaN(), 2, true);
  b.AddChar(u' ');
  b.Add(std::numeric_limits<double>::infinity(), 2, true);
  b.AddChar(u' ');
  b.Add(123456789012.75, 8, true);  // Value * 10^8 passes 2^63
  EXPECT_EQ(Text(b), u"0 0 123456789012.75");
}

TEST(FastRawString, UTF8Encoding) {
  const struct {
    String text;
    const char* hex;
  } cases[] = {
      {u"A", "41"},
      {u"\u00E9", "C3 A9"},
      {u"\u20AC", "E2 82 AC"},
      {u"\U0001F600", "F0 9F 98 80"},
      {String{Char(0xDE00), Char(0xD83D)}, "F0 9F 98 80"},  // low unit first
      {String{u'a', Char(0xD83D)}, "61 EF BF BD"},           // lone high surrogate at the end
      {String{Char(0xD83D), u'A'}, "EF BF BD 41"},           // high surrogate without its low unit
      {String{Char(0xDE00), u'A'}, "EF BF BD 41"},           // lone low surrogate
      {String{Char(0xD83D), Char(0xD83D), Char(0xDE00)}, "EF BF BD F0 9F 98 80"},
      {String{Char(0xDBFF), Char(0xDFFF)}, "F4 8F BF BF"},  // U+10FFFF, the largest: four bytes
      {u"\uFFFF", "EF BF BF"},
  };
  for (const auto& c : cases) {
    TFastRawString r(4);
    r.AddUTF8(c.text);
    EXPECT_EQ(Hex(r.AsString()), c.hex);
  }
}

TEST(FastRawString, UTF8MatchesTheRuntimeEncoderOnMixedText) {
  // Long runs of ASCII with other characters at every offset, so that the sixteen-unit and
  // two-unit ASCII loops hand over at each position.
  std::mt19937 rng(7);
  const String pieces[] = {u"a", u"Z", u" ", u"\u00E9", u"\u0800", u"\u20AC", u"\U0001F600",
                           String{Char(0xD800)} + u"x", u"y" + String{Char(0xDC00)} + u"z", u"0123456789abcdef"};
  for (int round = 0; round < 200; ++round) {
    String s;
    int n = int(rng() % 60);
    for (int i = 0; i < n; ++i) s += pieces[rng() % (rng() % 3 == 0 ? 10 : 3)];
    TFastRawString r(int32_t(rng() % 50 + 1));
    r.Add("<");
    r.AddUTF8(s);
    r.Add(">");
    ASSERT_EQ(r.AsString(), "<" + rtl::UTF16ToUTF8(s) + ">") << round;
  }
}

// A builder whose closed length a test can set, to try the length limit without allocating
// gigabytes.
class TLongBuilder : public TFastString {
 public:
  TLongBuilder() : TFastString(1024) {}
  void PretendClosed(int32_t n) { FClosedLength = n; }
};

TEST(FastString, LengthLimitRaisesInsteadOfWrapping) {
  TLongBuilder b;
  b.PretendClosed(INT32_MAX - 5);
  EXPECT_THROW(b.Add(u"0123456789"), rtl::EOutOfMemory);
  EXPECT_EQ(b.TotalLength(), INT32_MAX - 5);  // unchanged
  // What still fits is taken; the chunk is cut to the room left, so the fast path can
  // never pass the limit.
  b.Add(u"abc");
  EXPECT_EQ(b.FCurrent->Size, 5);
  EXPECT_EQ(b.TotalLength(), INT32_MAX - 2);
  EXPECT_THROW(b.Add(u"xyz"), rtl::EOutOfMemory);
  b.Add(u"xy");
  EXPECT_EQ(b.TotalLength(), INT32_MAX);
  EXPECT_THROW(b.AddChar(u'!'), rtl::EOutOfMemory);
  EXPECT_THROW(b.Add(int64_t(12)), rtl::EOutOfMemory);
  EXPECT_THROW(b.Prepend(u"p"), rtl::EOutOfMemory);
  EXPECT_EQ(b.TotalLength(), INT32_MAX);
  // A length beyond 32 bits is refused before the source is read.
  TFastString c(16);
  EXPECT_THROW(c.Add(u"", int64_t(3) << 31), rtl::EOutOfMemory);
  EXPECT_EQ(c.TotalLength(), 0);
  // Grab refuses a sum beyond the limit and leaves both builders as they were.
  TFastString src(4);
  src.Add(u"abcdefgh");
  TLongBuilder d;
  d.PretendClosed(INT32_MAX - 4);
  EXPECT_THROW(d.Grab(src), rtl::EOutOfMemory);
  EXPECT_EQ(src.AsString(), u"abcdefgh");
  EXPECT_EQ(d.TotalLength(), INT32_MAX - 4);
}

TEST(FastRawString, UTF8LengthLimit) {
  class TLongRaw : public TFastRawString {
   public:
    TLongRaw() : TFastRawString(64) {}
    void PretendClosed(int32_t n) { FClosedLength = n; }
  } r;
  r.PretendClosed(INT32_MAX - 8);
  EXPECT_THROW(r.AddUTF8(u"abc"), rtl::EOutOfMemory);  // three bytes per unit are reserved
  r.AddUTF8(u"ab");
  EXPECT_EQ(r.TotalLength(), INT32_MAX - 6);
}

TEST(FastString, DeleteFromEnd) {
  TFastString b(4);
  b.Add(u"abc").Add(u"de");  // chunks "abc" and "de"
  b.DeletefromEnd(1);
  EXPECT_EQ(Text(b), u"abcd");
  b.DeletefromEnd(2);  // more than the current chunk holds: rebuilt
  EXPECT_EQ(Text(b), u"ab");
  EXPECT_EQ(ChunkCount(b), 1);
  b.Add(u"cdef");
  b.DeletefromEnd(100);
  EXPECT_EQ(Text(b), u"");
  EXPECT_EQ(b.TotalLength(), 0);
  b.Add(u"ok");
  EXPECT_EQ(Text(b), u"ok");
}

TEST(FastString, Prepend) {
  TFastString b(4);
  b.Prepend(u"xy");  // on an empty builder
  b.Add(u"z");
  EXPECT_EQ(Text(b), u"xyz");
  TFastString c(4);
  c.Add(u"cd");
  c.Prepend(u"ab");  // the first chunk was the current one
  c.Add(u"ef");
  EXPECT_EQ(Text(c), u"abcdef");
  EXPECT_EQ(c.TotalLength(), 6);
  c.Add(u"ghijk");
  c.Prepend(u"_");
  EXPECT_EQ(Text(c), u"_abcdefghijk");
  EXPECT_EQ(c.TotalLength(), 12);
  EXPECT_TRUE(c.StartsWith(u"_ab"));
  c.Prepend(u"");
  EXPECT_EQ(c.TotalLength(), 12);
}

TEST(FastString, GrabCopiesASparseSourceAndMovesAFullOne) {
  TFastString dst(4);
  dst.Add(u"12");
  TFastString sparse(100);
  sparse.Add(u"ab");
  dst.Grab(sparse);
  EXPECT_EQ(Text(dst), u"12ab");
  EXPECT_EQ(Text(sparse), u"ab");  // copied, the source unchanged

  TFastString full(4);
  full.Add(u"cdef").Add(u"gh");
  dst.Grab(full);
  EXPECT_EQ(Text(dst), u"12abcdefgh");
  EXPECT_EQ(dst.TotalLength(), 10);
  EXPECT_EQ(full.TotalLength(), 0);
  EXPECT_EQ(full.FFirst.Data, nullptr);  // owns no chunk any more
  dst.Add(u"ij");
  EXPECT_EQ(Text(dst), u"12abcdefghij");
  full.Add(u"again");
  EXPECT_EQ(Text(full), u"again");

  // A source of one chunk at least half full moves too; it was its own current chunk.
  TFastString half(4);
  half.Add(u"xy");
  TFastString d2(8);
  d2.Grab(half);
  d2.Add(u"z");
  EXPECT_EQ(Text(d2), u"xyz");
  EXPECT_EQ(half.TotalLength(), 0);

  TFastString self(4);
  self.Add(u"ab");
  self.Grab(self);
  EXPECT_EQ(Text(self), u"abab");
}

TEST(FastString, TrimTrailing) {
  TFastString b(16);
  b.Add(u"a\t ");
  b.TrimTrailingSpaces();
  EXPECT_EQ(Text(b), u"a\t");

  TFastString c(3);
  c.Add(u"ab\t").Add(u"  ");  // the spaces empty the current chunk; the tab goes too
  c.TrimTrailingSpaces();
  EXPECT_EQ(Text(c), u"ab");

  TFastString d(16);
  d.Add(u"x \t\r\n ");
  d.TrimTrailingBlanks();
  EXPECT_EQ(Text(d), u"x");

  TFastString e(16);
  e.Add(u"   ");
  e.TrimTrailingSpaces();
  EXPECT_EQ(Text(e), u"");
  e.Add(u"q");
  EXPECT_EQ(Text(e), u"q");
}

TEST(FastString, StartsEndsAndPosAcrossChunks) {
  TFastString b(2);
  b.Add(u"ab").Add(u"cd").Add(u"ef").Add(u"g");
  EXPECT_EQ(ChunkCount(b), 4);
  EXPECT_TRUE(b.StartsWith(u"abc"));
  EXPECT_FALSE(b.StartsWith(u"abd"));
  EXPECT_FALSE(b.StartsWith(u"abcdefgh"));
  EXPECT_TRUE(b.EndsWith(u"efg"));
  EXPECT_TRUE(b.EndsWith(u"abcdefg"));
  EXPECT_TRUE(b.EndsWith(u""));
  EXPECT_FALSE(b.EndsWith(u"dfg"));
  EXPECT_EQ(b.PosOf(u"g"), 7);
  EXPECT_EQ(b.PosOf(u"bcdef"), 2);  // spans four chunks
  EXPECT_EQ(b.PosOf(u"abcdefg"), 1);
  EXPECT_EQ(b.PosOf(u"gg"), 0);

  TFastRawString r(2);
  r.Add("ab").Add("cd").Add("e");
  EXPECT_TRUE(r.StartsWith("abc"));
  EXPECT_FALSE(r.StartsWith(""));
  EXPECT_EQ(r.PosOf("bcde"), 2);
  EXPECT_EQ(r.PosOf("x"), 0);
}

TEST(FastString, LastCharAfterTheCurrentChunkEmptied) {
  TFastString b(2);
  b.Add(u"ab").Add(u"c");
  b.DeletefromEnd(1);
  EXPECT_EQ(b.LastChar(), u'b');
}

TEST(FastString, ToStringFrom) {
  TFastString b(3);
  b.Add(u"abc").Add(u"def");
  String s;
  b.ToStringFrom(s, 1);
  EXPECT_EQ(s, b.AsString());
  b.ToStringFrom(s, 0);
  EXPECT_EQ(s, u"abcdef");
  b.ToStringFrom(s, b.TotalLength());
  EXPECT_EQ(s, u"f");
  b.ToStringFrom(s, 3);
  EXPECT_EQ(s, u"cdef");
  b.ToStringFrom(s, 7);
  EXPECT_EQ(s, u"");
}

TEST(FastString, ClearAndLeaveSpaceReusesTheFirstBuffer) {
  TFastString b(4);
  b.Add(u"abcd").Add(u"ef");
  Char* first = b.FFirst.Data;
  b.ClearandLeaveSpace();
  EXPECT_EQ(b.TotalLength(), 0);
  EXPECT_EQ(b.FFirst.Next, nullptr);
  b.Add(u"xy");
  EXPECT_EQ(b.FFirst.Data, first);
  EXPECT_EQ(Text(b), u"xy");
  b.Clear();
  EXPECT_EQ(b.FFirst.Data, nullptr);
  EXPECT_EQ(b.FFirst.Size, 0);
  b.Add(u"z");
  EXPECT_EQ(Text(b), u"z");
}

TEST(FastString, SaveToStreamAndBuffer) {
  TFastString b(2);
  b.Add(u"A\u00E9").Add(u"\u20AC");
  rtl::TMemoryStream m;
  b.SavetoStream(m);
  ASSERT_EQ(m.Size(), 6);
  const uint8_t expected[] = {0x41, 0x00, 0xE9, 0x00, 0xAC, 0x20};
  EXPECT_EQ(0, std::memcmp(m.Memory(), expected, 6));
  Char buf[3];
  b.SavetoBuffer(buf);
  EXPECT_EQ(String(buf, 3), u"A\u00E9\u20AC");
}

TEST(FastRawString, BytesAndStrings) {
  TFastRawString r(3);
  r.Add("ab").Add2Char('c', 'd').AddSpaces(2).Add("\xff", 1).AddChar('!');
  EXPECT_EQ(r.AsString(), "abcd  \xff!");
  TBytes bytes = r.AsBytes();
  ASSERT_EQ(bytes.size(), 8u);
  EXPECT_EQ(bytes[6], 0xFF);
  UTF8String u;
  r.ToUTF8String(u);
  EXPECT_EQ(u, r.AsString());
  r.Clear();
  EXPECT_TRUE(r.AsBytes().empty());
}

}  // namespace
}  // namespace qv
