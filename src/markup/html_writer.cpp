// Writing an HTML tree back as markup (compact and indented) and reading it out as plain text.
#include <initializer_list>

#include "foundation/fast_string.h"
#include "markup/attributes.h"
#include "markup/html_elements.h"
#include "markup/html_entities.h"
#include "markup/html_tree_builder.h"
#include "markup/node_list.h"

namespace qv {

namespace {

using Tags = THtmlTags;

// Elements whose start and end tags FastFormattedHTML puts on lines of their own. A tag not listed
// here is treated as inline, where added white space could change the visible text.
const Tags kBlockTags = {u"html",     u"address",  u"blockquote", u"head",     u"body",     u"xbody", u"dd",
                         u"div",      u"dl",       u"dt",         u"fieldset", u"form",     u"meta",  u"link",
                         u"title",    u"frame",    u"frameset",   u"h1",       u"h2",       u"h3",    u"h4",
                         u"h5",       u"h6",       u"noframes",   u"ol",       u"p",        u"ul",    u"center",
                         u"dir",      u"hr",       u"menu",       u"pre",      u"datapacket", u"li", u"table",
                         u"tr",       u"td",       u"th",         u"thead",    u"tbody",    u"tfoot", u"col",
                         u"colgroup", u"caption",  u"foreignobject", u"xhtml"};
// Elements after which FastInnerText adds a line feed, table cells included.
const Tags kLineEndTags = {u"p",  u"pre", u"blockquote", u"li", u"tr", u"div", u"h1",
                           u"h2", u"h3",  u"h4",         u"h5", u"td", u"th",  u"text"};
// Unlike kLineEndTags this leaves out td and th, because GetInnerText separates cells with tabs
// instead of line breaks.
const Tags kParagraphTags = {u"p", u"pre", u"blockquote", u"li", u"tr", u"div", u"h1", u"h2", u"h3", u"h4", u"h5"};

// Goes by TagType and not by the tag name, so it also holds for comments and directives without a
// tag.
bool IsHidden(const THtNode* n) {
  switch (n->TagType) {
    case htScript:
    case htStyle:
    case htComment:
    case htDirective:
    case htCData:
      return true;
    default:
      return false;
  }
}

// Blank means codes 0 to 32. An empty string is blank too, while a no-break space (160) counts as
// content.
bool IsBlank(StringView s) {
  for (Char c : s)
    if (c > 32) return false;
  return true;
}

// The attribute list may exist and still be empty, so both the pointer and the count are tested.
bool HasAttributes(const THtNode* n) { return n->FAttributes && n->FAttributes->Count > 0; }

// Folds case for ASCII letters only; any other character must match exactly.
bool SameAsciiText(StringView a, StringView b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (rtl::AsciiLower(a[i]) != rtl::AsciiLower(b[i])) return false;
  return true;
}

// Gives null for a node of another class; the walks below skip such children.
THtmlNode* AsHtml(THtNode* n) { return dynamic_cast<THtmlNode*>(n); }

// The attributes of a start tag, as the compact writer puts them after the tag name. A meta
// content-type declaration is rewritten with the builder's charset.
void WriteAttributes(const THtNode* n, TFastString& FS) {
  // This branch returns before the normal attribute output, so any other attribute of the meta
  // element is dropped. With the charset "utf-8" the content becomes "text/html; charset=utf-8".
  if (n->FTag == u"meta" && n->FAttributes && SameAsciiText(n->GetAttribute(u"http-equiv"), u"content-type")) {
    FS.Add(u" http-equiv=\"Content-Type\" content=\"");
    if (FS.Charset.empty()) {
      FS.Add(u"text/html;");
    } else {
      FS.Add(u"text/html; charset=");
      FS.Add(FS.Charset);
    }
    FS.AddChar(u'"');
    return;
  }
  if (n->FAttributes) n->FAttributes->FastAsString(FS);
}

// Leaves the tag open, since the caller still adds attributes and then chooses between ">" and
// "/>".
void WriteStartName(const THtNode* n, TFastString& FS) {
  FS.AddChar(u'<');
  FS.Add(n->FTag == u"xbody" ? StringView(u"body") : StringView(n->FTag));
}

void WriteEndTag(const THtNode* n, TFastString& FS) {
  FS.Add(u"</");
  FS.Add(n->FTag == u"xbody" ? StringView(u"body") : StringView(n->FTag));
  FS.AddChar(u'>');
}

void NewLine(TFastString& FS, int32_t Level, int32_t Spaces) {
  FS.AddChar(u'\n');
  FS.AddSpaces(Level * Spaces);
}

void LineFeedUnlessAtOne(TFastString& FS) {
  if (FS.LastChar() != u'\n') FS.AddChar(u'\n');
}

// Unlike WriteStartName this writes the complete start tag, closing bracket included.
void WriteRawElement(const THtNode* n, TFastString& FS) {
  FS.AddChar(u'<');
  FS.Add(n->FTag);
  if (HasAttributes(n)) {
    FS.AddChar(u' ');
    FS.Add(n->FAttributes->AsString());
  }
  FS.AddChar(u'>');
}

// Passes the paragraph context of one child to its GetInnerText: whether content stands before
// it among its siblings, and whether it is its parent's last tagged child. A parent that walks
// its children sets it, so that the child need not look at its siblings again (which would
// make the text of a node with many children quadratic); a child called on its own finds no
// context for itself and looks for itself.
struct TInnerTextContext {
  // Identifies the node the other two fields describe; a node that finds another address here
  // ignores them.
  const THtNode* Child = nullptr;
  bool EarlierContent = false;
  bool LastTag = false;
};
thread_local TInnerTextContext tInnerTextContext;

// Fallback for a node called on its own, which needs a parent with a child list. Untagged blank
// nodes do not count as content, just as in the loop of GetInnerText; the two tests must stay the
// same.
bool EarlierContentBefore(const THtNode* n) {
  for (THtNode* c : *n->FParent->FNodes) {
    if (c == n) return false;
    if (!(c->FTag.empty() && IsBlank(c->FContent))) return true;
  }
  return false;
}

}  // namespace

// ---- Escaping ----

String EscapeHTMLText(const String& S, int32_t ExtraLength) {
  if (S.empty()) return String();
  // Ranges written as themselves, without a lookup for an entity name.
  auto plain = [](Char c) {
    return (c >= 0x0100 && c <= 0x024F) || (c >= 0x0370 && c <= 0x04FF) || (c >= 0x0530 && c <= 0x074F) ||
           (c >= 0x2000 && c <= 0x209F);
  };
  size_t total;
  // The measured total serves two purposes: it shows whether anything needs escaping, and it sizes
  // the buffer.
  if (ExtraLength == -1) {
    total = S.size();
    for (size_t i = 0; i < S.size(); ++i) {
      Char c = S[i];
      if (c < 0x100) {
        total += TextEscapeExtra[c];
      } else if (plain(c)) {
      } else if (c >= 0xD800 && c <= 0xDBFF) {
        // A pair takes 2 units and its reference 10 ("&#x", six digits, ";"), hence 8 more.
        total += 8;
        ++i;
      } else if (const StringView e = WrittenEntityName(c); !e.empty()) {
        // The name plus "&" and ";" replaces one character, so the gain is the name's length plus
        // 1.
        total += e.size() + 1;
      }
    }
    if (total == S.size()) return S;
  } else {
    // A length passed in is only a reservation hint: a wrong one costs memory or a reallocation,
    // not correctness.
    total = S.size() + size_t(std::max(ExtraLength, 0));
  }
  String r;
  r.reserve(total);
  static const char16_t kHex[] = u"0123456789ABCDEF";
  for (size_t i = 0; i < S.size(); ++i) {
    Char c = S[i];
    if (c < 0x100) {
      if (TextEscapeExtra[c] == 0) {
        r += c;
      } else {
        char ref[8];
        const int n = EscapeReference(c, true, ref);
        for (int k = 0; k < n; ++k) r += Char(ref[k]);
      }
    } else if (plain(c)) {
      r += c;
    } else if (c >= 0xD800 && c <= 0xDBFF) {
      // A surrogate pair becomes one hexadecimal reference; an unpaired high surrogate (no
      // character at all) the reference of the replacement character.
      uint32_t cp = 0xFFFD;
      if (i + 1 < S.size() && S[i + 1] >= 0xDC00 && S[i + 1] <= 0xDFFF) {
        // For example D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written as "&#x01F600;".
        cp = 0x10000 + ((uint32_t(c) - 0xD800) << 10) + (uint32_t(S[i + 1]) - 0xDC00);
        ++i;
      }
      r += u"&#x";
      // Takes six hexadecimal digits from the highest down, so leading zeros are kept.
      for (int shift = 20; shift >= 0; shift -= 4) r += kHex[(cp >> shift) & 0xF];
      r += u';';
    } else if (const StringView e = WrittenEntityName(c); !e.empty()) {
      r += u'&';
      r.append(e.data(), e.size());
      r += u';';
    } else {
      r += c;
    }
  }
  return r;
}

// ---- Compact HTML ----

void THtmlNode::FastInnerHTML(TFastString& FS) {
  if (FTag.empty()) {
    switch (TagType) {
      case htComment:
        FS.Add(u"<!--").Add(FContent).Add(u"-->");
        break;
      case htDirective:
        FS.Add(u"<?").Add(FContent).Add(u"?>");
        break;
      case htCData:
        FS.Add(u"<![CDATA[").Add(FContent).Add(u"]]>");
        break;
      default:
        FS.Add(EscapeHTMLText(FContent, -1));
        break;
    }
    // An untagged node with a parent is a leaf. An untagged root goes on, because its children
    // still have to be written.
    if (FParent) return;
  } else if (FTag == u"style" || FTag == u"script") {
    // Script and style content is written unescaped: turning "a < b" into "a &lt; b" would change
    // the code, as HTML does not resolve references there.
    WriteRawElement(this, FS);
    FS.Add(FContent);
    WriteEndTag(this, FS);
    return;
  } else if (!HasAttributes(this) && GetCount() == 0) {
    if (TagType == htComment) {
      FS.Add(u"<!--").Add(FContent).Add(u"-->");
    } else if (TagType == htDirective) {
      FS.Add(u"<?").Add(FContent).Add(u"?>");
    } else if (IsVoidTag(FTag)) {
      // Void elements close themselves, as in "<br/>"; others need an explicit end tag even when
      // empty, as in "<p></p>".
      FS.AddChar(u'<').Add(FTag).Add(u"/>");
    } else {
      FS.AddChar(u'<').Add(FTag).Add(u"></").Add(FTag).AddChar(u'>');
    }
    return;
  }
  const bool tagged = !FTag.empty();
  if (tagged) {
    WriteStartName(this, FS);
    WriteAttributes(this, FS);
  }
  // Reached without children by an element that has attributes, or by an untagged root whose
  // content is already written.
  if (GetCount() == 0) {
    if (!tagged) return;
    if (IsVoidTag(FTag)) {
      FS.Add(u"/>");
    } else {
      FS.AddChar(u'>');
      WriteEndTag(this, FS);
    }
    return;
  }
  if (tagged) FS.AddChar(u'>');
  for (THtNode* c : *FNodes)
    if (THtmlNode* h = AsHtml(c)) h->FastInnerHTML(FS);
  if (tagged) WriteEndTag(this, FS);
}

// Writes the children only; GetOuterHTML starts at the node itself and so includes its tag.
String THtmlNode::GetInnerHTML() {
  TFastString FS(65500);
  if (FNodes)
    for (THtNode* c : *FNodes)
      if (THtmlNode* h = AsHtml(c)) h->FastInnerHTML(FS);
  return FS.AsString();
}

String THtmlNode::GetOuterHTML() {
  TFastString FS(65500);
  FastInnerHTML(FS);
  return FS.AsString();
}

// ---- Indented HTML ----

void THtmlNode::FastFormattedHTML(TFastString& FS, int32_t Level, int32_t Spaces, bool& AfterBlock) {
  // AfterBlock is shared by the whole recursion. True means the output stands at a block edge,
  // where line breaks and indentation may be added; false means inline content came before, and
  // added white space would show.
  auto writeComment = [&]() {
    if (AfterBlock && FS.LastChar() != u'\n') NewLine(FS, Level, Spaces);
    FS.Add(u"<!--").Add(FContent).Add(u"-->");
    if (AfterBlock) FS.AddChar(u'\n');
  };
  auto writeDirective = [&]() {
    // A directive starts on a new line whatever AfterBlock says, so indentation already written is
    // removed first.
    FS.TrimTrailingSpaces();
    LineFeedUnlessAtOne(FS);
    FS.Add(u"<?").Add(FContent).Add(u"?>");
    FS.AddChar(u'\n');
    AfterBlock = true;
  };
  if (FTag.empty()) {
    switch (TagType) {
      case htComment:
        writeComment();
        break;
      case htDirective:
        writeDirective();
        break;
      case htCData:
        FS.Add(u"<![CDATA[").Add(FContent).Add(u"]]>");
        break;
      default:
        // Blank text at a block edge is only source layout. Dropping it leaves AfterBlock true for
        // the next sibling.
        if (AfterBlock && IsBlank(FContent)) break;
        if (!AfterBlock) {
          FS.Add(EscapeHTMLText(FContent, -1));
        } else {
          LineFeedUnlessAtOne(FS);
          FS.AddSpaces(Level * Spaces);
          // Leading blanks go because the indentation just written replaces them.
          FS.Add(rtl::TrimLeft(EscapeHTMLText(FContent, -1)));
        }
        AfterBlock = false;
        break;
    }
    if (FParent) return;
  } else if (FTag == u"style" || FTag == u"script") {
    LineFeedUnlessAtOne(FS);
    FS.AddSpaces(Level * Spaces);
    WriteRawElement(this, FS);
    FS.AddChar(u'\n');
    // Only the start is trimmed, so the relative indentation of the later lines survives.
    FS.Add(rtl::TrimLeft(FContent));
    LineFeedUnlessAtOne(FS);
    FS.AddSpaces(Level * Spaces);
    WriteEndTag(this, FS);
    AfterBlock = true;
    return;
  } else if (!HasAttributes(this) && GetCount() == 0) {
    if (TagType == htComment) {
      writeComment();
    } else if (TagType == htDirective) {
      writeDirective();
    } else {
      // AfterBlock is left as it was, so inside a block several "<br/>" in a row each get their
      // own line.
      if (AfterBlock) NewLine(FS, Level, Spaces);
      if (IsVoidTag(FTag)) FS.AddChar(u'<').Add(FTag).Add(u"/>");
      else FS.AddChar(u'<').Add(FTag).Add(u"></").Add(FTag).AddChar(u'>');
    }
    return;
  }
  const bool isBlock = TagIn(FTag, kBlockTags);
  const bool tagged = !FTag.empty();
  const int32_t before = FS.TotalLength();
  // From here on, a node without a parent writes its children but no tags of its own.
  if (FParent && tagged) {
    if (AfterBlock || isBlock) NewLine(FS, Level, Spaces);
    WriteStartName(this, FS);
    WriteAttributes(this, FS);
  }
  // Includes the line feed and indentation: "<p" at level 1 with 2 spaces counts 1 + 2 + 2 = 5.
  const int32_t startLength = FS.TotalLength() - before;
  AfterBlock = isBlock;
  if (GetCount() == 0) {
    if (FParent && tagged) {
      if (IsVoidTag(FTag)) {
        FS.Add(u"/>");
      } else {
        FS.AddChar(u'>');
        WriteEndTag(this, FS);
      }
    }
  } else {
    if (FParent && tagged) FS.AddChar(u'>');
    bool oneLine = false;
    if (FNodes->Count() == 1) {
      THtNode* only = FNodes->GetNode(0);
      // A lone untagged child stays on the line of its tags when short enough. With a start length
      // of 5, trimmed text of up to 58 characters fits (63 < 64).
      oneLine = only->FTag.empty() && int32_t(rtl::Trim(only->FContent).size()) + startLength < 64;
    }
    // Makes the child write its text in place instead of starting an indented line.
    if (oneLine) AfterBlock = false;
    for (THtNode* c : *FNodes)
      if (THtmlNode* h = AsHtml(c)) h->FastFormattedHTML(FS, Level + 1, Spaces, AfterBlock);
    if (FParent && tagged) {
      if (isBlock) {
        FS.TrimTrailingBlanks();
        if (!oneLine) NewLine(FS, Level, Spaces);
      }
      WriteEndTag(this, FS);
    }
  }
  // The children have changed the flag; the next sibling must see the edge of this element, not
  // that of its last descendant.
  AfterBlock = isBlock;
}

// ---- Plain text ----

void THtmlNode::FastInnerText(TFastString& FS) {
  if (FTag == u"br") {
    FS.AddChar(u'\n');
  } else if (FTag == u"a") {
    // The link target and title become part of the text, ahead of the link's own children.
    if (HasAttribute(u"href")) FS.AddChar(u' ').Add(GetAttribute(u"href")).AddChar(u' ');
    if (HasAttribute(u"title")) FS.AddChar(u' ').Add(GetAttribute(u"title")).AddChar(u' ');
  } else if (FTag == u"text") {
    FS.AddChar(u' ');
  } else if (!IsHidden(this) && FTag != u"img") {
    FS.Add(FContent);
  }
  if (FTag != u"head" && FNodes)
    for (THtNode* c : *FNodes)
      if (THtmlNode* h = AsHtml(c)) h->FastInnerText(FS);
  if (TagIn(FTag, kLineEndTags)) FS.AddChar(u'\n');
}

String THtmlNode::GetInnerText() {
  const TInnerTextContext ctx = tInnerTextContext;
  // Cleared at once, so that no nested call can pick up a context meant for this node.
  tInnerTextContext = TInnerTextContext();
  const bool known = ctx.Child == this;

  String r;
  if (FTag == u"br") r = u"\n";
  else if (FTag != u"a" && FTag != u"img" && !IsHidden(this)) r = FContent;
  if (IsHidden(this) || FTag == u"noscript") return r;

  if (FNodes) {
    // Looked up once per parent, which spares each cell its own search.
    const THtNode* lastTag = LastChildTag();
    bool seen = false;
    for (THtNode* c : *FNodes) {
      if (THtmlNode* h = AsHtml(c)) {
        tInnerTextContext = {c, seen, c == lastTag};
        r += h->GetInnerText();
        // Cleared again even if the child did not consume it, so no later call finds a stale
        // address.
        tInnerTextContext = TInnerTextContext();
      }
      // Updated after the call, so a child learns only about the siblings before it.
      if (!(c->FTag.empty() && IsBlank(c->FContent))) seen = true;
    }
  }

  if (!r.empty() && TagIn(FTag, kParagraphTags)) {
    const THtNode* p = FParent;
    if (p && p->FNodes && (TagIn(p->FTag, kParagraphTags) || p->FTag == u"body")) {
      const bool earlier = known ? ctx.EarlierContent : EarlierContentBefore(this);
      // The break goes before a paragraph, and only when content precedes it: "<p>a</p><p>b</p>"
      // in a body gives "a", then a line feed and "b", with no empty first line.
      r = earlier ? u"\n" + rtl::Trim(r) : rtl::TrimLeft(r);
    } else {
      r = u"\n" + rtl::Trim(r);
    }
  }
  if ((FTag == u"td" || FTag == u"th") && FParent) {
    // Tabs stand between cells, not after the last: cells "a" and "b" give "a", a tab, "b".
    const bool last = known ? ctx.LastTag : FParent->LastChildTag() == this;
    if (!last) r += u'\t';
  }
  return r;
}

String THtmlNode::GetRawInnerText() {
  if (IsHidden(this) || FTag == u"noscript") return String();
  String r;
  if (FNodes)
    for (THtNode* c : *FNodes)
      if (THtmlNode* h = AsHtml(c)) r += h->GetRawInnerText();
  return r;
}

// Builds a temporary tree for this call only; the text is returned as a string of its own.
String THtmlNode::HTMLtoText(const String& HTML) {
  THtmlNode n;
  n.Parse(HTML);
  return n.GetInnerText();
}

}  // namespace qv
