/*
 * Pins down the conversions between UTF-8 and UTF-16, the case mappings and the small search and
 * trim routines. Malformed input does not raise in the conversions; it becomes U+FFFD, and the
 * tables fix how many replacements each broken sequence yields. Short literals cover the rules,
 * while long runs, texts of several megabytes and loops over all scalar values cover block and
 * buffer boundaries. Where an expected text is itself built with the converter, a separate check
 * compares that building block with a literal.
 */
#include "rtl/strings.h"

#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

namespace {

using rtl::String;
using rtl::StringView;

using qvtest::Hex;
using qvtest::HexBytes;

// ---- UTF-8 -> UTF-16 ------------------------------------------------------------------

struct Utf8Case {
  const char* name;
  // A std::string carries its own length, which the case with an embedded zero byte needs.
  std::string bytes;
  String expected;
};

TEST(Utf8ToUtf16, DecodesValidAndReplacesEachMaximalInvalidSubpart) {
  // A truncated but well-begun sequence counts as one error: E2 82 gives one U+FFFD. If the second
  // byte can never follow the lead, each byte is an error of its own: E0 80 80 gives three,
  // because after E0 only A0 to BF may follow.
  const Utf8Case cases[] = {
      {"ascii", "Az~\x7F", u"Az~\x7F"},
      {"nul kept", std::string("a\0b", 3), String(u"a\0b", 3)},
      {"two bytes", "\xC3\xA9\xC2\x80\xDF\xBF", u"\u00E9\u0080\u07FF"},
      {"three bytes", "\xE2\x82\xAC\xE0\xA0\x80\xEF\xBF\xBF", u"\u20AC\u0800\uFFFF"},
      {"four bytes", "\xF0\x9F\x98\x80\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", u"\U0001F600\U00010000\U0010FFFF"},
      {"bom is a character", "\xEF\xBB\xBF" "a", u"\uFEFFa"},
      {"overlong nul", "\xC0\x80", u"\uFFFD\uFFFD"},
      {"overlong two", "\xC1\xBF", u"\uFFFD\uFFFD"},
      {"overlong three", "\xE0\x80\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"overlong three high", "\xE0\x9F\xBF", u"\uFFFD\uFFFD\uFFFD"},
      {"overlong four", "\xF0\x8F\xBF\xBF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"lead F5", "\xF5\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"five-byte form", "\xF8\x88\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"FE FF", "\xFE\xFF", u"\uFFFD\uFFFD"},
      {"cesu high surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"cesu low surrogate", "\xED\xBF\xBF", u"\uFFFD\uFFFD\uFFFD"},
      {"cesu pair", "\xED\xA0\xBD\xED\xB8\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"last before surrogates", "\xED\x9F\xBF", u"\uD7FF"},
      {"stray continuation", "a\x80" "b", u"a\uFFFDb"},
      {"stray continuations", "\x80\xBF", u"\uFFFD\uFFFD"},
      {"truncated two at end", "a\xC3", u"a\uFFFD"},
      {"truncated three at end", "\xE2\x82", u"\uFFFD"},
      {"truncated four at end", "\xF0\x9F\x98", u"\uFFFD"},
      {"truncated three before ascii", "\xE2\x82" "A", u"\uFFFDA"},
      {"truncated four before ascii", "\xF0\x9F" "A", u"\uFFFDA"},
      {"truncated before lead", "\xC3\xC3\xA9", u"\uFFFD\u00E9"},
      {"truncated four before four", "\xF0\x9F\x98\xF0\x9F\x98\x80", u"\uFFFD\U0001F600"},
      {"lone lead in the middle", "x\xE2y", u"x\uFFFDy"},
  };
  for (const auto& c : cases) {
    String got = rtl::UTF8ToUTF16(c.bytes);
    EXPECT_EQ(got, c.expected) << c.name << ": got " << Hex(got);
    // The overload with pointer and length has to agree with the string overload on each case,
    // including the one containing a zero byte.
    String viaPointer = rtl::UTF8ToUTF16(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size());
    EXPECT_EQ(viaPointer, c.expected) << c.name;
  }
}

TEST(Utf8ToUtf16, BlockCopiedAsciiRunsAroundEveryOffset) {
  // ASCII runs are copied in blocks: a multi-byte or invalid sequence at any offset inside or
  // across a block must still be decoded in place.
  for (size_t at = 0; at < 40; ++at) {
    for (const char* odd : {"\xC3\xA4", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xFF"}) {
      std::string in(at, 'a');
      in += odd;
      in += std::string(37, 'b');
      String want(at, u'a');
      // The expected middle part comes from converting the odd sequence alone, so this loop tests
      // placement; the check after the loop pins the result for the invalid byte.
      want += rtl::UTF8ToUTF16(odd);
      want += String(37, u'b');
      ASSERT_EQ(rtl::UTF8ToUTF16(in), want) << "offset " << at;
      // Valid text returns to the same bytes. An FF byte cannot, since it has become U+FFFD, which
      // encodes as the three bytes EF BF BD.
      ASSERT_EQ(rtl::UTF16ToUTF8(want), std::string(odd) == "\xFF" ? std::string(at, 'a') + "\xEF\xBF\xBD" + std::string(37, 'b') : in);
    }
  }
  EXPECT_EQ(rtl::UTF8ToUTF16("\xFF"), String(1, u'\xFFFD'));
}

TEST(Utf8ToUtf16, LargeTextsAndAppendsDecodeAsSmallPieces) {
  // Large texts are decoded through a buffer: a sequence, an invalid subpart or a surrogate
  // pair at any place of a buffer's end must come out as in a short text.
  const std::string piece = "ab\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xFF\xE2\x82" "c";
  const String unit = rtl::UTF8ToUTF16(piece);
  // Fixes the unit by a literal first, because the large expected text is made by repeating it. FF
  // is one error and the cut E2 82 another, hence two replacements before the c.
  ASSERT_EQ(unit, u"ab\u00E9\u20AC\U0001F600\uFFFD\uFFFDc");
  std::string large;
  String want;
  while (large.size() < (size_t(5) << 20)) large += piece, want += unit;
  // Two bytes of an unfinished four-byte sequence end the input, so the decoder has to emit a
  // single replacement when it runs out of data.
  large += "\xF0\x9F";  // cut at the very end
  want += u"\uFFFD";
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing millions of characters.
  EXPECT_TRUE(rtl::UTF8ToUTF16(large) == want);
  const std::string* inputs[] = {&piece, &large};
  for (const std::string* in : inputs) {
    // Starts non-empty to show that the function appends behind existing text, for short and large
    // input alike.
    String out = u"x";
    rtl::AppendUTF8ToUTF16(out, reinterpret_cast<const uint8_t*>(in->data()), in->size());
    EXPECT_TRUE(out == u"x" + rtl::UTF8ToUTF16(*in)) << in->size() << " bytes appended";
  }
}

TEST(Utf8ToUtf16, EmptyInput) {
  EXPECT_EQ(rtl::UTF8ToUTF16(std::string_view()), String());
  // A null pointer is valid input as long as the length is 0.
  EXPECT_EQ(rtl::UTF8ToUTF16(nullptr, 0), String());
}

// ---- UTF-16 -> UTF-8 ------------------------------------------------------------------

TEST(Utf16ToUtf8, EncodesAndReplacesLoneSurrogates) {
  struct Case {
    const char* name;
    String in;
    std::string expected;
  };
  // A high surrogate that is not followed by a low one is replaced alone and the next unit is
  // examined afresh. In D800 D83D DE00 only D800 is lost, and the other two still form U+1F600.
  const Case cases[] = {
      {"ascii", u"Az", "Az"},
      {"two bytes", u"\u00E9\u07FF", "\xC3\xA9\xDF\xBF"},
      {"three bytes", u"\u0800\u20AC\uFFFF", "\xE0\xA0\x80\xE2\x82\xAC\xEF\xBF\xBF"},
      {"pair", u"\U0001F600", "\xF0\x9F\x98\x80"},
      {"highest", u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
      {"lone high", String(1, char16_t(0xD800)), "\xEF\xBF\xBD"},
      {"lone low", String(1, char16_t(0xDC00)), "\xEF\xBF\xBD"},
      {"high at end", String(u"a") + char16_t(0xDBFF), "a\xEF\xBF\xBD"},
      {"reversed pair", String{char16_t(0xDC00), char16_t(0xD800)}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"high then pair", String{char16_t(0xD800), char16_t(0xD83D), char16_t(0xDE00)},
       "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
      {"high then letter", String{char16_t(0xD800), u'x'}, "\xEF\xBF\xBDx"},
  };
  for (const auto& c : cases) {
    std::string got = rtl::UTF16ToUTF8(c.in);
    EXPECT_EQ(got, c.expected) << c.name << ": got " << HexBytes(got);
  }
}

// Every scalar value survives UTF-16 -> UTF-8 -> UTF-16, with the shortest UTF-8 form.
TEST(Utf16ToUtf8, RoundTripsEveryScalarValue) {
  String all;
  size_t expectedBytes = 0;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    // Surrogates are not scalar values; appending them would put U+FFFD into the text and spoil
    // the byte count.
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    rtl::AppendCodePoint(all, c);
    // Adds the shortest length for each value, 4382592 bytes in total. The size check would notice
    // an overlong form even if the decoder accepted it.
    expectedBytes += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
  }
  std::string utf8 = rtl::UTF16ToUTF8(all);
  EXPECT_EQ(utf8.size(), expectedBytes);
  EXPECT_EQ(rtl::UTF8ToUTF16(utf8), all);
}

TEST(Utf16ToUtf8, AppendCodePointReplacesWhatUtf16CannotHold) {
  struct Case {
    char32_t cp;
    String utf16;
    std::string utf8;
  };
  // The values cover both ends of the surrogate range, the last valid code point and the first one
  // after it, and the largest 32-bit value, which would pass a signed comparison as -1.
  const Case cases[] = {
      {0x41, u"A", "A"},
      {0xD800, u"\uFFFD", "\xEF\xBF\xBD"},
      {0xDFFF, u"\uFFFD", "\xEF\xBF\xBD"},
      {0x10FFFF, u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
      {0x110000, u"\uFFFD", "\xEF\xBF\xBD"},
      {0x7FFFFFFF, u"\uFFFD", "\xEF\xBF\xBD"},
      {0xFFFFFFFF, u"\uFFFD", "\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    String s;
    rtl::AppendCodePoint(s, c.cp);
    EXPECT_EQ(s, c.utf16) << std::hex << uint32_t(c.cp);
    std::string b;
    rtl::AppendCodePointUTF8(b, c.cp);
    EXPECT_EQ(b, c.utf8) << std::hex << uint32_t(c.cp);
    EXPECT_LE(b.size(), 4u);
  }
}

TEST(NextCodePoint, PairsSurrogatesAndReplacesLoneOnes) {
  const String s{u'a', char16_t(0xD83D), char16_t(0xDE00), char16_t(0xDC00), char16_t(0xD800), u'b',
                 char16_t(0xDBFF)};
  const char32_t expected[] = {u'a', 0x1F600, 0xFFFD, 0xFFFD, u'b', 0xFFFD};
  size_t i = 0;
  // NextCodePoint advances i itself, by two units for a pair and by one otherwise: 0, 1, 3, 4, 5,
  // 6, 7. A lone surrogate must therefore consume just its own unit, or the b would be lost.
  for (char32_t e : expected) {
    ASSERT_LT(i, s.size());
    EXPECT_EQ(rtl::NextCodePoint(s, i), e);
  }
  EXPECT_EQ(i, s.size());
}

TEST(Latin1, WidensAndKeepsLowByte) {
  EXPECT_EQ(rtl::Latin1ToString("A\xE9\xFF"), u"A\u00E9\u00FF");
  // Narrowing keeps the low byte and drops the rest, so U+20AC becomes AC: the conversion loses
  // data above U+00FF.
  EXPECT_EQ(rtl::StringToLatin1(u"A\u00E9\u20AC"), "A\xE9\xAC");
}

// ---- Case mapping -----------------------------------------------------------------------

TEST(UnicodeCase, SimpleMappingsWhateverTheLocale) {
  struct Case {
    const char* name;
    char32_t c, upper, lower;
  };
  // Upper and lower are not inverses: U+017F goes up to S, but S goes down to s. Characters whose
  // full uppercase form is several characters, such as U+00DF or U+FB00, map to themselves here.
  // The title-case U+01C5 changes in both directions.
  const Case cases[] = {
      {"a", U'a', U'A', U'a'},
      {"A", U'A', U'A', U'a'},
      {"digit", U'7', U'7', U'7'},
      {"sharp s stays", 0x00DF, 0x00DF, 0x00DF},
      {"capital sharp s", 0x1E9E, 0x1E9E, 0x00DF},
      {"A umlaut", 0x00C4, 0x00C4, 0x00E4},
      {"a umlaut", 0x00E4, 0x00C4, 0x00E4},
      {"y diaeresis", 0x00FF, 0x0178, 0x00FF},
      {"Y diaeresis", 0x0178, 0x0178, 0x00FF},
      {"micro sign", 0x00B5, 0x039C, 0x00B5},
      {"multiplication sign", 0x00D7, 0x00D7, 0x00D7},
      {"division sign", 0x00F7, 0x00F7, 0x00F7},
      {"A macron", 0x0100, 0x0100, 0x0101},
      {"a macron", 0x0101, 0x0100, 0x0101},
      {"long s", 0x017F, U'S', 0x017F},
      {"dotless i", 0x0131, U'I', 0x0131},
      {"dotted capital I", 0x0130, 0x0130, U'i'},
      {"i not Turkish", U'i', U'I', U'i'},
      {"I not Turkish", U'I', U'I', U'i'},
      {"dz digraph title", 0x01C5, 0x01C4, 0x01C6},
      {"j caron has no simple upper", 0x01F0, 0x01F0, 0x01F0},
      {"n apostrophe has no simple upper", 0x0149, 0x0149, 0x0149},
      {"Greek sigma", 0x03A3, 0x03A3, 0x03C3},
      {"Greek final sigma", 0x03C2, 0x03A3, 0x03C2},
      {"Greek alpha tonos", 0x03AC, 0x0386, 0x03AC},
      {"Greek omega", 0x03C9, 0x03A9, 0x03C9},
      {"Greek ypogegrammeni", 0x1F80, 0x1F88, 0x1F80},
      {"Greek prosgegrammeni", 0x1F88, 0x1F88, 0x1F80},
      {"Greek alpha ypogegrammeni", 0x1FB3, 0x1FBC, 0x1FB3},
      {"Cyrillic zhe", 0x0416, 0x0416, 0x0436},
      {"Cyrillic io", 0x0451, 0x0401, 0x0451},
      {"Armenian ayb", 0x0561, 0x0531, 0x0561},
      {"Georgian an", 0x10D0, 0x1C90, 0x10D0},
      {"Cherokee a", 0x13A0, 0x13A0, 0xAB70},
      {"Cherokee small a", 0xAB70, 0x13A0, 0xAB70},
      {"Kelvin sign", 0x212A, 0x212A, U'k'},
      {"Ohm sign", 0x2126, 0x2126, 0x03C9},
      {"circled a", 0x24D0, 0x24B6, 0x24D0},
      {"fullwidth a", 0xFF41, 0xFF21, 0xFF41},
      {"CJK", 0x4E2D, 0x4E2D, 0x4E2D},
      {"ligature ff", 0xFB00, 0xFB00, 0xFB00},
      {"Deseret", 0x10428, 0x10400, 0x10428},
      {"Deseret capital", 0x10400, 0x10400, 0x10428},
      {"Adlam", 0x1E922, 0x1E900, 0x1E922},
      {"last plane", 0x10FFFF, 0x10FFFF, 0x10FFFF},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(uint32_t(rtl::UnicodeToUpper(c.c)), uint32_t(c.upper)) << c.name;
    EXPECT_EQ(uint32_t(rtl::UnicodeToLower(c.c)), uint32_t(c.lower)) << c.name;
  }
}

// Code that searches a case-folded copy maps positions back to the original: a mapping never
// leaves its plane, so UpperCase and LowerCase keep the length.
TEST(UnicodeCase, MappingStaysInPlaneAndValid) {
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    for (char32_t m : {rtl::UnicodeToUpper(c), rtl::UnicodeToLower(c)}) {
      ASSERT_TRUE(m <= 0x10FFFF && !(m >= 0xD800 && m <= 0xDFFF)) << std::hex << uint32_t(c);
      // A character and its mapping must lie on the same side of U+10000, since below it UTF-16
      // takes one unit and from there on two.
      ASSERT_EQ(c < 0x10000, m < 0x10000) << std::hex << uint32_t(c);
    }
  }
}

TEST(UnicodeCase, UpperAndLowerCaseOfStrings) {
  EXPECT_EQ(rtl::UpperCase(u"Straße"), u"STRAßE");
  EXPECT_EQ(rtl::LowerCase(u"ÄÖÜ ẞ"), u"äöü ß");
  EXPECT_EQ(rtl::UpperCase(u"äöü"), u"ÄÖÜ");
  EXPECT_EQ(rtl::LowerCase(u"İSTANBUL ıi"), u"istanbul ıi");
  EXPECT_EQ(rtl::UpperCase(u"istanbul ıi"), u"ISTANBUL II");
  EXPECT_EQ(rtl::UpperCase(u"σίσυφος"), u"ΣΊΣΥΦΟΣ");
  EXPECT_EQ(rtl::LowerCase(u"ΣΊΣΥΦΟΣ"), u"σίσυφοσ");  // simple mapping: no final-sigma rule
  // The two surrogates have to be joined before the lookup, since neither half has a case mapping
  // of its own.
  EXPECT_EQ(rtl::UpperCase(u"\U00010428x"), u"\U00010400X");
  EXPECT_EQ(rtl::LowerCase(u"Москва"), u"москва");
  EXPECT_EQ(rtl::UpperCase(String()), String());
}

TEST(UnicodeCase, LoneSurrogatesAreKept) {
  // Decoding a lone surrogate as U+FFFD and writing that back would alter the text, so the
  // original unit has to be kept. The genuine U+FFFD at the end must pass through too.
  const String s{u'a', char16_t(0xD800), u'b', char16_t(0xDC01), char16_t(0xFFFD)};
  const String up{u'A', char16_t(0xD800), u'B', char16_t(0xDC01), char16_t(0xFFFD)};
  EXPECT_EQ(rtl::UpperCase(s), up) << Hex(rtl::UpperCase(s));
  EXPECT_EQ(rtl::LowerCase(up), s);
}

TEST(AsciiCase, OnlyAsciiLettersChange) {
  // The brace comes directly after z in ASCII, and the @ below directly before A, so an off-by-one
  // in either range would change them.
  EXPECT_EQ(rtl::AsciiUpperCase(u"abz{äı"), u"ABZ{äı");
  EXPECT_EQ(rtl::AsciiLowerCase(u"ABZ@Äİ\u212A"), u"abz@Äİ\u212A");  // the Kelvin sign stays
  EXPECT_TRUE(rtl::SameText(u"Content-Type", u"content-TYPE"));
  EXPECT_FALSE(rtl::SameText(u"ä", u"Ä"));
  EXPECT_FALSE(rtl::SameText(u"abc", u"ab"));
  // Case is folded before ordering: by raw values a, 0x61, would sort after A, 0x41, and the sign
  // would be reversed.
  EXPECT_LT(rtl::CompareText(u"abc", u"ABD"), 0);
  EXPECT_GT(rtl::CompareText(u"b", u"A"), 0);
  EXPECT_LT(rtl::CompareText(u"ab", u"ABC"), 0);
}

// ---- Small routines -------------------------------------------------------------------

TEST(StringRoutines, PosIsOneBased) {
  EXPECT_EQ(rtl::Pos(u"b", u"abcb"), 2u);
  // The third argument is a one-based start, but the result still counts from the beginning of the
  // text.
  EXPECT_EQ(rtl::Pos(u"b", u"abcb", 3), 4u);
  // Five is one past the last character. Starts beyond the end, and a start of 0 below, report 0
  // for not found instead of raising.
  EXPECT_EQ(rtl::Pos(u"b", u"abcb", 5), 0u);
  EXPECT_EQ(rtl::Pos(u"b", u"abcb", 99), 0u);
  EXPECT_EQ(rtl::Pos(u"x", u"abcb"), 0u);
  EXPECT_EQ(rtl::Pos(u"", u"abcb"), 0u);
  EXPECT_EQ(rtl::Pos(u"a", u"abcb", 0), 0u);
}

TEST(StringRoutines, TrimAndReplace) {
  // Includes U+0000 and U+001F, since trimming removes control characters as well as spaces.
  const String s = String(u"\t\r\n ") + char16_t(0) + u"a b" + char16_t(0x1F) + u" ";
  EXPECT_EQ(rtl::Trim(s), u"a b");
  EXPECT_EQ(rtl::TrimLeft(u"  a "), u"a ");
  EXPECT_EQ(rtl::TrimRight(u"  a "), u"  a");
  EXPECT_EQ(rtl::Trim(u"\u00A0a\u00A0"), u"\u00A0a\u00A0");  // only characters up to U+0020
  EXPECT_EQ(rtl::StringReplaceAll(u"aXbxc", u"x", u"--"), u"aXb--c");
  // The fourth argument ignores case, so X matches too, and an empty replacement deletes the
  // matches.
  EXPECT_EQ(rtl::StringReplaceAll(u"aXbxc", u"x", u"", true), u"abc");
  // Matches are taken from the left without overlap: the first two letters become b and the third
  // is left over.
  EXPECT_EQ(rtl::StringReplaceAll(u"aaa", u"aa", u"b"), u"ba");
  // An empty pattern matches nothing and returns the text unchanged.
  EXPECT_EQ(rtl::StringReplaceAll(u"abc", u"", u"x"), u"abc");
  // The part to look for comes first and the text second, as in Pos.
  EXPECT_TRUE(rtl::StartsText(u"HTTP:", u"http://x"));
  EXPECT_TRUE(rtl::EndsText(u".HTML", u"a.html"));
  EXPECT_FALSE(rtl::StartsStr(u"HTTP:", u"http://x"));
  EXPECT_TRUE(rtl::EndsStr(u"ml", u"a.html"));
  // A suffix longer than the text has to give false without reading before the start of the text.
  EXPECT_FALSE(rtl::EndsStr(u"a.html", u"ml"));
}

}  // namespace
