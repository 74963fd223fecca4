#include "rtl/strings.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include <algorithm>
#include <cstring>

#include "rtl/text_blocks.h"

namespace rtl {

namespace {


}  // namespace

String UTF8ToUTF16(std::string_view utf8) {
  return UTF8ToUTF16(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size());
}

String UTF8ToUTF16(const uint8_t* p, size_t len) {
  String out;
  AppendUTF8ToUTF16(out, p, len);
  return out;
}

namespace {

// Decodes p[i, len) at d until the input ends or d reaches dend (which leaves room for the
// second unit of a surrogate pair); advances i and returns the end of the units written.
inline Char* DecodeUTF8Run(const uint8_t* p, size_t len, size_t& i, Char* d, Char* const dend) {
  while (i < len && d < dend) {
    const size_t room = size_t(dend - d);
    const size_t ascii = WidenAsciiPrefix(p + i, len - i < room ? len - i : room, d);
    d += ascii;
    i += ascii;
    if (i >= len || d >= dend || p[i] < 0x80) continue;
    char32_t cp;
    size_t invalid;
    const size_t n = UTF8SequenceAt(p + i, len - i, cp, invalid);
    if (n == 0) {
      // A maximal invalid subpart becomes one replacement character.
      *d++ = Char(kReplacementChar);
      i += invalid;
    } else if (cp < 0x10000) {
      *d++ = Char(cp);
      i += n;
    } else {
      cp -= 0x10000;
      *d++ = Char(0xD800 + (cp >> 10));
      *d++ = Char(0xDC00 + (cp & 0x3FF));
      i += n;
    }
  }
  return d;
}

// Texts of this many bytes and more are decoded through a small buffer (see below).
constexpr size_t kLargeUTF8Text = size_t(4) << 20;

}  // namespace

void AppendUTF8ToUTF16(String& out, const uint8_t* p, size_t len) {
  // Every byte gives at most one UTF-16 unit (four bytes give two), so room for len units
  // holds the whole text.
  const size_t old = out.size();
  size_t i = 0;
  if (len < kLargeUTF8Text) {
    // Sized once and written through a pointer.
    out.resize(old + len);
    Char* const d = DecodeUTF8Run(p, len, i, out.data() + old, out.data() + old + len);
    out.resize(size_t(d - out.data()));
    return;
  }
  // A large text is decoded into a small buffer that stays in the cache and appended from
  // there: the output is written once, not cleared first and then overwritten, and its
  // memory is asked for huge pages before it is touched.
  constexpr size_t kChunk = 4096;
  Char buf[kChunk + 2];  // room for a surrogate pair after the last full step
  out.reserve(old + len);
  AdviseHugePages(out.data() + old, len * sizeof(Char));
  while (i < len) out.append(buf, size_t(DecodeUTF8Run(p, len, i, buf, buf + kChunk) - buf));
}

void AdviseHugePages(void* P, size_t Bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  // Only the whole huge pages inside the block are advised; small blocks are left alone.
  constexpr uintptr_t kHuge = uintptr_t(2) << 20;
  if (Bytes < 4 * kHuge) return;
  uintptr_t from = (reinterpret_cast<uintptr_t>(P) + kHuge - 1) & ~(kHuge - 1);
  uintptr_t to = (reinterpret_cast<uintptr_t>(P) + Bytes) & ~(kHuge - 1);
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);  // advice only
#else
  (void)P;
  (void)Bytes;
#endif
}


void AppendCodePoint(String& s, char32_t cp) {
  if (cp < 0x10000) {
    if (cp >= 0xD800 && cp <= 0xDFFF) cp = kReplacementChar;
    s.push_back(Char(cp));
  } else if (cp <= 0x10FFFF) {
    cp -= 0x10000;
    s.push_back(Char(0xD800 + (cp >> 10)));
    s.push_back(Char(0xDC00 + (cp & 0x3FF)));
  } else {
    s.push_back(Char(kReplacementChar));
  }
}

void AppendCodePointUTF8(RawByteString& s, char32_t cp) {
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = kReplacementChar;
  if (cp < 0x80) {
    s.push_back(char(cp));
  } else if (cp < 0x800) {
    s.push_back(char(0xC0 | (cp >> 6)));
    s.push_back(char(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    s.push_back(char(0xE0 | (cp >> 12)));
    s.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    s.push_back(char(0x80 | (cp & 0x3F)));
  } else {
    s.push_back(char(0xF0 | (cp >> 18)));
    s.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
    s.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    s.push_back(char(0x80 | (cp & 0x3F)));
  }
}

char32_t NextCodePoint(StringView s, size_t& i) {
  Char c = s[i++];
  if (c >= 0xD800 && c <= 0xDBFF) {
    if (i < s.size() && s[i] >= 0xDC00 && s[i] <= 0xDFFF) {
      char32_t cp = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(s[i]) - 0xDC00);
      ++i;
      return cp;
    }
    return kReplacementChar;
  }
  if (c >= 0xDC00 && c <= 0xDFFF) return kReplacementChar;
  return c;
}

RawByteString UTF16ToUTF8(StringView s) {
  // At most three bytes per UTF-16 unit (a surrogate pair gives four for two units).
  RawByteString out(s.size() * 3, '\0');
  char* d = out.data();
  size_t i = 0;
  const size_t n = s.size();
  while (i < n) {
    while (i + 4 <= n) {
      uint64_t w;
      std::memcpy(&w, s.data() + i, 8);
      if (w & 0xFF80FF80FF80FF80ULL) break;
      d[0] = char(s[i]); d[1] = char(s[i + 1]); d[2] = char(s[i + 2]); d[3] = char(s[i + 3]);
      d += 4;
      i += 4;
    }
    if (i >= n) break;
    if (s[i] < 0x80) {
      *d++ = char(s[i++]);
      continue;
    }
    char32_t cp = NextCodePoint(s, i);
    if (cp < 0x800) {
      *d++ = char(0xC0 | (cp >> 6));
      *d++ = char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      *d++ = char(0xE0 | (cp >> 12));
      *d++ = char(0x80 | ((cp >> 6) & 0x3F));
      *d++ = char(0x80 | (cp & 0x3F));
    } else {
      *d++ = char(0xF0 | (cp >> 18));
      *d++ = char(0x80 | ((cp >> 12) & 0x3F));
      *d++ = char(0x80 | ((cp >> 6) & 0x3F));
      *d++ = char(0x80 | (cp & 0x3F));
    }
  }
  out.resize(size_t(d - out.data()));
  return out;
}

String Latin1ToString(std::string_view s) {
  String out(s.size(), u'\0');
  for (size_t i = 0; i < s.size(); ++i) out[i] = Char(uint8_t(s[i]));
  return out;
}

RawByteString StringToLatin1(StringView s) {
  RawByteString out(s.size(), '\0');
  for (size_t i = 0; i < s.size(); ++i) out[i] = char(uint8_t(s[i]));
  return out;
}

String ToString(std::string_view ascii) { return Latin1ToString(ascii); }

String AsciiUpperCase(StringView s) {
  String r(s);
  for (auto& c : r) c = AsciiUpper(c);
  return r;
}

String AsciiLowerCase(StringView s) {
  String r(s);
  for (auto& c : r) c = AsciiLower(c);
  return r;
}

namespace {
// Maps every code point; a lone surrogate is no letter and is kept as it is, so case mapping
// never alters anything but letters (and keeps the length: simple mappings stay in their plane).
template <typename F>
String MapCase(StringView s, F f) {
  String out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    size_t start = i;
    char32_t cp = NextCodePoint(s, i);
    if (cp == kReplacementChar && s[start] != Char(kReplacementChar))
      out.push_back(s[start]);  // lone surrogate
    else
      AppendCodePoint(out, f(cp));
  }
  return out;
}
}  // namespace

String UpperCase(StringView s) { return MapCase(s, UnicodeToUpper); }
String LowerCase(StringView s) { return MapCase(s, UnicodeToLower); }

int CompareStr(StringView a, StringView b) {
  int r = a.compare(b);
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int CompareText(StringView a, StringView b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    Char x = AsciiLower(a[i]), y = AsciiLower(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool SameText(StringView a, StringView b) { return a.size() == b.size() && CompareText(a, b) == 0; }

bool StartsText(StringView prefix, StringView s) {
  return s.size() >= prefix.size() && SameText(s.substr(0, prefix.size()), prefix);
}

bool EndsText(StringView suffix, StringView s) {
  return s.size() >= suffix.size() && SameText(s.substr(s.size() - suffix.size()), suffix);
}

bool StartsStr(StringView prefix, StringView s) { return s.substr(0, prefix.size()) == prefix; }

bool EndsStr(StringView suffix, StringView s) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

String Trim(StringView s) {
  size_t b = 0, e = s.size();
  while (b < e && s[b] <= u' ') ++b;
  while (e > b && s[e - 1] <= u' ') --e;
  return String(s.substr(b, e - b));
}

String TrimLeft(StringView s) {
  size_t b = 0;
  while (b < s.size() && s[b] <= u' ') ++b;
  return String(s.substr(b));
}

String TrimRight(StringView s) {
  size_t e = s.size();
  while (e > 0 && s[e - 1] <= u' ') --e;
  return String(s.substr(0, e));
}

size_t Pos(StringView sub, StringView s, size_t offset) {
  if (offset < 1 || sub.empty()) return 0;
  size_t r = s.find(sub, offset - 1);
  return r == StringView::npos ? 0 : r + 1;
}

String StringReplaceAll(StringView s, StringView from, StringView to, bool ignoreCase) {
  if (from.empty()) return String(s);
  String out;
  size_t i = 0;
  while (i < s.size()) {
    bool hit = i + from.size() <= s.size() &&
               (ignoreCase ? SameText(s.substr(i, from.size()), from) : s.substr(i, from.size()) == from);
    if (hit) {
      out.append(to);
      i += from.size();
    } else {
      out.push_back(s[i++]);
    }
  }
  return out;
}

}  // namespace rtl
