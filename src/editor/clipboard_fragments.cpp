// Clipboard content made into HTML fragments, and the cleaning pass of every fragment that comes
// from outside. Each routine is one pass over its text or tree, so that a clipboard of a hundred
// megabytes costs its length a few times and no more.
#include "editor/clipboard_fragments.h"

#include <algorithm>
#include <array>
#include <unordered_set>
#include <vector>

#include "layout/document.h"
#include "layout/element.h"
#include "markup/attributes.h"
#include "markup/html_node.h"
#include "markup/node_list.h"
#include "rtl/base64.h"
#include "rtl/exceptions.h"

namespace qv {

namespace {

constexpr size_t npos = String::npos;

bool IsBlank(Char c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f'; }

// ---- CSS ----

bool IsHexDigit(Char c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

bool IsIdentChar(Char c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' ||
         c == u'_' || c >= 0x80;
}

// The character of the escape at S[I] (a backslash), with I moved past it.
Char DecodeEscape(StringView S, size_t& I) {
  ++I;  // the backslash
  if (I >= S.size()) return 0xFFFD;
  if (!IsHexDigit(S[I])) return S[I++];
  uint32_t v = 0;
  size_t k = 0;
  while (I < S.size() && k < 6 && IsHexDigit(S[I])) {
    const Char c = S[I++];
    v = v * 16 + uint32_t(c <= u'9' ? c - u'0' : (c | 0x20) - u'a' + 10);
    ++k;
  }
  if (I < S.size() && IsBlank(S[I])) ++I;
  return v == 0 || v > 0xFFFF ? Char(0xFFFD) : Char(v);
}

// An identifier at S[I] (escapes decoded into Name, lower-cased in ASCII); I moved past it.
void ReadIdent(StringView S, size_t& I, String& Name) {
  Name.clear();
  while (I < S.size()) {
    if (S[I] == u'\\' && I + 1 < S.size() && S[I + 1] != u'\n') {
      Name += rtl::AsciiLower(DecodeEscape(S, I));
    } else if (IsIdentChar(S[I])) {
      Name += rtl::AsciiLower(S[I++]);
    } else {
      break;
    }
  }
}

// Past the quoted string that starts at S[I].
size_t SkipString(StringView S, size_t I) {
  const Char q = S[I++];
  while (I < S.size() && S[I] != q && S[I] != u'\n') I += S[I] == u'\\' ? 2 : 1;
  return std::min(S.size(), I + 1);
}

// The argument of the url( whose "(" is at S[Open]: its decoded value, and End just past its ")".
String UrlArgument(StringView S, size_t Open, size_t& End) {
  size_t i = Open + 1;
  while (i < S.size() && IsBlank(S[i])) ++i;
  String v;
  if (i < S.size() && (S[i] == u'"' || S[i] == u'\'')) {
    const Char q = S[i++];
    while (i < S.size() && S[i] != q && S[i] != u'\n') {
      if (S[i] == u'\\') v += DecodeEscape(S, i);
      else v += S[i++];
    }
    if (i < S.size() && S[i] == q) ++i;
  }
  // The rest up to the closing parenthesis (unquoted text, or what a browser would skip as a bad
  // URL after a string).
  while (i < S.size() && S[i] != u')') {
    if (S[i] == u'\\') {
      v += DecodeEscape(S, i);
    } else if (S[i] == u'"' || S[i] == u'\'') {
      i = SkipString(S, i);
    } else {
      v += S[i++];
    }
  }
  End = std::min(S.size(), i + 1);
  return v;
}

bool IsDataPicture(StringView Url) {
  String head;
  for (Char c : Url) {
    if (c <= 0x20) continue;
    head += rtl::AsciiLower(c);
    if (head.size() >= 11) break;
  }
  return head.rfind(u"data:image/", 0) == 0;
}

// ---- Trees ----

constexpr std::array<const char16_t*, 11> kDroppedTags = {u"script", u"iframe", u"frame", u"frameset", u"object",
                                                          u"embed",  u"applet", u"base",  u"meta",     u"link",
                                                          u"control"};
// Attributes holding the address of a link or a source.
constexpr std::array<const char16_t*, 14> kUrlAttributes = {
    u"href",   u"src",   u"xlink:href", u"action", u"formaction", u"background", u"poster",
    u"lowsrc", u"dynsrc", u"longdesc",  u"cite",   u"data",       u"codebase",   u"srcset"};

// A tag or attribute name up to the first character that cannot be part of one.
StringView ReadableName(const String& Name) {
  size_t end = 0;
  while (end < Name.size() && Name[end] < 0x80 && (IsIdentChar(Name[end]) || Name[end] == u':')) ++end;
  return StringView(Name).substr(0, end);
}

// An attribute name as a later reader takes it: control characters and other characters that
// cannot begin a name, which the parser leaves at its front ("<a\x1Ehref=...>"), are passed
// over, then the name up to the first character that cannot be part of one.
StringView AttributeNameAsRead(const String& Name) {
  size_t from = 0;
  while (from < Name.size() && Name[from] < 0x80 && !IsIdentChar(Name[from]) && Name[from] != u':') ++from;
  StringView rest = StringView(Name).substr(from);
  size_t end = 0;
  while (end < rest.size() && rest[end] < 0x80 && (IsIdentChar(rest[end]) || rest[end] == u':')) ++end;
  return rest.substr(0, end);
}

bool IsDroppedTag(const String& Tag) {
  if (Tag.empty() || Tag[0] == u'!') return false;
  // The name as another reader would take it: up to the first character that cannot be part
  // of one ("script/" from "<script//>" is a script written out again), without a prefix
  // ("svg:script").
  StringView local = ReadableName(Tag);
  if (const size_t colon = local.rfind(u':'); colon != StringView::npos) local = local.substr(colon + 1);
  for (const char16_t* t : kDroppedTags)
    if (rtl::SameText(local, t)) return true;
  return false;
}

bool IsEmptyTag(const String& Tag) {
  return rtl::SameText(Tag, u"base") || rtl::SameText(Tag, u"meta") || rtl::SameText(Tag, u"link") ||
         rtl::SameText(Tag, u"embed") || rtl::SameText(Tag, u"frame");
}

bool IsTag(const THtNode* N, const char16_t* Tag) { return rtl::SameText(N->Tag(), Tag); }

// The attributes of N cleaned: on... handlers, unsafe URLs and the loads of style text go; with
// ClearFormatting a non-empty style and class too.
void CleanAttributes(THtNode* N, bool ClearFormatting) {
  THtAttributes* a = N->Attributes();
  if (!a) return;
  std::vector<String> drop;
  for (int32_t i = 0; i < a->Count; ++i) {
    const String& name = a->GetName(i);
    const String& value = a->GetValue(i);
    const StringView readable = AttributeNameAsRead(name);
    if ((name.size() >= 2 && rtl::AsciiLower(name[0]) == u'o' && rtl::AsciiLower(name[1]) == u'n') ||
        (readable.size() >= 2 && rtl::AsciiLower(readable[0]) == u'o' && rtl::AsciiLower(readable[1]) == u'n')) {
      drop.push_back(name);
      continue;
    }
    if (ClearFormatting && !value.empty() && (rtl::SameText(readable, u"style") || rtl::SameText(readable, u"class"))) {
      drop.push_back(name);
      continue;
    }
    bool url = false;
    for (const char16_t* u : kUrlAttributes) url = url || rtl::SameText(readable, u);
    if (url && IsUnsafeFragmentURL(value)) drop.push_back(name);
  }
  for (const String& name : drop) a->ClearAttr(name);
  for (int32_t i = 0; i < a->Count; ++i)
    if (rtl::SameText(AttributeNameAsRead(a->GetName(i)), u"style")) {
      const String cleaned = CleanPastedStyleText(a->GetValue(i));
      if (cleaned != a->GetValue(i)) a->SetValue(i, cleaned);
    }
}

// The text of a style element cleaned (its raw text is its content, or its text children's).
void CleanStyleElement(THtNode* N) {
  if (!N->Content().empty()) N->SetContent(CleanPastedStyleText(N->Content()));
  if (N->ChildNodeList())
    for (THtNode* c : *N->ChildNodeList())
      if (c->Tag().empty() && !c->Content().empty()) c->SetContent(CleanPastedStyleText(c->Content()));
}

// The one walk over a fragment tree. Elements to drop and spans to unwrap are only marked during
// the walk; afterwards each parent's child list is rebuilt once, the deepest parents first, so
// that even a hundred thousand siblings cost one pass.
void WalkFragment(THtNode& Root, const String& Base, bool ClearFormatting) {
  std::unordered_set<const THtNode*> dropped, unwrapped;
  std::vector<THtNode*> parents;  // in the order first met
  std::unordered_set<const THtNode*> parentSet;
  auto mark = [&](THtNode* N, std::unordered_set<const THtNode*>& Set) {
    Set.insert(N);
    if (parentSet.insert(N->Parent()).second) parents.push_back(N->Parent());
  };
  std::vector<THtNode*> stack{&Root};
  while (!stack.empty()) {
    THtNode* n = stack.back();
    stack.pop_back();
    if (n != &Root && !n->Tag().empty()) {
      if (IsDroppedTag(n->Tag())) {
        // An element that has no content in HTML goes alone: what the parser put inside it is
        // the fragment's own.
        if (IsEmptyTag(n->Tag())) {
          mark(n, unwrapped);
        } else {
          mark(n, dropped);
          continue;
        }
      } else {
        CleanAttributes(n, ClearFormatting);
      }
      if (rtl::SameText(ReadableName(n->Tag()), u"style")) CleanStyleElement(n);
      if (!Base.empty() && IsTag(n, u"img")) {
        const String src = n->GetAttribute(u"src");
        if (!src.empty() && !rtl::StartsText(u"data:", src) && src.find(u":/") == npos) {
          size_t k = 0;
          while (k < src.size() && (src[k] == u'/' || src[k] == u'\\')) ++k;
          n->SetAttribute(u"src", Base + src.substr(k));
        }
      }
      if (ClearFormatting && IsTag(n, u"span") && n->Parent() && (!n->Attributes() || n->Attributes()->Count == 0))
        mark(n, unwrapped);
    }
    if (THtNodeList* l = n->ChildNodeList())
      for (int32_t i = l->Count(); i-- > 0;) stack.push_back(l->GetNode(i));
  }
  // A child is always met after its parent: the reverse order rebuilds every unwrapped span
  // before the list it is spliced into.
  std::vector<THtNode*> kept;
  for (size_t p = parents.size(); p-- > 0;) {
    THtNode* parent = parents[p];
    THtNodeList* l = parent->ChildNodeList();
    if (!l) continue;
    kept.clear();
    std::vector<THtNode*> freed;
    for (THtNode* c : *l) {
      if (dropped.count(c)) {
        freed.push_back(c);
      } else if (unwrapped.count(c)) {
        if (THtNodeList* cl = c->ChildNodeList()) {
          for (THtNode* g : *cl) kept.push_back(g);
          cl->ExtractAll();
        }
        freed.push_back(c);
      } else {
        kept.push_back(c);
      }
    }
    l->ExtractAll();
    for (THtNode* c : kept) {
      c->FNextSibling = nullptr;
      c->SetParent(parent);
      l->Add(c);
    }
    for (THtNode* f : freed) {
      f->FNextSibling = nullptr;
      delete f;
    }
  }
}

// The tree written back: a fragment the parser put under a body of its own, or one that is a
// single body without attributes, comes back as the body's content.
String WriteFragment(THtmlNode& Root) {
  THtNode* body = nullptr;
  if (THtNodeList* l = Root.ChildNodeList())
    for (THtNode* c : *l) {
      if (c->Tag().empty() && rtl::Trim(c->Content()).empty()) continue;
      if (body || !IsTag(c, u"body") || (c->Attributes() && c->Attributes()->Count > 0)) {
        body = nullptr;
        break;
      }
      body = c;
    }
  if (auto* b = dynamic_cast<THtmlNode*>(body)) return b->InnerHTML();
  return Root.InnerHTML();
}

}  // namespace

// ---- The cleaning pass ----

bool IsUnsafeFragmentURL(StringView Url) {
  String head;
  for (Char c : Url) {
    if (c <= 0x20) continue;
    head += rtl::AsciiLower(c);
    if (head.size() >= 11 || c == u':') break;
  }
  if (head.rfind(u"javascript:", 0) == 0 || head.rfind(u"vbscript:", 0) == 0) return true;
  return head.rfind(u"data:", 0) == 0 && !IsDataPicture(Url);
}

String CleanPastedStyleText(StringView S) {
  String out;
  out.reserve(S.size());
  String name;
  size_t i = 0;
  while (i < S.size()) {
    const Char c = S[i];
    if (c == u'/' && i + 1 < S.size() && S[i + 1] == u'*') {
      const size_t e = S.find(u"*/", i + 2);
      i = e == npos ? S.size() : e + 2;
      out += u' ';
    } else if (c == u'"' || c == u'\'') {
      const size_t e = SkipString(S, i);
      out.append(S.substr(i, e - i));
      i = e;
    } else if (c == u'@') {
      size_t j = i + 1;
      ReadIdent(S, j, name);
      if (name == u"import") {
        // Up to the rule's ";" (strings and parentheses do not end it), or the end.
        int32_t depth = 0;
        while (j < S.size()) {
          const Char d = S[j];
          if (d == u'"' || d == u'\'') {
            j = SkipString(S, j);
            continue;
          }
          if (d == u'\\') {
            j += 2;
            continue;
          }
          if (d == u'(') ++depth;
          else if (d == u')' && depth > 0) --depth;
          else if ((d == u';' && depth == 0) || d == u'}') break;
          ++j;
        }
        i = j < S.size() && S[j] == u';' ? j + 1 : j;
      } else {
        out.append(S.substr(i, j - i));
        i = j;
      }
    } else if (IsIdentChar(c) || (c == u'\\' && i + 1 < S.size() && S[i + 1] != u'\n')) {
      size_t j = i;
      ReadIdent(S, j, name);
      if (j == i) {  // a lone character the identifier reader does not take
        out += c;
        ++i;
        continue;
      }
      if (j < S.size() && S[j] == u'(' && name == u"url") {
        size_t end = j;
        const String value = UrlArgument(S, j, end);
        if (IsDataPicture(value)) out.append(S.substr(i, end - i));
        else out += u"none";
        i = end;
      } else {
        out.append(S.substr(i, j - i));
        i = j;
      }
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

void CleanOutsideFragment(THtNode& Root) { WalkFragment(Root, String(), false); }

String CleanOutsideFragmentHTML(const String& HTML) {
  THtmlNode root;
  root.Parse(HTML);
  WalkFragment(root, String(), false);
  return WriteFragment(root);
}

// ---- Clipboard HTML ----

String ClipboardSourceBase(StringView HTML) {
  const size_t at = HTML.find(u"SourceURL:");
  if (at == npos) return String();
  size_t b = at + 10;
  // The line ends at a carriage return; a text written with line feeds alone ends it there too.
  size_t e = b;
  while (e < HTML.size() && HTML[e] != u'\r' && HTML[e] != u'\n') ++e;
  while (b < e && IsBlank(HTML[b])) ++b;
  while (e > b && IsBlank(HTML[e - 1])) --e;
  String url(HTML.substr(b, e - b));
  std::replace(url.begin(), url.end(), u'\\', u'/');
  // Only a web address is a base: a file address would point pasted pictures at local files.
  if (!rtl::StartsText(u"http://", url) && !rtl::StartsText(u"https://", url)) return String();
  const size_t cut = url.find_first_of(u"?#");
  if (cut != npos) url.resize(cut);
  const size_t authority = url.find(u"//") + 2;
  const size_t pathStart = url.find(u'/', authority);
  if (pathStart == npos) return url + u"/";
  if (url.back() != u'/') url.resize(url.rfind(u'/') + 1);
  return url;
}

String CollectClipboardStyles(StringView HTML) {
  String css;
  size_t at = HTML.find(u"<style");
  while (at != npos) {
    const size_t open = HTML.find(u'>', at);
    if (open == npos) break;
    const size_t close = HTML.find(u"</style>", open + 1);
    if (close == npos) break;
    css.append(HTML.substr(open + 1, close - open - 1));
    at = HTML.find(u"<style", close + 8);
  }
  return css;
}

void EmbedPastedStyles(THtDocument& D, const String& CSS) {
  const String css = CleanPastedStyleText(CSS);
  if (rtl::Trim(css).empty()) return;
  TElement* style = nullptr;
  for (TElement* e = D.NextElement(); e && !style; e = e->NextElement())
    if (IsTag(e, u"style")) style = e;
  if (style) {
    // The sheet's raw text is the element's content.
    style->SetContent(style->Content() + u"\n" + css);
  } else if (TElement* body = D.BodyElement; body && body->GetParent()) {
    // A document without a body element of its own keeps the rules in its sheet only.
    TElement* parent = body->GetParent();
    TElement* made = parent->InsertHTML(u"<style></style>");
    if (made && IsTag(made, u"style")) {
      made->SetContent(css);
      parent->InsertBefore(body, made);
    }
  }
  try {
    D.Styles.Parse(css);
  } catch (const rtl::Exception&) {
    // A sheet the parser gives up on keeps the rules read before the error.
  }
  D.RecalcStyles();
}

void CutClipboardFragment(String& HTML) {
  static constexpr StringView kStart = u"<!--StartFragment-->", kEnd = u"<!--EndFragment-->";
  const size_t start = HTML.find(kStart);
  size_t b = 0, e = HTML.size();
  if (start != npos) {
    b = start + kStart.size();
    const size_t end = HTML.find(kEnd, b);
    if (end != npos) e = end;
    if (e - b >= 2 && HTML[b] == u'\r' && HTML[b + 1] == u'\n') b += 2;
    if (e - b >= 2 && HTML[e - 2] == u'\r' && HTML[e - 1] == u'\n') e -= 2;
  }
  size_t t = b;
  while (t < e && IsBlank(HTML[t])) ++t;
  const StringView head = StringView(HTML).substr(t, e - t);
  if (!(head.rfind(u"<col ", 0) == 0 || head.rfind(u"<tr ", 0) == 0)) {
    if (b > 0 || e < HTML.size()) HTML = HTML.substr(b, e - b);
    return;
  }
  // Copied rows: the table they were copied from opens before the start marker.
  String table = u"<table style=\"border-collapse: collapse\">";
  if (start != npos) {
    const size_t open = StringView(HTML).substr(0, start).rfind(u"<table ");
    if (open != npos) {
      const size_t close = HTML.find(u'>', open);
      if (close != npos && close < start) table = HTML.substr(open, close - open + 1);
    }
  }
  String out;
  out.reserve(table.size() + (e - b) + 8);
  out += table;
  out.append(StringView(HTML).substr(b, e - b));
  out += u"</table>";
  HTML = std::move(out);
}

void PrepareFragmentTree(String& HTML, const String& Base, bool ClearFormatting) {
  THtmlNode root;
  root.Parse(HTML);
  WalkFragment(root, Base, ClearFormatting);
  HTML = WriteFragment(root);
}

// ---- Plain text ----

void TextToPasteHTML(String& Text, const THtEditorOptions& Options) {
  const bool para = Options.Contains(eoPasteTextAsPara), blockPara = Options.Contains(eoPasteTextBlockAsPara);
  if (!Text.empty() && Text.back() == u'\n') Text.pop_back();
  const String lineBreak = para ? u"</p><p>" : u"<br/>";
  String out;
  out.reserve(Text.size() + Text.size() / 8 + 8);
  bool paragraphs = false;
  auto blankLine = [&](size_t B, size_t E) {
    for (size_t k = B; k < E; ++k)
      if (!IsBlank(Text[k]) && Text[k] != 0xA0) return false;
    return true;
  };
  // Lines, each with the text escaped and its two-blank runs as no-break space and blank.
  auto appendLine = [&](size_t B, size_t E) {
    for (size_t k = B; k < E; ++k) {
      const Char c = Text[k];
      if (c == u' ' && k + 1 < E && Text[k + 1] == u' ') {
        out += u'\u00A0';
        out += u' ';
        ++k;
      } else if (c == u'&') {
        out += u"&amp;";
      } else if (c == u'<') {
        out += u"&lt;";
      } else if (c == u'>') {
        out += u"&gt;";
      } else {
        out += c;
      }
    }
  };
  // The lines as [begin, end) ranges of Text.
  std::vector<std::pair<size_t, size_t>> lines;
  for (size_t b = 0;;) {
    const size_t e = std::min(Text.find(u'\n', b), Text.size());
    lines.emplace_back(b, e);
    if (e >= Text.size()) break;
    b = e + 1;
  }
  auto blank = [&](size_t I) { return blankLine(lines[I].first, lines[I].second); };
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) {
      // A run of blank lines between two lines is one paragraph break.
      size_t j = i;
      if (blockPara && !blank(i - 1))
        while (j < lines.size() && blank(j)) ++j;
      if (j > i && j < lines.size()) {
        out += u"</p><p>";
        paragraphs = true;
        i = j;
      } else {
        out += lineBreak;
        paragraphs = paragraphs || para;
      }
    }
    appendLine(lines[i].first, lines[i].second);
  }
  if ((para || blockPara) && paragraphs) out = u"<p>" + out + u"</p>";
  Text = std::move(out);
}

// ---- Pictures ----

String PictureMediaType(const uint8_t* D, size_t N) {
  auto at = [&](size_t Offset, std::string_view Sig) {
    return N >= Offset + Sig.size() && std::equal(Sig.begin(), Sig.end(), D + Offset,
                                                  [](char a, uint8_t b) { return uint8_t(a) == b; });
  };
  if (at(0, "\x89PNG\r\n\x1a\n")) return u"image/png";
  if (at(0, "\xFF\xD8\xFF")) return u"image/jpeg";
  if (at(0, "GIF87a") || at(0, "GIF89a")) return u"image/gif";
  if (at(0, "BM")) return u"image/bmp";
  if (at(0, "RIFF") && at(8, "WEBP")) return u"image/webp";
  if (at(0, std::string_view("II*\0", 4)) || at(0, std::string_view("MM\0*", 4))) return u"image/tiff";
  // SVG: markup (after a byte-order mark and blanks) with an svg element near its start.
  size_t k = at(0, "\xEF\xBB\xBF") ? 3 : 0;
  while (k < N && (D[k] == ' ' || D[k] == '\t' || D[k] == '\r' || D[k] == '\n')) ++k;
  if (k < N && D[k] == '<') {
    const std::string_view head(reinterpret_cast<const char*>(D) + k, std::min<size_t>(N - k, 4096));
    if (head.find("<svg") != std::string_view::npos) return u"image/svg+xml";
  }
  return u"application/octet-stream";
}

String PictureMediaType(const TBytes& Bytes) { return PictureMediaType(Bytes.data(), Bytes.size()); }

String PictureDataURI(const TBytes& Bytes) {
  String b64 = rtl::EncodeBase64(Bytes);
  b64.erase(std::remove_if(b64.begin(), b64.end(), [](Char c) { return c == u'\r' || c == u'\n'; }), b64.end());
  return u"data:" + PictureMediaType(Bytes) + u";base64," + b64;
}

}  // namespace qv
