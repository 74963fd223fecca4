/*
 * Writes the HTML of the field, link, break and mark nodes of a DOCX body and keeps the document's
 * stack of open fields. A begin character enters the stack through PushField and an end character
 * leaves it through PopField, once in Parsed while the part is read and again in AsHTML while
 * output is written. The begin node that PopField returns tells the end character whether a link
 * has to be closed. A field's link target passes ParseHyperlinkField, SafeHyperlinkHref and
 * attribute escaping, in that order, before it reaches the output.
 */
#include "formats/word/docx_fields.h"

#include "formats/word/docx_document.h"
#include "markup/attributes.h"
#include "markup/html_tree_builder.h"
#include "markup/node_list.h"
#include "rtl/format_settings.h"

namespace qv {

QV_DEFINE_NODE_CLASS(TDOCXFieldNode, TDOCXNode)
QV_DEFINE_NODE_CLASS(TDOCXTextInputNode, TDOCXNode)
QV_DEFINE_NODE_CLASS(TDOCXHyperlinkNode, TDOCXNode)
QV_DEFINE_NODE_CLASS(TDOCXBrNode, TDOCXNode)
QV_DEFINE_NODE_CLASS(TDOCXBookmarkNode, TDOCXNode)
QV_DEFINE_NODE_CLASS(TDOCXCommentNode, TDOCXNode)
QV_DEFINE_NODE_CLASS(TDOCXShapeNode, TDOCXNode)
QV_DEFINE_NODE_CLASS(TDOCXChartNode, TDOCXNode)

namespace {

// Cuts characters up to code 32, so tabs and line feeds too. The result is a view into S and lives
// no longer than the text behind it.
StringView Trimmed(StringView S) {
  size_t b = 0, e = S.size();
  while (b < e && S[b] <= 32) ++b;
  while (e > b && S[e - 1] <= 32) --e;
  return S.substr(b, e - b);
}

// The code starts with the keyword Word as a whole word.
bool StartsWithKeyword(StringView Code, StringView Word) {
  if (Code.substr(0, Word.size()) != Word) return false;
  return Code.size() == Word.size() || Code[Word.size()] <= 32 || Code[Word.size()] == u'\\' || Code[Word.size()] == u'"';
}

// Prefix has to be in lower case: only the letters A to Z of S are folded before the comparison.
bool StartsNoCase(StringView S, StringView Prefix) {
  if (S.size() < Prefix.size()) return false;
  for (size_t i = 0; i < Prefix.size(); ++i) {
    Char c = S[i];
    if (c >= u'A' && c <= u'Z') c = Char(c + 32);
    if (c != Prefix[i]) return false;
  }
  return true;
}

}  // namespace

String BookmarkName(THtNode* Node) { return Node ? Node->GetAttribute(u"w:name") : String(); }
String BookmarkId(THtNode* Node) { return Node ? Node->GetAttribute(u"w:id") : String(); }
String CommentId(THtNode* Node) { return Node ? Node->GetAttribute(u"w:id") : String(); }

void WriteBookmarkAnchor(TFastString& Output, THtNode* Bookmark) {
  const String name = EscapeAttributeValue(BookmarkName(Bookmark));
  Output.Add(u"<a class=\"bookmark\" id=\"");
  Output.Add(name);
  Output.Add(u"\" _toc_id=\"");
  Output.Add(name);
  Output.Add(u"\"></a>");
}

// Test and result both use the trimmed text, so leading blanks do not hide a scheme. A relative
// path such as docs/a.html has none of the accepted beginnings and gives "#".
String SafeHyperlinkHref(const String& Target) {
  const StringView t = Trimmed(Target);
  if (!t.empty() && t[0] == u'#') return String(t);
  if (StartsNoCase(t, u"http://") || StartsNoCase(t, u"https://") || StartsNoCase(t, u"mailto:")) return String(t);
  return u"#";
}

THyperlinkFieldTarget ParseHyperlinkField(StringView Code) {
  // Tokens: a quoted text (to the next quote or the end), a switch, or a word up to a blank.
  size_t i = 0;
  // Reads one token and moves i past it. An empty result means the end of Code or an empty quoted
  // text, so the loop below looks at i as well.
  auto next = [&](bool& Switch) -> String {
    while (i < Code.size() && Code[i] <= 32) ++i;
    Switch = false;
    if (i >= Code.size()) return String();
    if (Code[i] == u'"') {
      const size_t start = ++i;
      while (i < Code.size() && Code[i] != u'"') ++i;
      String t(Code.substr(start, i - start));
      if (i < Code.size()) ++i;
      return t;
    }
    const size_t start = i;
    if (Code[i] == u'\\') {
      Switch = true;
      // A switch is the backslash and one character, so \l"x" needs no blank between them. A lone
      // backslash at the end would carry i past Code without the next line.
      i += 2;
      if (i > Code.size()) i = Code.size();
      return String(Code.substr(start, i - start));
    }
    while (i < Code.size() && Code[i] > 32) ++i;
    return String(Code.substr(start, i - start));
  };
  String target, anchor, title;
  bool haveTarget = false;
  while (i < Code.size()) {
    bool isSwitch = false;
    const String t = next(isSwitch);
    if (t.empty() && !isSwitch && i >= Code.size()) break;
    if (!isSwitch) {
      // The first plain token is the target, even an empty quoted one; later ones are dropped.
      if (!haveTarget) target = t;
      haveTarget = true;
      continue;
    }
    bool argSwitch = false;
    if (t == u"\\l") anchor = next(argSwitch);
    else if (t == u"\\o") title = next(argSwitch);
    else if (t == u"\\t") next(argSwitch);
    // \n, \m and unknown switches take no argument.
  }
  THyperlinkFieldTarget r;
  r.Title = title;
  // The code "a.htm" \l "p2" gives a.htm#p2, and \l "p2" alone gives #p2.
  r.Href = anchor.empty() ? target : target + u"#" + anchor;
  return r;
}

// ---- The field stack of the document ----

void TDOCXDocument::PushField(TDOCXNode* Field) {
  // Once a begin is ignored, those nested in it are ignored too, which keeps begins and ends
  // paired. With 64 fields open, the next begin raises FIgnoredFields to 1 and its end brings it
  // back to 0 without touching the stack.
  if (FIgnoredFields > 0 || FFieldStack.size() >= size_t(MaxFieldNesting)) {
    ++FIgnoredFields;
    return;
  }
  FFieldStack.push_back(Field);
  FCurrentField = Field;
}

TDOCXNode* TDOCXDocument::PopField() {
  // Ignored begins are the innermost ones, so their ends come first and are counted off before the
  // stack is popped.
  if (FIgnoredFields > 0) {
    --FIgnoredFields;
    return nullptr;
  }
  if (FFieldStack.empty()) return nullptr;
  TDOCXNode* f = FFieldStack.back();
  FFieldStack.pop_back();
  FCurrentField = FFieldStack.empty() ? nullptr : FFieldStack.back();
  return f;
}

void TDOCXDocument::ClearFields() {
  FFieldStack.clear();
  FIgnoredFields = 0;
  FCurrentField = nullptr;
}

THtXMLNode* TDOCXDocument::FindComment(const String& Id) {
  if (!FCommentsIndexed) {
    // Set before the comments part is looked at, so a document without one is not searched again
    // on the next call.
    FCommentsIndexed = true;
    if (FComments && FComments->FNodes)
      for (THtNode* c : *FComments->FNodes)
        if (!c->Tag().empty()) FCommentIndex.emplace(c->GetAttribute(u"w:id"), static_cast<THtXMLNode*>(c));
  }
  auto it = FCommentIndex.find(Id);
  return it == FCommentIndex.end() ? nullptr : it->second;
}

// ---- TDOCXFieldNode ----

void TDOCXFieldNode::Parsed() {
  TDOCXDocument* doc = Document();
  if (!doc) return;
  const String type = FieldCharType();
  if (type == u"begin") {
    FSeparated = FHasResult = false;
    doc->PushField(this);
  } else if (type == u"separate") {
    // While ignored begins are open, the separate character belongs to one of them, and the field
    // on top of the stack must not be marked.
    if (doc->FIgnoredFields == 0)
      if (auto* f = dynamic_cast<TDOCXFieldNode*>(doc->FCurrentField)) f->FSeparated = true;
  } else if (type == u"end") {
    doc->PopField();
  }
}

void TDOCXFieldNode::AsHTML(TFastString& Output) {
  ChildrenAsHTML(Output);
  TDOCXDocument* doc = Document();
  if (!doc) return;
  const String type = FieldCharType();
  if (type == u"begin") {
    FieldCode = String(Trimmed(Content()));
    // Worked out before PushField, which changes the stack: with 63 fields open this begin is
    // accepted, but the same test after the push would see 64 and call it ignored.
    const bool ignored = doc->FIgnoredFields > 0 || doc->FFieldStack.size() >= size_t(MaxFieldNesting);
    doc->PushField(this);
    // An ignored begin opens no link, because PopField returns null for its end and nothing would
    // close it.
    if (!ignored && StartsWithKeyword(FieldCode, u"HYPERLINK")) {
      const THyperlinkFieldTarget link = ParseHyperlinkField(StringView(FieldCode).substr(9));
      Output.Add(u"<a href=\"");
      Output.Add(EscapeAttributeValue(SafeHyperlinkHref(link.Href)));
      Output.Add(u"\" title=\"");
      Output.Add(EscapeAttributeValue(link.Title));
      Output.Add(u"\">");
    }
  } else if (type == u"end") {
    auto* f = dynamic_cast<TDOCXFieldNode*>(doc->PopField());
    if (f && StartsWithKeyword(f->FieldCode, u"HYPERLINK")) Output.Add(u"</a>");
  }
}

// ---- Form text fields, hyperlinks, breaks ----

void TDOCXTextInputNode::AsHTML(TFastString& Output) {
  Output.Add(EscapeHTMLText(XPathValue(u"w:default/@w:val")));
}

void TDOCXHyperlinkNode::AsHTML(TFastString& Output) {
  const String anchor = GetAttribute(u"w:anchor");
  if (anchor.empty()) {
    ChildrenAsHTML(Output);
    return;
  }
  Output.Add(u"<a href=\"#");
  Output.Add(EscapeAttributeValue(anchor));
  Output.Add(u"\">");
  ChildrenAsHTML(Output);
  Output.Add(u"</a>");
}

void TDOCXBrNode::AsHTML(TFastString& Output) {
  if (Tag() == u"w:br" && GetAttribute(u"w:type") == u"page") Output.Add(u"<div style=\"page-break-before: always;\"></div>");
  else Output.Add(u"<br/>");
  ChildrenAsHTML(Output);
}

// ---- Bookmarks and comments ----

void TDOCXBookmarkNode::AsHTML(TFastString& Output) {
  if (!FParent || FParent->Tag() != u"w:tr") WriteBookmarkAnchor(Output, this);
  ChildrenAsHTML(Output);
}

String TDOCXBookmarkNode::Text() {
  const String id = BookmarkId(this);
  String out;
  // Follows document order across paragraphs. A bookmark nested in this one does not stop the
  // walk, since its end mark carries another id.
  for (THtNode* n = NextNode(); n; n = n->NextNode()) {
    const String& tag = n->Tag();
    if (tag == u"w:bookmarkEnd" && n->GetAttribute(u"w:id") == id) break;
    if (tag == u"w:t") out += n->TextContent();
    else if (tag == u"w:br") out += u'\n';
  }
  return out;
}

String TDOCXCommentNode::Text() {
  TDOCXDocument* doc = Document();
  THtXMLNode* c = doc ? doc->FindComment(CommentId(this)) : nullptr;
  return c ? c->TextContent() : String();
}

void TDOCXCommentNode::AsHTML(TFastString& Output) {
  TDOCXDocument* doc = Document();
  if (!doc) return;
  if (Tag() == u"w:commentRangeStart") doc->FCommentText = Text();
  else if (Tag() == u"w:commentRangeEnd") doc->FCommentText.clear();
}

// ---- Embedded objects and charts ----

void TDOCXShapeNode::AsHTML(TFastString& Output) {
  if (TDOCXDocument* doc = Document()) doc->ObjectAsHTML(this, Output);
}

void TDOCXChartNode::AsHTML(TFastString& Output) {
  TDOCXDocument* doc = Document();
  TOORelations* rels = doc ? doc->Relations() : nullptr;
  const String path = rels ? rels->GetFileName(GetAttribute(u"r:id")) : String();
  if (path.empty()) return;
  // The chart part lives only for this call, so it stays out of the part catalogue.
  std::unique_ptr<THtXMLNode> chart = doc->TOODocument::LoadXML(path);
  Output.Add(doc->ChartAsHTML(chart.get(), 640, 480));
}

}  // namespace qv
