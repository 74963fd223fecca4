#include "formats/text/markdown_link_targets.h"

namespace qv {

namespace {

Char Lower(Char c) { return c >= u'A' && c <= u'Z' ? Char(c + 32) : c; }

// The value as a browser reads it, for the scheme test: character references of ASCII decoded,
// controls and blanks left out.
String PlainURL(StringView V) {
  String r;
  for (size_t i = 0; i < V.size(); ++i) {
    Char c = V[i];
    if (c == u'&' && i + 1 < V.size() && V[i + 1] == u'#') {
      size_t j = i + 2;
      uint32_t code = 0;
      const bool hex = j < V.size() && (V[j] == u'x' || V[j] == u'X');
      if (hex) ++j;
      const size_t digits = j;
      while (j < V.size() && code < 0x110000) {
        const Char d = V[j];
        if (d >= u'0' && d <= u'9') code = code * (hex ? 16 : 10) + (d - u'0');
        else if (hex && Lower(d) >= u'a' && Lower(d) <= u'f') code = code * 16 + (Lower(d) - u'a' + 10);
        else break;
        ++j;
      }
      if (j > digits) {
        if (j < V.size() && V[j] == u';') ++j;
        i = j - 1;
        c = code < 0x10000 ? Char(code) : u'?';
      }
    } else if (c == u'&') {
      // Named references (&colon; and its kin) never make a scheme of ours: keep them visible.
      static const char16_t* const names[] = {u"&colon;", u"&tab;", u"&newline;"};
      for (const char16_t* nm : names) {
        const StringView sv(nm);
        if (V.size() - i >= sv.size() && rtl::AsciiLowerCase(V.substr(i, sv.size())) == sv) {
          c = sv == u"&colon;" ? u':' : u' ';
          i += sv.size() - 1;
          break;
        }
      }
    }
    if (c > u' ') r += Lower(c);
  }
  return r;
}

}  // namespace

bool MDSafeLinkTarget(StringView Target) {
  const String t = PlainURL(Target);
  const size_t colon = t.find(u':');
  if (colon == String::npos) return true;
  // A ':' after a path, query or fragment character belongs to a relative reference.
  const size_t delim = t.find_first_of(u"/?#");
  if (delim != String::npos && delim < colon) return true;
  const String scheme = t.substr(0, colon);
  return scheme == u"http" || scheme == u"https" || scheme == u"mailto";
}

}  // namespace qv
