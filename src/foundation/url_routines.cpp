/*
 * Resolves document references against a base address and converts between text and form-style
 * percent escapes. CombineURL works on the strings alone and picks the part of Base to keep by how
 * URL begins. URLEncode turns UTF-16 into UTF-8 and escapes it in one pass, while URLDecode first
 * collects raw bytes and reads them as UTF-8 only at the end, because one character may be spread
 * over several escapes.
 */
#include "foundation/url_routines.h"

#include "foundation/string_routines.h"

namespace qv {

namespace {

// "%" and the two lower-case hexadecimal digits of n.
inline void AppendEscape(String& out, uint32_t n) {
  static constexpr char16_t Hex[] = u"0123456789abcdef";
  out.push_back(u'%');
  out.push_back(Hex[(n >> 4) & 0xF]);
  out.push_back(Hex[n & 0xF]);
}

inline int HexValue(Char c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

}  // namespace

String CombineURL(StringView Base, StringView URL) {
  if (StrStartsWith(URL, u"//")) {
    StringView rest = URL.substr(2);
    if (StrStartsWith(rest, u"http")) return String(rest);
    return u"http://" + String(rest);
  }
  if (StrStartsWith(URL, u"/")) {
    size_t from = 0;
    if (StrStartsWith(Base, u"http://"))
      from = 7;
    else if (StrStartsWith(Base, u"https://"))
      from = 8;
    size_t slash = Base.find(u'/', from);
    if (slash == StringView::npos) return String(Base) + String(URL);
    return String(Base.substr(0, slash)) + String(URL);
  }
  size_t last = Base.rfind(u'/');
  if (last == StringView::npos) return String(Base) + String(URL);
  return String(Base.substr(0, last + 1)) + String(URL);
}

String URLDecode(StringView S) {
  RawByteString bytes;
  bytes.reserve(S.size());
  const size_t n = S.size();
  size_t i = 0;
  // A zero character ends the input just as the end of S does.
  while (i < n && S[i] != 0) {
    Char c = S[i];
    if (c == u'+') {
      bytes.push_back(' ');
      ++i;
    } else if (c == u'%') {
      if (i + 1 >= n || S[i + 1] == 0) break;  // '%' at the very end
      if (S[i + 1] == u'%') {
        bytes.push_back('%');
        i += 2;
        continue;
      }
      int h1 = HexValue(S[i + 1]);
      if (h1 >= 0 && (i + 2 >= n || S[i + 2] == 0)) break;  // '%' and one digit at the end
      // S[i + 2] is read only when h1 is a digit, since only then has the line above made sure
      // that it exists.
      int h2 = h1 >= 0 ? HexValue(S[i + 2]) : -1;
      if (h2 >= 0) {
        bytes.push_back(char((h1 << 4) | h2));
        i += 3;
      } else {
        // Not an escape: the '%' stays, the characters after it are read as they come.
        bytes.push_back('%');
        ++i;
      }
    } else {
      bytes.push_back(char(c & 0xFF));
      ++i;
    }
  }
  return rtl::UTF8ToUTF16(bytes);
}

String URLEncode(StringView S) {
  String out;
  out.reserve(S.size());
  const size_t n = S.size();
  for (size_t i = 0; i < n; ++i) {
    Char c = S[i];
    if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-' ||
        c == u'_' || c == u'.' || c == u'!' || c == u'*' || c == u'~' || c == u'\\' || c == u'(' || c == u')') {
      out.push_back(c);
    } else if (c == u' ') {
      out.push_back(u'+');
    } else if (c < 0x80) {
      AppendEscape(out, c);
    } else if (c < 0x800) {
      // Two bytes: U+00E9 gives 0xC0 | 3 and 0x80 | 0x29, written as %c3%a9.
      AppendEscape(out, 0xC0 | (c >> 6));
      AppendEscape(out, 0x80 | (c & 0x3F));
    } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && S[i + 1] >= 0xDC00 && S[i + 1] <= 0xDFFF) {
      // A surrogate pair joins into one code point: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
      // 0x1F600, written as %f0%9f%98%80.
      uint32_t cp = 0x10000 + ((uint32_t(c) - 0xD800) << 10) + (uint32_t(S[i + 1]) - 0xDC00);
      ++i;
      AppendEscape(out, 0xF0 | (cp >> 18));
      AppendEscape(out, 0x80 | ((cp >> 12) & 0x3F));
      AppendEscape(out, 0x80 | ((cp >> 6) & 0x3F));
      AppendEscape(out, 0x80 | (cp & 0x3F));
    } else {
      AppendEscape(out, 0xE0 | (c >> 12));
      AppendEscape(out, 0x80 | ((c >> 6) & 0x3F));
      AppendEscape(out, 0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace qv
