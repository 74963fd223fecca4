// Strings of the runtime layer: UTF-16 `String`, 8-bit `RawByteString`, byte arrays, the
// conversions between UTF-16 and UTF-8, locale-independent case mapping and the small
// string routines that code all over the system uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rtl {

using Char = char16_t;
using String = std::u16string;
using StringView = std::u16string_view;
using RawByteString = std::string;
using UTF8String = std::string;
using TBytes = std::vector<uint8_t>;

inline constexpr char32_t kReplacementChar = 0xFFFD;

// The one strict UTF-8 decoding step: the sequence at P[0] (a byte of 0x80 or more, N >= 1
// bytes readable) in shortest form, no surrogate, nothing above U+10FFFF. Returns its length
// with its code point in Cp; 0 when the bytes are not one, with Invalid the length of the
// maximal invalid subpart there (at least 1), which one replacement character stands for.
inline size_t UTF8SequenceAt(const uint8_t* P, size_t N, char32_t& Cp, size_t& Invalid) {
  const uint8_t b = P[0];
  size_t need;
  uint8_t lo = 0x80, hi = 0xBF;  // the allowed range of the second byte
  char32_t cp;
  if (b >= 0xC2 && b <= 0xDF) {
    cp = b & 0x1F;
    need = 1;
  } else if (b >= 0xE0 && b <= 0xEF) {
    cp = b & 0x0F;
    need = 2;
    if (b == 0xE0) lo = 0xA0;       // no overlong forms
    else if (b == 0xED) hi = 0x9F;  // no surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    cp = b & 0x07;
    need = 3;
    if (b == 0xF0) lo = 0x90;
    else if (b == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    Invalid = 1;
    return 0;
  }
  for (size_t j = 1; j <= need; ++j) {
    if (j >= N) {
      Invalid = j;
      return 0;
    }
    const uint8_t c = P[j];
    if (j == 1 ? (c < lo || c > hi) : (c & 0xC0) != 0x80) {
      Invalid = j;
      return 0;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  Cp = cp;
  return need + 1;
}

// UTF-8 -> UTF-16. Invalid input (stray continuation bytes, overlong forms, truncated
// sequences, surrogates encoded in UTF-8, values above U+10FFFF) becomes U+FFFD, one per
// maximal invalid subpart as the Unicode standard recommends.
String UTF8ToUTF16(std::string_view utf8);
String UTF8ToUTF16(const uint8_t* data, size_t len);
// Appends the UTF-16 form of UTF-8 bytes, decoded as UTF8ToUTF16 does, to out.
void AppendUTF8ToUTF16(String& out, const uint8_t* data, size_t len);
// UTF-16 -> UTF-8. A lone surrogate becomes U+FFFD; never more than 4 bytes per character.
RawByteString UTF16ToUTF8(StringView s);
// Appends the UTF-16 form of one code point (U+FFFD for surrogates and values above U+10FFFF).
void AppendCodePoint(String& s, char32_t cp);
// Appends the UTF-8 form of one code point (U+FFFD for surrogates and values above U+10FFFF).
void AppendCodePointUTF8(RawByteString& s, char32_t cp);
// Reads one code point at s[i], advancing i; a lone surrogate gives U+FFFD.
char32_t NextCodePoint(StringView s, size_t& i);

// Latin-1 widening and narrowing (bytes 0..255 <-> U+0000..U+00FF; narrowing keeps the low byte).
String Latin1ToString(std::string_view s);
RawByteString StringToLatin1(StringView s);
// ASCII literal helper for code that builds Strings from char literals.
String ToString(std::string_view ascii);

// ASCII case mapping: only A-Z / a-z change.
inline constexpr Char AsciiUpper(Char c) { return (c >= u'a' && c <= u'z') ? Char(c - 32) : c; }
inline constexpr Char AsciiLower(Char c) { return (c >= u'A' && c <= u'Z') ? Char(c + 32) : c; }
String AsciiUpperCase(StringView s);
String AsciiLowerCase(StringView s);
// Unicode simple case mapping, the same on every machine whatever the locale.
char32_t UnicodeToUpper(char32_t c);
char32_t UnicodeToLower(char32_t c);
String UpperCase(StringView s);  // Unicode mapping
String LowerCase(StringView s);  // Unicode mapping

// Comparisons. The *Text forms ignore ASCII case; CompareStr is ordinal by UTF-16 unit.
int CompareStr(StringView a, StringView b);
int CompareText(StringView a, StringView b);
bool SameText(StringView a, StringView b);
bool StartsText(StringView prefix, StringView s);
bool EndsText(StringView suffix, StringView s);
bool StartsStr(StringView prefix, StringView s);
bool EndsStr(StringView suffix, StringView s);

// Whitespace trimming of characters <= U+0020, as the runtime does.
String Trim(StringView s);
String TrimLeft(StringView s);
String TrimRight(StringView s);

// 1-based Delphi-style search: returns the 1-based position of sub in s, 0 when absent.
size_t Pos(StringView sub, StringView s, size_t offset = 1);
String StringReplaceAll(StringView s, StringView from, StringView to, bool ignoreCase = false);

}  // namespace rtl

namespace qv {
using rtl::Char;
using rtl::RawByteString;
using rtl::String;
using rtl::StringView;
using rtl::TBytes;
using rtl::UTF8String;
}  // namespace qv
