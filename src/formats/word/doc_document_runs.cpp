// The run writer of a binary Word document, and the plain-text reading of Word for Windows 2
// files.
#include <algorithm>

#include "formats/word/doc_document.h"
#include "markup/html_tree_builder.h"
#include "office/office_conversions.h"
#include "office/symbol_font_map.h"

namespace qv {

void TWordDocument::WriteRun(const String& RunText, int32_t FcFirst, int32_t FcLast, int32_t RunIndex,
                             TCSSStyleSet& RunCss) {
  if (RunText.empty()) return;
  const int64_t step = (int64_t(FcLast) - FcFirst + 1) / int64_t(RunText.size());
  int64_t fc = FcFirst;
  size_t from = 0;
  for (size_t i = 0; i < RunText.size(); ++i, fc += step) {
    const Char c = RunText[i];
    const bool control = (c >= 0x0001 && c <= 0x0008) || (c >= 0x000A && c <= 0x0015);
    if (!control) continue;
    if (i > from) AddRunText(RunText.substr(from, i - from), RunCss);
    HandleSpecialChar(uint8_t(c), int32_t(fc), RunIndex);
    from = i + 1;
  }
  if (from < RunText.size()) AddRunText(RunText.substr(from), RunCss);
}

void TWordDocument::AddRunText(const String& S, TCSSStyleSet& RunCss) {
  if (!FieldStack.empty() && FieldStack.back().InCode) {
    FieldStack.back().Code += S;
    return;
  }
  if (RunCss.Count() == 0 && S.find(u'\t') == String::npos) {
    AddText(S);
    return;
  }
  THtmlNode* parent = CurrentNode;
  THtmlNode* span = AddElement(u"span");
  SetCurrentNode(span);
  // Each stretch of a run split by control characters is styled from the run's whole set: the
  // indexer moves declarations out of the set it is given.
  TCSSStyleSet css = RunCss;
  const String family = css.GetValue(u"font-family");
  const bool symbol = family == u"'Symbol'" || family == u"Symbol";
  if (symbol) css.SetValue(u"font-family", u"Cambria");
  const String cls = StyleIndexer ? StyleIndexer->IndexTextStyle(css) : String();
  if (!cls.empty()) {
    span->SetAttr(u"class", cls);
    if (parent->Tag() == u"li" && parent->Count() == 1) {
      const String old = parent->GetAttribute(u"class");
      parent->SetAttr(u"class", old + u" " + cls);
    }
  }
  const String style = css.AsString();
  if (!style.empty()) span->SetAttr(u"style", style);
  if (symbol) {
    String mapped = S;
    for (Char& c : mapped) c = SymboltoUnicode(c);
    AddText(mapped);
  } else {
    AddText(S);
  }
  SetCurrentNode(parent);
}

void TWordDocument::ConvertWord2Text() {
  rtl::TStream& src = *FStream;
  const int64_t base = src.Position();
  uint8_t header[32] = {};
  const int64_t got = std::max<int64_t>(src.Read(header, 32), 0);
  const TWordBytes h(header, got);
  const int64_t fcMin = h.U32(0x18), fcMac = h.U32(0x1C);
  const int64_t size = src.Size() - base;
  String text;
  // A text range that ends before it starts, or starts past the file, is no text at all.
  if (fcMac > fcMin && fcMin < size) {
    src.SetPosition(base + fcMin);
    text = ReadStreamString(src, int32_t(std::min(fcMac, size) - fcMin), 0);
  }
  Text.AddBlock(0, int32_t(text.size()), 0, text, true, 0);
  if (FTextOnly) return;
  // Soft hyphens part the paragraphs, carriage returns break lines; the text between is
  // escaped (split first, so that no escape hides either character).
  size_t start = 0;
  while (true) {
    const size_t soft = text.find(Char(0x00AD), start);
    const size_t end = soft == String::npos ? text.size() : soft;
    FHTML->Add(u"<p>");
    size_t line = start;
    while (true) {
      const size_t cr = text.find(u'\r', line);
      const size_t stop = cr == String::npos || cr > end ? end : cr;
      FHTML->Add(EscapeHTMLText(text.substr(line, stop - line), -1));
      if (stop == end) break;
      FHTML->Add(u"<br>");
      line = stop + 1;
    }
    FHTML->Add(u"</p>");
    if (soft == String::npos) break;
    start = soft + 1;
  }
}

}  // namespace qv
