/*
 * Writes the runs of a paragraph and their text, tabs, symbols and check boxes as HTML, and tracks
 * what a complex field holds. Two passes meet in the document's FCurrentField: while the part is
 * read, the Parsed methods collect the field's instruction and note whether it has a stored
 * result; while HTML is written, the AsHTML methods consult that field to decide what to suppress
 * or supply. A run prepares its style and its IsSymbol flag before it writes its children, because
 * the text pieces look up to their parent for that flag.
 */
#include "formats/word/docx_runs.h"

#include "css/css_style_indexer.h"
#include "foundation/number_routines.h"
#include "formats/word/docx_document.h"
#include "formats/word/docx_fields.h"
#include "formats/word/docx_shared_routines.h"
#include "markup/attributes.h"
#include "markup/node_list.h"
#include "markup/html_tree_builder.h"
#include "office/symbol_font_map.h"
#include "rtl/format_settings.h"
#include "rtl/numbers.h"

namespace qv {

QV_DEFINE_NODE_CLASS(TDOCXRNode, TDOCXNode)
QV_DEFINE_NODE_CLASS(TDOCXTNode, TDOCXNode)
QV_DEFINE_NODE_CLASS(TDOCXInstrNode, TDOCXTNode)

String SymbolText(StringView S) {
  String out(S);
  for (Char& c : out) c = SymboltoUnicode(c);
  return out;
}

bool IsPageOrFormField(StringView Instruction) {
  size_t b = 0, e = Instruction.size();
  while (b < e && Instruction[b] <= 32) ++b;
  while (e > b && Instruction[e - 1] <= 32) --e;
  // The keyword ends at a blank or a backslash: " PAGE \* MERGEFORMAT " gives b = 1 and k = 5, so
  // the word is PAGE, while "PAGEREF _Toc1" gives PAGEREF and does not match.
  size_t k = b;
  while (k < e && Instruction[k] > 32 && Instruction[k] != u'\\') ++k;
  const StringView word = Instruction.substr(b, k - b);
  return word == u"PAGE" || word == u"NUMPAGES" || word == u"FORMTEXT" || word == u"FORMCHECKBOX" ||
         word == u"FORMDROPDOWN";
}

// ---- TDOCXRNode ----

String TDOCXRNode::StyleName() { return ChildChildAttr(this, u"w:rPr", u"w:rStyle", u"w:val"); }

bool TDOCXRNode::WebHidden() {
  THtXMLNode* props = NodebyName(u"w:rPr");
  return props && props->NodebyName(u"w:webHidden");
}

void TDOCXRNode::AsHTML(TFastString& Output) {
  if (!FNodes || FNodes->Count() == 0) return;
  TDOCXDocument* doc = Document();
  // A run can be written more than once, so declarations of an earlier pass must not linger here.
  RunStyle.Clear();
  IsSymbol = false;
  if (THtXMLNode* props = NodebyName(u"w:rPr")) {
    if (!props->HasChildNodes()) {
      ChildrenAsHTML(Output);
      return;
    }
    ParseStyle(props, RunStyle, doc, false);
  }
  // Must be settled before the children are written. Their characters are then mapped to Unicode,
  // so the span names an ordinary text font in place of Symbol.
  const String family = RunStyle.GetValue(u"font-family");
  IsSymbol = family == u"Symbol" || family == u"'Symbol'";
  if (IsSymbol) RunStyle.SetValue(u"font-family", u"Cambria");

  String cls = StyleName();
  if (!cls.empty()) {
    cls = StyleClassName(cls);
    if (doc && doc->FStyleIndexer) cls = doc->FStyleIndexer->ResolveClassName(cls);
  }
  if (RunStyle.Count() > 0 && doc && doc->FStyleIndexer) {
    const String shared = doc->FStyleIndexer->IndexTextStyle(RunStyle);
    if (!shared.empty()) cls += u" " + shared;
  }
  const String comment = doc ? doc->FCommentText : String();
  const bool inComment = !comment.empty();
  // Taken after IndexTextStyle has worked on RunStyle, so declarations now covered by a shared
  // class need not be repeated inline.
  const String style = RunStyle.AsStyleAttribute();
  const bool needSpan = !cls.empty() || !style.empty();
  // Inside a comment range the abbr replaces the span and carries its class and style, so a run
  // opens one element at most; the closing tags below test the same two flags in the same order.
  if (inComment) {
    Output.Add(u"<abbr title=\"");
    Output.Add(EscapeAttributeValue(comment));
    Output.AddChar(u'"');
  } else if (needSpan) {
    Output.Add(u"<span");
  }
  if (inComment || needSpan) {
    if (!cls.empty()) {
      Output.Add(u" class=\"");
      Output.Add(cls);
      Output.AddChar(u'"');
    }
    Output.Add(style);
    Output.AddChar(u'>');
  }
  ChildrenAsHTML(Output);
  // A run without a w:t child, such as one holding only a tab, ends in a zero-width space.
  if (!NodebyName(u"w:t")) Output.Add(u"&#8203;");
  if (inComment) Output.Add(u"</abbr>");
  else if (needSpan) Output.Add(u"</span>");
  if (doc) doc->CheckBodySize();
}

// ---- TDOCXTNode ----

void TDOCXTNode::AsHTML(TFastString& Output) {
  TDOCXDocument* doc = Document();
  // The stored result of these fields is dropped. For PAGE and NUMPAGES the instruction node
  // writes a live span instead, and keeping the text would show the number twice.
  if (doc && doc->FCurrentField && IsPageOrFormField(doc->FCurrentField->Content())) return;
  // Lower-casing lets the mixed-case w:checkBox match below.
  const String tag = rtl::AsciiLowerCase(Tag());
  if (tag == u"w:tab") {
    Output.Add(u"&#9;");
    return;
  }
  if (tag == u"w:sym") {
    int32_t code = HexToInt(GetAttribute(u"w:char")) & 0xFFFF;
    const String font = GetAttribute(u"w:font");
    if (font == u"Symbol") {
      Output.Add(u"<span style=\"font-family: Cambria\">&#");
      Output.Add(int64_t(SymboltoUnicode(Char(code))));
      Output.Add(u";</span>");
      return;
    }
    // Symbol fonts are often addressed through the private range at F000. Adding 0x1000 modulo
    // 0x10000 strips that offset: F0B7 becomes 100B7, then 00B7, written as 183. F000 itself is
    // left alone, as it would become character 0.
    if (code >= 0xF001) code = (code + 0x1000) % 0x10000;
    Output.Add(u"<span style=\"font-family: ");
    Output.Add(CSSFontFamily(font));
    Output.Add(u"\">&#");
    Output.Add(int64_t(code));
    Output.Add(u";</span>");
    return;
  }
  if (tag == u"w:checkbox") {
    // A w:checked element without a w:val counts as ticked; a missing element counts as unticked.
    THtXMLNode* checked = NodebyName(u"w:checked");
    Output.Add(checked && checked->GetAttribute(u"w:val") != u"0" ? u"&#9745;" : u"&#9744;");
    return;
  }
  // Text whose parent is not a run has no flag to ask and is written unmapped.
  auto* run = dynamic_cast<TDOCXRNode*>(FParent);
  if (!Content().empty()) Output.Add(EscapeHTMLText(run && run->IsSymbol ? SymbolText(Content()) : String(Content())));
  ChildrenAsHTML(Output);
}

void TDOCXTNode::AsText(TFastString& Output) {
  const String tag = rtl::AsciiLowerCase(Tag());
  if (tag == u"w:tab" || tag == u"w:sym") return;
  Output.Add(Content());
}

void TDOCXTNode::Parsed() {
  TDOCXDocument* doc = Document();
  if (!doc || doc->FIgnoredFields > 0 || Tag() != u"w:t") return;
  if (auto* f = dynamic_cast<TDOCXFieldNode*>(doc->FCurrentField); f && f->FSeparated && !Content().empty()) f->FHasResult = true;
}

// ---- TDOCXInstrNode ----

void TDOCXInstrNode::Parsed() {
  // An instruction may be split over several w:instrText elements; each piece is appended in
  // reading order. Nothing is collected while fields are being ignored.
  TDOCXDocument* doc = Document();
  if (doc && doc->FCurrentField && doc->FIgnoredFields == 0)
    doc->FCurrentField->SetContent(doc->FCurrentField->Content() + Content());
}

void TDOCXInstrNode::AsHTML(TFastString& Output) {
  StringView t = Content();
  while (!t.empty() && t.front() <= 32) t.remove_prefix(1);
  size_t k = 0;
  while (k < t.size() && t[k] > 32 && t[k] != u'\\' && t[k] != u'"') ++k;
  const StringView word = t.substr(0, k);
  if (word == u"PAGE") {
    Output.Add(u"<span class=\"pagenum\"/>");
  } else if (word == u"NUMPAGES") {
    Output.Add(u"<span class=\"pagecount\"/>");
  } else if (word == u"DATE") {
    // The stored result is the date as the document last showed it; today's date stands in
    // only for a field that has none.
    TDOCXDocument* doc = Document();
    // Without an open complex field there is no stored result to rely on, so the current date is
    // written then too.
    auto* field = doc ? dynamic_cast<TDOCXFieldNode*>(doc->FCurrentField) : nullptr;
    if (!field || !field->FHasResult)
      Output.Add(EscapeHTMLText(rtl::FormatDateTime(rtl::DefaultFormatSettings().ShortDateFormat, rtl::Now(), rtl::DefaultFormatSettings())));
  }
}

}  // namespace qv
