#include "formats/text/markdown_markup_filter.h"

#include <utility>
#include <vector>

namespace qv {

namespace {

Char Lower(Char c) { return c >= u'A' && c <= u'Z' ? Char(c + 32) : c; }

bool IsSpace(Char c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; }

bool IsAsciiLetter(Char c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

bool DroppedElement(const String& Name) {
  static const char16_t* const names[] = {u"script", u"frame", u"frameset", u"iframe", u"object", u"embed",
                                          u"form",   u"base",  u"applet",   u"noembed", u"meta"};
  for (const char16_t* n : names)
    if (Name == n) return true;
  return false;
}

bool URLAttribute(const String& Name) {
  return Name == u"href" || Name == u"src" || Name == u"action" || Name == u"formaction" || Name == u"xlink:href" ||
         Name == u"srcset" || Name == u"data" || Name == u"poster" || Name == u"background" || Name == u"lowsrc" ||
         Name == u"cite" || Name == u"longdesc" || Name == u"dynsrc";
}

struct TTag {
  String Name;
  bool End = false;
  bool SelfClosing = false;
  std::vector<std::pair<String, String>> Attrs;
};

// Reads a tag at S[i] == '<' as the HTML tokenizer does; answers the position behind it, or npos
// when the text there is no complete tag.
size_t ReadTag(const String& S, size_t i, TTag& Tag) {
  const size_t n = S.size();
  size_t p = i + 1;
  if (p < n && S[p] == u'/') {
    Tag.End = true;
    ++p;
  }
  if (p >= n || !IsAsciiLetter(S[p])) return String::npos;
  while (p < n && !IsSpace(S[p]) && S[p] != u'/' && S[p] != u'>') Tag.Name += Lower(S[p++]);
  for (;;) {
    while (p < n && (IsSpace(S[p]) || S[p] == u'/')) {
      if (S[p] == u'/' && p + 1 < n && S[p + 1] == u'>') Tag.SelfClosing = true;
      ++p;
    }
    if (p >= n) return String::npos;
    if (S[p] == u'>') return p + 1;
    String name, value;
    // The first character of a name may be '='.
    name += Lower(S[p++]);
    while (p < n && !IsSpace(S[p]) && S[p] != u'/' && S[p] != u'>' && S[p] != u'=') name += Lower(S[p++]);
    while (p < n && IsSpace(S[p])) ++p;
    if (p < n && S[p] == u'=') {
      ++p;
      while (p < n && IsSpace(S[p])) ++p;
      if (p < n && (S[p] == u'"' || S[p] == u'\'')) {
        const Char q = S[p++];
        const size_t e = S.find(q, p);
        if (e == String::npos) return String::npos;
        value = S.substr(p, e - p);
        p = e + 1;
      } else {
        while (p < n && !IsSpace(S[p]) && S[p] != u'>') value += S[p++];
      }
    }
    Tag.Attrs.emplace_back(std::move(name), std::move(value));
  }
}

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

String MDFilterMarkup(const String& HTML) {
  String out;
  out.reserve(HTML.size());
  const size_t n = HTML.size();
  size_t i = 0;
  while (i < n) {
    const size_t lt = HTML.find(u'<', i);
    if (lt == String::npos) {
      out.append(HTML, i, n - i);
      break;
    }
    out.append(HTML, i, lt - i);
    i = lt;
    if (i + 1 < n && (HTML[i + 1] == u'!' || HTML[i + 1] == u'?')) {
      // Comments and declarations are inert up to their end.
      const bool comment = HTML.compare(i, 4, u"<!--") == 0;
      const size_t e = comment ? HTML.find(u"-->", i + 4) : HTML.find(u'>', i);
      if (e == String::npos) {
        out += u"&lt;";
        ++i;
        continue;
      }
      const size_t stop = comment ? e + 3 : e + 1;
      out.append(HTML, i, stop - i);
      i = stop;
      continue;
    }
    TTag tag;
    const size_t behind = ReadTag(HTML, i, tag);
    if (behind == String::npos) {
      // Not a tag a browser would read: text.
      if (i + 1 < n && (IsAsciiLetter(HTML[i + 1]) || HTML[i + 1] == u'/')) {
        out += u"&lt;";
        ++i;
      } else {
        out += u'<';
        ++i;
      }
      continue;
    }
    i = behind;
    if (DroppedElement(tag.Name)) {
      if (tag.Name == u"script" && !tag.End) {
        // A script's text goes with it.
        size_t e = i;
        for (;;) {
          e = HTML.find(u"</", e);
          if (e == String::npos || rtl::AsciiLowerCase(StringView(HTML).substr(e + 2, 6)) == u"script") break;
          e += 2;
        }
        if (e == String::npos) {
          i = n;
        } else {
          const size_t gt = HTML.find(u'>', e);
          i = gt == String::npos ? n : gt + 1;
        }
      }
      continue;
    }
    out += u'<';
    if (tag.End) out += u'/';
    out += tag.Name;
    if (!tag.End)
      for (const auto& [name, value] : tag.Attrs) {
        if (name.size() >= 2 && name[0] == u'o' && name[1] == u'n') continue;
        if (name == u"style" && PlainURL(value).find(u"expression") != String::npos) continue;
        if (URLAttribute(name) && !MDSafeLinkTarget(value)) continue;
        if (name == u"http-equiv") continue;
        bool valid = !name.empty();
        for (Char c : name)
          if (c == u'"' || c == u'\'' || c == u'<' || c == u'=' || c == u'`') valid = false;
        if (!valid) continue;
        out += u' ';
        out += name;
        out += u"=\"";
        // The value keeps its references as written; only a quote of its own is encoded.
        for (Char c : value)
          if (c == u'"') out += u"&quot;";
          else out += c;
        out += u'"';
      }
    if (tag.SelfClosing) out += u'/';
    out += u'>';
  }
  return out;
}

}  // namespace qv
