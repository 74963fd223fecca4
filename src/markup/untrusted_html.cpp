#include "markup/untrusted_html.h"

#include <vector>

#include "markup/html_tokenizer.h"

namespace qv {

namespace {

Char Lower(Char c) { return c >= u'A' && c <= u'Z' ? Char(c + 32) : c; }
bool IsSpace(Char c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; }
bool IsLetter(Char c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

String LowerOf(StringView S) {
  String r(S);
  for (Char& c : r) c = Lower(c);
  return r;
}

bool IsOneOf(const String& Name, std::initializer_list<const char16_t*> Names) {
  for (const char16_t* n : Names)
    if (Name == n) return true;
  return false;
}

// The scheme of a URL as a browser reads it (leading blanks and tabs or line breaks inside
// ignored), lower-cased; empty for a relative URL; "?" when a character reference stands in the
// scheme, which then cannot be judged.
String URLScheme(StringView V) {
  size_t i = 0;
  while (i < V.size() && V[i] <= u' ') ++i;
  String s;
  bool reference = false;
  for (; i < V.size(); ++i) {
    const Char c = V[i];
    if (c == u'\t' || c == u'\n' || c == u'\r') continue;
    if (c == u':') return s.empty() || reference ? String(u"?") : s;
    if (c == u'&') {
      reference = true;
      continue;
    }
    if (IsLetter(c) || (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.' || (reference && c == u'#') ||
        (reference && c == u';')) {
      s += Lower(c);
      continue;
    }
    break;
  }
  return String();
}

bool IsPictureAttribute(const String& Name) {
  return IsOneOf(Name, {u"src", u"background", u"poster", u"lowsrc", u"dynsrc"});
}

bool IsLinkAttribute(const String& Name) {
  return IsOneOf(Name, {u"href", u"action", u"formaction", u"cite", u"longdesc", u"data", u"codebase", u"usemap",
                        u"xlink:href", u"manifest", u"profile", u"icon"});
}

struct TAttribute {
  size_t Start = 0, End = 0;  // the attribute as written
  String Name;                // lower-cased
  StringView Value;
  bool HasValue = false;
};

// The characters that may follow '<' (or "</") to open a tag, and those that go on with its name,
// as the HTML tokenizer reads them.
bool TagNameStart(Char c) {
  return c > 0x7F || c == u'-' || c == u'.' || c == u':' || c == u'_' || IsLetter(c);
}
bool TagNameGoesOn(Char c, Char Next) {
  return c > 0x40 || (c <= 0xFF && HtmlTagCharClass[c] == 1) || (c == u'/' && Next != u'>');
}

// A name of the plain form that every reader of tags reads alike.
bool PlainName(StringView Name) {
  if (Name.empty()) return false;
  for (Char c : Name)
    if (!(IsLetter(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_' || c == u':' || c == u'.')) return false;
  return true;
}

enum TVerdict : uint8_t { vKeep, vEmpty, vDrop };

// A style value that runs script in the browsers that know such values: an expression() or a
// javascript: address, also with blanks, comments or escapes inside the word.
bool StyleRunsScript(StringView V) {
  String plain;
  for (size_t i = 0; i < V.size(); ++i) {
    if (V[i] == u'/' && i + 1 < V.size() && V[i + 1] == u'*') {
      const size_t e = V.find(u"*/", i + 2);
      if (e == StringView::npos) break;
      i = e + 1;
    } else if (V[i] > u' ' && V[i] != u'\\') {
      plain += Lower(V[i]);
    }
  }
  return plain.find(u"expression") != String::npos || plain.find(u"javascript:") != String::npos;
}

TVerdict Judge(const TAttribute& A, TUntrustedMarkup Kind) {
  const bool picture = IsPictureAttribute(A.Name), link = IsLinkAttribute(A.Name);
  if (Kind != umLocalPage) {
    if (A.Name.size() > 2 && A.Name[0] == u'o' && A.Name[1] == u'n') return vDrop;
    if (A.Name == u"srcset") return vDrop;
    if (A.Name == u"style" && StyleRunsScript(A.Value)) return vDrop;
  }
  if (!picture && !link) return vKeep;
  const String scheme = URLScheme(A.Value);
  if (Kind == umLocalPage) return scheme == u"file" || scheme == u"?" ? vEmpty : vKeep;
  if (scheme.empty()) return vKeep;
  if (picture) {
    if (scheme == u"cid") return vKeep;
    if (Kind == umForeignWeb && (scheme == u"http" || scheme == u"https")) return vKeep;
    if (scheme == u"data") {
      size_t at = 0;
      while (at < A.Value.size() && A.Value[at] != u':') ++at;
      return LowerOf(A.Value.substr(at + 1, 6)) == u"image/" ? vKeep : vDrop;
    }
    return vDrop;
  }
  return scheme == u"http" || scheme == u"https" || scheme == u"mailto" ? vKeep : vDrop;
}

// The end of the raw text of element Name from At: the position of its end tag, or the end.
size_t RawTextEnd(const String& S, size_t At, const String& Name) {
  for (size_t i = S.find(u"</", At); i != String::npos; i = S.find(u"</", i + 2)) {
    if (i + 2 + Name.size() > S.size()) break;
    bool same = true;
    for (size_t k = 0; k < Name.size() && same; ++k) same = Lower(S[i + 2 + k]) == Name[k];
    const size_t after = i + 2 + Name.size();
    if (same && (after == S.size() || IsSpace(S[after]) || S[after] == u'>' || S[after] == u'/')) return i;
  }
  return S.size();
}

}  // namespace

String ConfineUntrustedHTML(const String& HTML, TUntrustedMarkup Kind) {
  const String& s = HTML;
  const size_t n = s.size();
  String out;
  out.reserve(n);
  std::vector<TAttribute> attrs;
  size_t i = 0;
  while (i < n) {
    const size_t lt = s.find(u'<', i);
    if (lt == String::npos) {
      out.append(s, i, n - i);
      break;
    }
    out.append(s, i, lt - i);
    i = lt;
    if (s.compare(i, 4, u"<!--") == 0) {
      const size_t end = s.find(u"-->", i + 2);
      const size_t stop = end == String::npos ? n : end + 3;
      out.append(s, i, stop - i);
      i = stop;
      continue;
    }
    const bool endTag = i + 1 < n && s[i + 1] == u'/';
    const size_t nameAt = i + (endTag ? 2 : 1);
    if (nameAt >= n || !TagNameStart(s[nameAt])) {
      out += s[i++];
      continue;
    }
    size_t j = nameAt + 1;
    while (j < n && TagNameGoesOn(s[j], j + 1 < n ? s[j + 1] : Char(0))) ++j;
    const String name = LowerOf(StringView(s).substr(nameAt, j - nameAt));
    // A tag of the plain form (names of letters, digits and "-_:.", values quoted or of plain
    // characters, blanks only between attributes) reads alike to every reader; any other tag
    // that foreign markup keeps is written again in that form.
    bool plain = PlainName(name);
    // The attributes, up to the closing '>'.
    attrs.clear();
    bool selfClosing = false;
    while (j < n && s[j] != u'>') {
      if (IsSpace(s[j]) || s[j] == u'/') {
        selfClosing = s[j] == u'/';
        if (s[j] == u'\f' || (s[j] == u'/' && (j + 1 >= n || s[j + 1] != u'>'))) plain = false;
        ++j;
        continue;
      }
      selfClosing = false;
      TAttribute a;
      a.Start = j;
      while (j < n && !IsSpace(s[j]) && s[j] != u'=' && s[j] != u'>' && (s[j] != u'/' || j == a.Start)) ++j;
      a.Name = LowerOf(StringView(s).substr(a.Start, j - a.Start));
      if (!PlainName(a.Name)) plain = false;
      size_t k = j;
      while (k < n && IsSpace(s[k])) ++k;
      if (k < n && s[k] == u'=') {
        if (k != j || k + 1 >= n || IsSpace(s[k + 1])) plain = false;
        a.HasValue = true;
        ++k;
        while (k < n && IsSpace(s[k])) ++k;
        if (k < n && (s[k] == u'"' || s[k] == u'\'')) {
          const size_t close = s.find(s[k], k + 1);
          if (close == String::npos) plain = false;
          const size_t vEnd = close == String::npos ? n : close;
          a.Value = StringView(s).substr(k + 1, vEnd - k - 1);
          j = close == String::npos ? n : close + 1;
        } else {
          const size_t vStart = k;
          while (k < n && !IsSpace(s[k]) && s[k] != u'>') ++k;
          a.Value = StringView(s).substr(vStart, k - vStart);
          for (Char c : a.Value)
            if (c == u'"' || c == u'\'' || c == u'<' || c == u'=' || c == u'`' || c < u' ') plain = false;
          j = k;
        }
      }
      a.End = j;
      attrs.push_back(std::move(a));
    }
    if (endTag && !attrs.empty()) plain = false;
    const size_t tagEnd = j < n ? j + 1 : n;
    const bool dropElement =
        Kind != umLocalPage &&
        IsOneOf(name, {u"frame", u"iframe", u"object", u"embed", u"applet", u"form", u"script", u"frameset"});
    bool dropTag = dropElement;
    if (!endTag && name == u"base") dropTag = true;
    if (!endTag && name == u"meta")
      for (const TAttribute& a : attrs) {
        String v = LowerOf(a.Value);
        while (!v.empty() && IsSpace(v.back())) v.pop_back();
        while (!v.empty() && IsSpace(v.front())) v.erase(0, 1);
        if (a.Name == u"http-equiv" && v == u"refresh") dropTag = true;
      }
    if (dropTag) {
      // A "<" or "</" just before the dropped markup would make a tag of the text behind it.
      if (!out.empty() && out.back() == u'<') {
        out.pop_back();
        out += u"&lt;";
      } else if (out.size() >= 2 && out.back() == u'/' && out[out.size() - 2] == u'<') {
        out.resize(out.size() - 2);
        out += u"&lt;/";
      }
      i = tagEnd;
      // A script goes with its content.
      if (!endTag && name == u"script") {
        i = RawTextEnd(s, i, name);
        const size_t close = s.find(u'>', i);
        i = close == String::npos ? n : close + 1;
      }
      continue;
    }
    std::vector<TVerdict> verdicts;
    bool changed = false;
    for (const TAttribute& a : attrs) {
      verdicts.push_back(Judge(a, Kind));
      changed = changed || verdicts.back() != vKeep;
    }
    if (!plain && Kind != umLocalPage) {
      out += u'<';
      if (endTag) out += u'/';
      out += name;
      for (size_t k = 0; k < attrs.size() && !endTag; ++k) {
        if (verdicts[k] == vDrop || !PlainName(attrs[k].Name)) continue;
        out += u' ';
        out += attrs[k].Name;
        if (!attrs[k].HasValue && verdicts[k] == vKeep) continue;
        out += u"=\"";
        if (verdicts[k] == vKeep) {
          for (Char c : attrs[k].Value) {
            if (c == u'"') out += u"&quot;";
            else out += c;
          }
        }
        out += u'"';
      }
      if (selfClosing && !endTag) out += u'/';
      out += u'>';
    } else if (endTag) {
      out.append(s, i, tagEnd - i);
    } else if (!changed) {
      out.append(s, i, tagEnd - i);
    } else {
      out.append(s, i, nameAt + name.size() - i);
      for (size_t k = 0; k < attrs.size(); ++k) {
        if (verdicts[k] == vDrop) continue;
        out += u' ';
        if (verdicts[k] == vEmpty)
          out.append(s, attrs[k].Start, attrs[k].Name.size()).append(u"=\"\"");
        else
          out.append(s, attrs[k].Start, attrs[k].End - attrs[k].Start);
      }
      if (selfClosing) out += u'/';
      out += u'>';
    }
    i = tagEnd;
    // Raw text is copied as it stands, so markup-like text inside it is no tag. Only script and
    // style are raw text to the HTML tokenizer that reads the result; inside any other element
    // (textarea, title, plaintext and their kin in a browser) it reads tags, so they are judged.
    if (!endTag && IsOneOf(name, {u"script", u"style"})) {
      const size_t end = RawTextEnd(s, i, name);
      out.append(s, i, end - i);
      i = end;
    }
  }
  return out;
}

}  // namespace qv
