/*
 * Checks the conversions between bytes and UTF-16 text: code pages by number, charset names,
 * byte-order marks, TEncoding objects and the guessing done by DecodeText. Most tests walk a table
 * of cases, decode the bytes, encode the text and compare both ways, with the code page or the
 * bytes printed on failure. Single-byte pages are also compared with the system's iconv as an
 * independent reference. The rules that run through the tests are that undecodable input becomes
 * U+FFFD, that a character missing from a code page becomes one replacement character, and that an
 * unsupported code page raises EEncodingError.
 */
#include "rtl/codepage.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>
#include <thread>
#include <vector>

#include "rtl/exceptions.h"
#include "test_support.h"

namespace {

using rtl::DecodeCodePage;
using rtl::EncodeCodePage;
using rtl::RawByteString;
using rtl::String;
using rtl::StringView;
using rtl::TBytes;
using rtl::TEncoding;

using qvtest::Hex;
using qvtest::HexBytes;

// Gives a string whose index equals its byte value, so a decoded single-byte page can be indexed
// by byte. The explicit length is needed because byte 0 is part of it.
std::string AllBytes() {
  std::string s(256, '\0');
  for (int i = 0; i < 256; ++i) s[i] = char(i);
  return s;
}

// ---- Windows-1252 -------------------------------------------------------------------------

// Bytes 0x80..0x9F of Windows-1252 by the WHATWG index; the rest is Latin-1.
const char16_t kWin1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                   0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                   0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                   0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

TEST(Windows1252, DecodesEveryByteAndRoundTrips) {
  const std::string all = AllBytes();
  // CP_ACP must behave exactly as 1252 here, whatever the locale of the machine running the tests.
  for (uint32_t cp : {rtl::CP_WINDOWS1252, rtl::CP_ACP}) {
    String s = DecodeCodePage(all, cp);
    ASSERT_EQ(s.size(), 256u);
    for (int b = 0; b < 256; ++b) {
      char16_t expected = (b >= 0x80 && b < 0xA0) ? kWin1252High[b - 0x80] : char16_t(b);
      // The casts make a failure print numbers instead of characters that may be unprintable.
      EXPECT_EQ(unsigned(s[b]), unsigned(expected)) << "byte " << b;
    }
    EXPECT_EQ(EncodeCodePage(s, cp), all);
  }
  EXPECT_EQ(rtl::StringToAnsi(rtl::AnsiToString(all)), all);
}

// Windows-1252 gives these bytes no character. They decode to the control characters of the same
// number rather than to U+FFFD, so that arbitrary bytes survive a round trip.
TEST(Windows1252, TheFiveUnassignedBytesSurvive) {
  const std::string five = "\x81\x8D\x8F\x90\x9D";
  const String s = DecodeCodePage(five, 1252);
  EXPECT_EQ(s, u"\u0081\u008D\u008F\u0090\u009D");
  EXPECT_EQ(EncodeCodePage(s, 1252), five);
}

TEST(Windows1252, EncodesWhatItHasAndReplacesTheRest) {
  struct Case {
    String in;
    std::string out;
  };
  // The replacement is '?' unless the caller names another. It stands for one character, not one
  // UTF-16 unit, so the pair for U+1F600 gives a single '?', and so does a lone surrogate.
  const Case cases[] = {
      {u"€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ", "\x80\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C\x8E\x91\x92\x93\x94"
                                        "\x95\x96\x97\x98\x99\x9A\x9B\x9C\x9E\x9F"},
      {u"café ÿ", "caf\xE9 \xFF"},
      {u"\u0080\u0082\u009F", "???"},  // C1 controls that 1252 gives other meanings
      {u"\u0100\u4E2D", "??"},
      {u"a\U0001F600b", "a?b"},  // a surrogate pair is one character
      {String{u'a', char16_t(0xD800), u'b'}, "a?b"},
  };
  for (const auto& c : cases) EXPECT_EQ(EncodeCodePage(c.in, 1252), c.out) << Hex(c.in);
  EXPECT_EQ(EncodeCodePage(u"x\u4E2Dy", 1252, '_'), "x_y");
}

TEST(Latin1AndAscii, OwnCodecs) {
  const std::string all = AllBytes();
  // 28591 is plain Latin-1, where byte and code point are equal throughout. It differs from 1252
  // in 0x80 to 0x9F, which is why the euro sign cannot be encoded here.
  String latin1 = DecodeCodePage(all, 28591);
  for (int b = 0; b < 256; ++b) EXPECT_EQ(unsigned(latin1[b]), unsigned(b));
  EXPECT_EQ(EncodeCodePage(latin1, 28591), all);
  EXPECT_EQ(EncodeCodePage(u"\u20AC", 28591), "?");

  // 0x7F is still ASCII. From 0x80 on, a byte gives U+FFFD instead of losing its high bit.
  EXPECT_EQ(DecodeCodePage(std::string_view("a\x7F\x80\xFF"), 20127), u"a\x7F\uFFFD\uFFFD");
  EXPECT_EQ(EncodeCodePage(u"aé", 20127), "a?");
}

// ---- Code pages through iconv -----------------------------------------------------------

TEST(CodePages, EveryListedCodePageIsSupportedAndKeepsAscii) {
  const uint32_t pages[] = {437,   850,   866,   874,   932,   936,   949,   950,   1250,  1251,  1252,
                            1253,  1254,  1255,  1256,  1257,  1258,  1361,  10000, 10007, 10017, 10029,
                            10079, 20127, 20866, 20932, 20936, 21866, 28591, 28592, 28593, 28594, 28595,
                            28596, 28597, 28598, 28599, 28603, 28605, 50220, 51932, 51949, 54936, 65001};
  for (uint32_t cp : pages) {
    ASSERT_TRUE(rtl::IsCodePageSupported(cp)) << cp;
    EXPECT_EQ(DecodeCodePage(std::string_view("Hello, <b>1</b>!"), cp), u"Hello, <b>1</b>!") << cp;
    EXPECT_EQ(EncodeCodePage(u"Hello, <b>1</b>!", cp), "Hello, <b>1</b>!") << cp;
    // Empty input must give empty output, also for the stateful page 50220, which might otherwise
    // write an escape sequence.
    EXPECT_EQ(DecodeCodePage(std::string_view(), cp), String()) << cp;
    EXPECT_EQ(EncodeCodePage(String(), cp), "") << cp;
  }
}

TEST(CodePages, UnsupportedCodePageRaises) {
  // The query answers false without raising, while both conversions and GetEncoding raise for the
  // same numbers. 65000 is UTF-7, a real code page that is refused all the same.
  for (uint32_t cp : {1u, 1249u, 12345u, 65000u, 99999u}) {
    EXPECT_FALSE(rtl::IsCodePageSupported(cp)) << cp;
    EXPECT_THROW(DecodeCodePage(std::string_view("a"), cp), rtl::EEncodingError) << cp;
    EXPECT_THROW(EncodeCodePage(u"a", cp), rtl::EEncodingError) << cp;
    EXPECT_THROW(TEncoding::GetEncoding(cp), rtl::EEncodingError) << cp;
  }
}

// One code page with bytes and the text they decode to. The bytes are built from plain literals,
// which end at the first zero byte, so a sample holding one would need an explicit length.
struct Sample {
  uint32_t cp;
  std::string bytes;
  String text;
};

TEST(CodePages, DecodesAndEncodesSamples) {
  const Sample samples[] = {
      {932, "\x93\xFA\x96\x7B\x8C\xEA", u"日本語"},
      {932, "\x82\xA0\xB1\x5C", u"あｱ\\"},  // half-width katakana; 0x5C stays a backslash
      {936, "\xD6\xD0\xCE\xC4", u"中文"},
      {936, "\x80", u"€"},
      {20936, "\xD6\xD0\xCE\xC4", u"中文"},
      {54936, "\x81\x30\x81\x30", u"\u0080"},
      {54936, "\x90\x30\x81\x30", u"\U00010000"},  // a four-byte sequence beyond the BMP
      {949, "\xC7\xD1\xB1\xB9", u"한국"},
      {950, "\xA4\xA4\xA4\xE5", u"中文"},
      {1250, "\x8A\xE8\xF8", u"Ščř"},
      {1251, "\xCF\xF0\xE8\xE2\xE5\xF2", u"Привет"},
      {1251, "\xA8\xB8", u"Ёё"},
      {20866, "\xF0\xD2\xC9\xD7\xC5\xD4", u"Привет"},
      {20866, "\xB3\xA3", u"Ёё"},
      {21866, "\xB4\xA4", u"Єє"},
      {1253, "\xC1\xE1", u"Αα"},
      {28597, "\xC1\xE1", u"Αα"},
      {28595, "\xBF\xDF", u"Пп"},
      {28605, "\xA4", u"€"},
      {437, "\x81\xDB", u"ü█"},
      {850, "\x81\xD5", u"üı"},
      {10000, "\x8A\xA5", u"ä•"},
      {10007, "\x80\xE0", u"Аа"},
      {1258, "a\xCC", u"à"},  // combining grave composes with its base letter
  };
  for (const auto& s : samples) {
    String got = DecodeCodePage(s.bytes, s.cp);
    EXPECT_EQ(got, s.text) << s.cp << ": " << Hex(got);
    // Encodes the expected text, not the decoded one, so that a decoding error does not carry over
    // into the encoding check.
    std::string back = EncodeCodePage(s.text, s.cp);
    if (s.cp != 1258) {  // 1258 writes the precomposed letter in its own form
      EXPECT_EQ(back, s.bytes) << s.cp << ": " << HexBytes(back);
    }
    // This also covers 1258: its bytes may differ from the sample, but they must decode to the
    // same text.
    EXPECT_EQ(DecodeCodePage(back, s.cp), s.text) << s.cp;
  }
}

// Invalid and cut-off sequences give one U+FFFD per byte that starts no valid character; the
// decoder goes on with the next byte.
TEST(CodePages, InvalidAndTruncatedMultiByteSequences) {
  // In "\x93 b" the lead byte 0x93 finds a space, which is no trail byte. It gives one U+FFFD, and
  // decoding resumes at the space, so " b" is kept. A literal such as "\x98" "a" is split because
  // the hex escape would otherwise take the 'a' as another digit.
  const Sample samples[] = {
      {932, "\x93", u"\uFFFD"},                          // lead byte at the end
      {932, "a\x93", u"a\uFFFD"},                        //
      {932, "\x93 b", u"\uFFFD b"},                      // lead byte before an invalid trail byte
      {932, "\x93\xFA\x93", u"日\uFFFD"},                //
      {932, "\x80\x93\xFA", u"\uFFFD日"},                // 0x80 is no character in 932
      {932, "\xFF\x93\xFA", u"\uFFFD日"},                //
      {936, "\xD6", u"\uFFFD"},                          //
      {936, "\xD6 A\xD6\xD0", u"\uFFFD A中"},             // 0x20 is no trail byte
      {936, "\xFF\xD6\xD0", u"\uFFFD中"},                //
      {949, "\xC7", u"\uFFFD"},                          //
      {950, "\xA4", u"\uFFFD"},                          //
      {1251, "\x98" "a", u"\uFFFDa"},                    // unassigned single byte
      {1258, "a\x81" "b", u"a\uFFFDb"},                  // the held-back base letter comes first
      {28596, "\xA1\xC7", u"\uFFFD\u0627"},              //
  };
  for (const auto& s : samples) {
    String got = DecodeCodePage(s.bytes, s.cp);
    EXPECT_EQ(got, s.text) << s.cp << " " << HexBytes(s.bytes) << ": " << Hex(got);
  }
}

TEST(CodePages, EncodeReplacesMissingCharactersOncePerCharacter) {
  // U+0E01 is one unit and U+1F600 is two, yet both leave a single '?', and the characters around
  // them stay intact.
  EXPECT_EQ(EncodeCodePage(u"日\u0E01本", 932), "\x93\xFA?\x96\x7B");
  EXPECT_EQ(EncodeCodePage(u"日\U0001F600本", 932), "\x93\xFA?\x96\x7B");
  // A low surrogate without its high half and a high surrogate at the very end are the two ways a
  // pair can be broken.
  EXPECT_EQ(EncodeCodePage(String{u'a', char16_t(0xDC00), u'b'}, 1251), "a?b");
  EXPECT_EQ(EncodeCodePage(String{u'a', char16_t(0xD800)}, 1251), "a?");
  EXPECT_EQ(EncodeCodePage(u"Ж中", 1251, '#'), "\xC6#");
}

TEST(CodePages, KoiAndCyrillicRoundTripEveryByte) {
  const std::string all = AllBytes();
  // These pages assign a character to each of the 256 bytes. The search for U+FFFD comes first,
  // since a byte lost to it could not be encoded back.
  for (uint32_t cp : {20866u, 21866u, 437u, 850u, 28591u}) {
    String s = DecodeCodePage(all, cp);
    EXPECT_EQ(s.find(char16_t(0xFFFD)), String::npos) << cp;
    EXPECT_EQ(EncodeCodePage(s, cp), all) << cp;
  }
}

// The single-byte pages decoded from our own tables give, byte for byte and for a whole run
// of bytes, what the C library's converter gives; the pages whose converter combines letters
// with accents keep going through it.
std::u16string IconvDecodeAll(const char* Name, const std::string& Bytes) {
  // Naming the byte order keeps iconv from writing a byte-order mark in front of the text. The
  // units are stored straight into char16_t, which suits a little-endian host.
  iconv_t cd = iconv_open("UTF-16LE", Name);
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << Name;
  // The expectation above records the failure but does not leave the function. The empty result
  // then stops the caller at its size check.
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  std::u16string out;
  // Feeding one byte at a time keeps a bad byte from affecting its neighbours.
  for (char b : Bytes) {
    char in[1] = {b};
    char16_t u[4] = {};
    char* ip = in;
    char* op = reinterpret_cast<char*>(u);
    size_t il = 1, ol = sizeof u;
    const size_t r = iconv(cd, &ip, &il, &op, &ol);
    const size_t units = (sizeof u - ol) / sizeof(char16_t);
    // Appends exactly one unit per byte: the converted one, or U+FFFD if iconv failed or wrote
    // none or several. The result can therefore be indexed by byte value.
    out += r == size_t(-1) || units != 1 ? std::u16string(1, u'\uFFFD') : std::u16string(u, units);
    // A call without input puts the converter back into its initial state before the next byte.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(cd);
  return out;
}

TEST(CodePages, SingleByteTablesDecodeAsTheSystemConverter) {
  // Pairs our code page number with the name the system's iconv knows it by. A name that iconv
  // does not know fails the test rather than being skipped.
  const std::pair<uint32_t, const char*> pages[] = {
      {437, "IBM437"},         {850, "IBM850"},         {866, "IBM866"},
      {874, "CP874"},          {1250, "CP1250"},        {1251, "CP1251"},
      {1253, "CP1253"},        {1254, "CP1254"},        {1256, "CP1256"},
      {1257, "CP1257"},        {10000, "MACINTOSH"},    {10007, "CP10007"},
      {10017, "MAC-UK"},       {10029, "MAC-CENTRALEUROPE"}, {10079, "MAC-IS"},
      {20866, "KOI8-R"},       {21866, "KOI8-U"},       {28592, "ISO-8859-2"},
      {28593, "ISO-8859-3"},   {28594, "ISO-8859-4"},   {28595, "ISO-8859-5"},
      {28596, "ISO-8859-6"},   {28597, "ISO-8859-7"},   {28598, "ISO-8859-8"},
      {28599, "ISO-8859-9"},   {28603, "ISO-8859-13"},  {28605, "ISO-8859-15"},
  };
  const std::string all = AllBytes();
  for (const auto& [cp, name] : pages) {
    const std::u16string expected = IconvDecodeAll(name, all);
    // Must be an assertion, because the loops below index expected up to 255.
    ASSERT_EQ(expected.size(), 256u) << cp;
    // The whole run and the single bytes below are decoded separately, so a difference between
    // long and short input shows up too.
    EXPECT_EQ(DecodeCodePage(all, cp), expected) << cp;
    for (int b = 0; b < 256; ++b)
      EXPECT_EQ(DecodeCodePage(all.substr(b, 1), cp), expected.substr(b, 1)) << cp << " byte " << b;
    // Encoding still goes through the converter: every assigned byte comes back.
    for (int b = 0x80; b < 256; ++b) {
      // Unassigned bytes share U+FFFD, so there is no way back from it to the byte.
      if (expected[b] == 0xFFFD) continue;
      EXPECT_EQ(EncodeCodePage(expected.substr(b, 1), cp), all.substr(b, 1)) << cp << " byte " << b;
    }
  }
}

TEST(CodePages, StatefulIso2022Jp) {
  // ESC $ B switches to the two-byte set, "F|" and "K\" are the two characters, and ESC ( B
  // returns to ASCII.
  const std::string jis = "\x1B$BF|K\\\x1B(B";
  EXPECT_EQ(EncodeCodePage(u"日本", 50220), jis);
  EXPECT_EQ(DecodeCodePage(jis, 50220), u"日本");
  // The replacement is written in ASCII mode and the encoder ends back in ASCII.
  std::string withGap = EncodeCodePage(u"日\u0E01本", 50220);
  EXPECT_EQ(DecodeCodePage(withGap, 50220), u"日?本") << HexBytes(withGap);
  // Without the closing escape sequence, text appended later would be read as two-byte characters.
  EXPECT_EQ(withGap.substr(withGap.size() - 3), "\x1B(B");
}

TEST(CodePages, ConcurrentConversionsDoNotShareState) {
  const std::string sjis = "\x93\xFA\x96\x7B\x8C\xEA" "abc\x82\xA0";
  const std::string gbk = "\xD6\xD0\xCE\xC4" "xyz";
  std::vector<std::thread> threads;
  // One counter per thread: each thread writes just its own element and the counters are read
  // after the joins, so no lock is needed.
  std::vector<int> failures(8, 0);
  for (int t = 0; t < 8; ++t) {
    // t is captured by value because the loop goes on changing it while the thread runs.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        // The threads mix two code pages and both directions, so a converter shared without
        // protection would be likely to mix up its state and give wrong text.
        if (DecodeCodePage(sjis, 932) != u"日本語abcあ") ++failures[t];
        if (DecodeCodePage(gbk, 936) != u"中文xyz") ++failures[t];
        if (EncodeCodePage(u"日本語abcあ", 932) != sjis) ++failures[t];
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < 8; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
}

// ---- Unicode forms ------------------------------------------------------------------------

TEST(UnicodeForms, Utf16AndUtf32) {
  // The length is explicit because the text contains zero bytes. U+1F600 is the pair D83D DE00,
  // stored here as 3D D8 00 DE.
  const std::string le("A\0\x3D\xD8\x00\xDE", 6);
  const std::string be("\0A\xD8\x3D\xDE\x00", 6);
  EXPECT_EQ(DecodeCodePage(le, rtl::CP_UTF16LE), u"A\U0001F600");
  EXPECT_EQ(DecodeCodePage(be, rtl::CP_UTF16BE), u"A\U0001F600");
  EXPECT_EQ(EncodeCodePage(u"A\U0001F600", rtl::CP_UTF16LE), le);
  EXPECT_EQ(EncodeCodePage(u"A\U0001F600", rtl::CP_UTF16BE), be);
  // An odd last byte and unpaired surrogates become U+FFFD.
  EXPECT_EQ(DecodeCodePage(std::string("A\0B", 3), rtl::CP_UTF16LE), u"A\uFFFD");
  // The unit D800 is followed by 'A' and not by a low surrogate, so it alone is replaced and the
  // 'A' is kept.
  EXPECT_EQ(DecodeCodePage(std::string("\x00\xD8" "A\0", 4), rtl::CP_UTF16LE), u"\uFFFDA");
  // A low surrogate before a high one is no pair, hence two replacements.
  EXPECT_EQ(DecodeCodePage(std::string("\x00\xDC\x00\xD8", 4), rtl::CP_UTF16LE), u"\uFFFD\uFFFD");
  // UTF-16 can hold U+FFFD, so a lone surrogate is written as that character and not as '?'.
  EXPECT_EQ(EncodeCodePage(String{char16_t(0xD800)}, rtl::CP_UTF16LE), "\xFD\xFF");

  const std::string le32("A\0\0\0\x00\xF6\x01\x00", 8);
  EXPECT_EQ(DecodeCodePage(le32, 12000), u"A\U0001F600");
  EXPECT_EQ(EncodeCodePage(u"A\U0001F600", 12000), le32);
  // After 'A' come 0x110000, which is beyond the last code point, then the surrogate value 0xD800,
  // then two leftover bytes. Each of the three gives one U+FFFD.
  EXPECT_EQ(DecodeCodePage(std::string("\0\0\0A\0\x11\0\0\0\0\xD8\0\0\0", 14), 12001), u"A\uFFFD\uFFFD\uFFFD");

  EXPECT_EQ(DecodeCodePage(std::string_view("caf\xC3\xA9 \xC3"), rtl::CP_UTF8), u"café \uFFFD");
  EXPECT_EQ(EncodeCodePage(u"café", rtl::CP_UTF8), "caf\xC3\xA9");
}

// ---- Charset names ------------------------------------------------------------------------

TEST(CharsetNames, MapsUsualLabels) {
  struct Case {
    String name;
    uint32_t cp;
  };
  // Names are matched without regard to case or surrounding blanks, and 0 means unknown. Latin-1
  // and ASCII labels map to 1252, as browsers treat them. A whole Content-Type value or a trailing
  // ';' is not accepted. The number in "cp12345678901" does not fit 32 bits and must not wrap to
  // some valid page. U+212A, whose lower case is 'k', and the dash U+2013 must not pass for their
  // ASCII look-alikes.
  const Case cases[] = {
      {u"utf-8", 65001},        {u"UTF-8", 65001},         {u"utf8", 65001},          {u" \tUtf-8\r\n", 65001},
      {u"iso-8859-1", 1252},    {u"ISO_8859-1", 1252},     {u"latin1", 1252},         {u"us-ascii", 1252},
      {u"windows-1252", 1252},  {u"iso-8859-15", 28605},   {u"iso-8859-2", 28592},    {u"ISO-8859-9", 1254},
      {u"iso-8859-7", 28597},   {u"iso-8859-11", 874},     {u"windows-1251", 1251},   {u"CP1250", 1250},
      {u"x-cp1253", 1253},      {u"koi8-r", 20866},        {u"KOI8-U", 21866},        {u"shift_jis", 932},
      {u"Shift-JIS", 932},      {u"x-sjis", 932},          {u"windows-31j", 932},     {u"euc-jp", 51932},
      {u"iso-2022-jp", 50220},  {u"gb2312", 936},          {u"GBK", 936},             {u"gb18030", 54936},
      {u"big5", 950},           {u"Big5-HKSCS", 950},      {u"euc-kr", 949},          {u"ks_c_5601-1987", 949},
      {u"utf-16", 1200},        {u"utf-16le", 1200},       {u"UTF-16BE", 1201},       {u"macintosh", 10000},
      {u"x-mac-cyrillic", 10007}, {u"ibm866", 866},        {u"cp437", 437},           {u"IBM850", 850},
      {u"cp936", 936},          {u"windows-936", 936},     {u"windows-874", 874},     {u"johab", 1361},
      {u"utf-32", 12000},       {u"", 0},                  {u"   ", 0},               {u"unknown", 0},
      {u"utf-8;", 0},           {u"text/html; charset=utf-8", 0}, {u"windows-", 0}, {u"windows-9999", 0},
      {u"windows-0", 0},        {u"cp12345678901", 0},     {u"\u212Aoi8-r", 0},       {u"utf\u20138", 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(rtl::CodePageFromCharsetName(c.name), c.cp) << rtl::UTF16ToUTF8(c.name);
}

// ---- Byte-order marks ---------------------------------------------------------------------

TEST(ByteOrderMarks, DetectsOnlyCompleteMarks) {
  struct Case {
    std::string bytes;
    rtl::TBOMKind kind;
    size_t length;
  };
  // FF FE begins both the UTF-16LE and the UTF-32LE mark, so the longer one has to be tried first.
  // With FF FE 00 the fourth byte is absent and the answer stays UTF-16LE.
  const Case cases[] = {
      {"", rtl::bomNone, 0},
      {"a", rtl::bomNone, 0},
      {"\xEF", rtl::bomNone, 0},
      {"\xEF\xBB", rtl::bomNone, 0},
      {"\xEF\xBB\xBF", rtl::bomUTF8, 3},
      {"\xEF\xBB\xBF" "abc", rtl::bomUTF8, 3},
      {"\xEF\xBB\xBE", rtl::bomNone, 0},
      {"\xFF", rtl::bomNone, 0},
      {"\xFF\xFE", rtl::bomUTF16LE, 2},
      {std::string("\xFF\xFE" "a\0", 4), rtl::bomUTF16LE, 2},
      {std::string("\xFF\xFE\0", 3), rtl::bomUTF16LE, 2},
      {std::string("\xFF\xFE\0\0", 4), rtl::bomUTF32LE, 4},
      {"\xFE\xFF", rtl::bomUTF16BE, 2},
      {"\xFE", rtl::bomNone, 0},
      {std::string("\0\0\xFE\xFF", 4), rtl::bomUTF32BE, 4},
      {std::string("\0\0\xFE", 3), rtl::bomNone, 0},
      {std::string("\0\0\0\xFE", 4), rtl::bomNone, 0},
      {"\xFE\xFE", rtl::bomNone, 0},
  };
  for (const auto& c : cases) {
    // Starts from a value no mark has, which shows that the length is set to 0 even when nothing
    // is found.
    size_t len = 99;
    EXPECT_EQ(rtl::DetectBOM(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), len), c.kind)
        << HexBytes(c.bytes);
    EXPECT_EQ(len, c.length) << HexBytes(c.bytes);
  }
}

// ---- TEncoding ----------------------------------------------------------------------------

TEST(Encoding, StaticInstances) {
  EXPECT_EQ(TEncoding::Default()->CodePage(), 1252u);
  EXPECT_EQ(TEncoding::ANSI()->CodePage(), 1252u);
  EXPECT_EQ(TEncoding::ASCII()->CodePage(), 20127u);
  EXPECT_EQ(TEncoding::UTF8()->CodePage(), 65001u);
  EXPECT_EQ(TEncoding::Unicode()->CodePage(), 1200u);
  EXPECT_EQ(TEncoding::BigEndianUnicode()->CodePage(), 1201u);
  // Repeated calls return the same object, so encodings can be compared by pointer, as the
  // GetBufferEncoding test does.
  EXPECT_EQ(TEncoding::UTF8(), TEncoding::UTF8());
  EXPECT_EQ(TEncoding::UTF8()->GetPreamble(), (TBytes{0xEF, 0xBB, 0xBF}));
  EXPECT_EQ(TEncoding::Unicode()->GetPreamble(), (TBytes{0xFF, 0xFE}));
  EXPECT_EQ(TEncoding::BigEndianUnicode()->GetPreamble(), (TBytes{0xFE, 0xFF}));
  EXPECT_TRUE(TEncoding::ANSI()->GetPreamble().empty());
  EXPECT_EQ(TEncoding::UTF8()->EncodingName(), u"utf-8");
  EXPECT_EQ(TEncoding::Default()->EncodingName(), u"windows-1252");

  // GetBytes returns the text alone. The preamble has to be written separately by a caller who
  // wants it.
  EXPECT_EQ(TEncoding::Unicode()->GetBytes(u"Aé"), (TBytes{0x41, 0x00, 0xE9, 0x00}));
  EXPECT_EQ(TEncoding::UTF8()->GetString(TBytes{0xC3, 0xA9}), u"é");
  EXPECT_EQ(TEncoding::ANSI()->GetBytes(u"€"), (TBytes{0x80}));
}

TEST(Encoding, GetEncodingGivesOwnedObjects) {
  auto e = TEncoding::GetEncoding(1251);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->CodePage(), 1251u);
  EXPECT_EQ(e->GetString(TBytes{0xCF, 0xF0}), u"Пр");
  EXPECT_EQ(e->GetBytes(u"Пр"), (TBytes{0xCF, 0xF0}));
  EXPECT_EQ(e->EncodingName(), u"windows-1251");
  EXPECT_TRUE(e->GetPreamble().empty());
  // The alias is resolved on creation: CodePage reports 1252, not the number that was passed in.
  EXPECT_EQ(TEncoding::GetEncoding(rtl::CP_ACP)->CodePage(), 1252u);
  EXPECT_EQ(TEncoding::GetEncoding(65001)->GetPreamble(), (TBytes{0xEF, 0xBB, 0xBF}));
  EXPECT_EQ(TEncoding::GetEncoding(1201)->GetPreamble(), (TBytes{0xFE, 0xFF}));
}

TEST(Encoding, GetBufferEncoding) {
  const TEncoding* fallback = TEncoding::Default();
  struct Case {
    std::string bytes;
    const TEncoding* expected;
    size_t length;
  };
  const Case cases[] = {
      {"\xEF\xBB\xBF" "abc", TEncoding::UTF8(), 3},
      {"\xEF\xBB\xBF", TEncoding::UTF8(), 3},
      {"\xEF\xBB", fallback, 0},
      {std::string("\xFF\xFE" "a\0", 4), TEncoding::Unicode(), 2},
      {"\xFE\xFF", TEncoding::BigEndianUnicode(), 2},
      {"\xFE", fallback, 0},
      {"abc", fallback, 0},
      {"", fallback, 0},
  };
  for (const auto& c : cases) {
    // A null encoding asks for detection. The call then sets it from the mark or to the fallback,
    // and returns how many bytes to skip before the text.
    const TEncoding* enc = nullptr;
    size_t n = TEncoding::GetBufferEncoding(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), enc,
                                            fallback);
    EXPECT_EQ(enc, c.expected) << HexBytes(c.bytes);
    EXPECT_EQ(n, c.length) << HexBytes(c.bytes);
  }
  // A given encoding is kept; only its own preamble is counted.
  const uint8_t utf16[] = {0xFF, 0xFE, 0x41, 0x00};
  const uint8_t utf8[] = {0xEF, 0xBB, 0xBF, 0x41};
  const TEncoding* enc = TEncoding::UTF8();
  // The buffer starts with a UTF-16 mark, but the caller has already chosen UTF-8, so nothing is
  // skipped and the choice stands.
  EXPECT_EQ(TEncoding::GetBufferEncoding(utf16, sizeof utf16, enc, fallback), 0u);
  EXPECT_EQ(enc, TEncoding::UTF8());
  EXPECT_EQ(TEncoding::GetBufferEncoding(utf8, sizeof utf8, enc, fallback), 3u);
  enc = TEncoding::ANSI();
  // ANSI has no preamble, so the UTF-8 mark counts as ordinary text here.
  EXPECT_EQ(TEncoding::GetBufferEncoding(utf8, sizeof utf8, enc, fallback), 0u);
  EXPECT_EQ(enc, TEncoding::ANSI());
  enc = nullptr;
  // Two bytes of the UTF-8 mark are not enough to detect it, and without a fallback the encoding
  // stays null.
  EXPECT_EQ(TEncoding::GetBufferEncoding(utf8, 2, enc, nullptr), 0u);
  EXPECT_EQ(enc, nullptr);
}

// ---- DecodeText -----------------------------------------------------------------------------

TEST(DecodeText, ByBomThenUtf8ThenFallback) {
  struct Case {
    const char* name;
    std::string bytes;
    uint32_t fallback;
    String text;
  };
  // A mark settles the encoding: a bad byte after it becomes U+FFFD and the fallback is not used.
  // Without a mark the text as a whole must be valid UTF-8, otherwise all of it is read in the
  // fallback page. ED A0 80 would be the surrogate D800, which UTF-8 forbids, so it is read as
  // three characters of 1252. FF FE 00 00 must be taken as UTF-32 and not as UTF-16 starting with
  // a zero character.
  const Case cases[] = {
      {"empty", "", 1252, u""},
      {"ascii", "plain", 1251, u"plain"},
      {"utf-8 bom", "\xEF\xBB\xBF" "caf\xC3\xA9", 1252, u"café"},
      {"utf-8 bom, invalid after", "\xEF\xBB\xBF" "caf\xE9", 1252, u"caf\uFFFD"},
      {"utf-16le bom", std::string("\xFF\xFE" "A\0\xE9\0", 6), 1252, u"Aé"},
      {"utf-16be bom", std::string("\xFE\xFF\0A\0\xE9", 6), 1252, u"Aé"},
      {"utf-32le bom", std::string("\xFF\xFE\0\0" "A\0\0\0", 8), 1252, u"A"},
      {"utf-32be bom", std::string("\0\0\xFE\xFF\0\0\0A", 8), 1252, u"A"},
      {"valid utf-8", "caf\xC3\xA9 \xE2\x82\xAC", 1252, u"café €"},
      {"invalid utf-8 to 1252", "caf\xE9 \x80", 1252, u"café €"},
      {"invalid utf-8 to 1251", "\xCF\xF0\xE8", 1251, u"При"},
      {"cut-off utf-8 to fallback", "caf\xC3", 1252, u"caf\u00C3"},
      {"cesu surrogate to fallback", "\xED\xA0\x80", 1252, u"\u00ED\u00A0\u20AC"},
      {"half a bom", "\xEF\xBB" "a", 1252, u"\u00EF\u00BB" "a"},
      {"default code page", "\xE9", rtl::CP_ACP, u"é"},
  };
  for (const auto& c : cases) {
    String got = rtl::DecodeText(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), c.fallback);
    EXPECT_EQ(got, c.text) << c.name << ": " << Hex(got);
  }
  EXPECT_EQ(rtl::DecodeText(reinterpret_cast<const uint8_t*>("\xE9"), 1), u"é");  // default fallback 1252
}

}  // namespace
