// The stories after a binary Word document's main text: footnotes, read into plain strings that
// the paragraph walk floats beside their references, and the running headers and footers of
// each section, rendered into page blocks whose style says on which pages they run.
#include <cstdint>
#include <memory>

#include "formats/word/doc_document.h"
#include "rtl/numbers.h"
#include "rtl/strings.h"

namespace qv {

void TWordDocument::ReadFootnotes() {
  if (IsWord95() || !TableStream) return;
  const uint32_t lcbTxt = Fib.Lcb(fibPlcffndTxt), lcbRef = Fib.Lcb(fibPlcffndRef);
  if (lcbRef == 0) return;
  const TBytes stories = lcbTxt ? ReadRange(*TableStream, Fib.Fc(fibPlcffndTxt), lcbTxt) : TBytes();
  const TBytes refs = ReadRange(*TableStream, Fib.Fc(fibPlcffndRef), lcbRef);
  ReadFootnoteTables(TWordBytes(refs), TWordBytes(stories));
}

void TWordDocument::ReadFootnoteTables(TWordBytes Refs, TWordBytes Stories) {
  if (Refs.Size < 4) return;
  const int64_t n = (Refs.Size - 4) / 6;
  const int64_t stories = Stories.Size / 4;
  const int64_t base = Fib.ccpText();
  Footnotes.reserve(size_t(n));
  for (int64_t i = 0; i < n; ++i) {
    const int32_t ref = Refs.I32(4 * i);
    // The walk finds references by binary search: one that runs backwards is left out.
    if (!Footnotes.empty() && ref <= Footnotes.back().RefCp) continue;
    TWordFootnote f;
    f.RefCp = ref;
    // A story beyond the story table is empty; one running past the text ends with it.
    if (i + 1 < stories) {
      const int64_t first = base + int64_t(Stories.I32(4 * i)) + 1, last = base + int64_t(Stories.I32(4 * (i + 1)));
      if (first >= 1 && last <= INT32_MAX && first <= last) f.Text = TextOfCPRange(Text, int32_t(first), int32_t(last));
    }
    Footnotes.push_back(std::move(f));
  }
}

namespace {

// The page property of a story of section Section (from 0) and page type Type; HasFirst tells
// whether the section has a first-page story of the same kind.
String PageCondition(int32_t Section, THtHeaderFooterPageType Type, bool HasFirst) {
  const String n = rtl::IntToStr(Section + 1);
  if (Section == 0) {
    switch (Type) {
      case hfpFirst: return u" page:1;";
      case hfpEven: return u" page:even;";
      case hfpOdd: return u" page:odd;";
      case hfpDefault: return HasFirst ? u" page:2+;" : String();
      default: return String();
    }
  }
  if (Type == hfpFirst) return u" page:" + n + u";";
  const bool odd = Section % 2 == 1;
  if (Type == hfpDefault || (Type == hfpOdd && !odd) || (Type == hfpEven && odd)) return u" page:" + n + u"+;";
  return u"page:0;";
}

}  // namespace

void TWordDocument::ConvertCpRange(int32_t CpFirst, int32_t CpLast) {
  if (Paras.empty()) return;
  // Paragraph positions ascend with the text, so both ends are found by bisection.
  auto lastAtMost = [&](int32_t Cp, size_t Hi) {
    size_t lo = 0, hi = Hi + 1;
    while (lo < hi) {
      const size_t mid = (lo + hi) / 2;
      if (Text.FctoCp(Paras[mid].FcFirst) <= Cp)
        lo = mid + 1;
      else
        hi = mid;
    }
    return lo == 0 ? size_t(0) : lo - 1;
  };
  const size_t i = lastAtMost(CpLast, Paras.size() - 1);
  const size_t j = lastAtMost(CpFirst, i);
  ConvertParagraphs(int32_t(j), int32_t(i));
}

void TWordDocument::ReadHeadersFooters() {
  if (IsWord95() || !TableStream) return;
  const uint32_t lcb = Fib.Lcb(fibPlcfHdd);
  if (Fib.ccpHdd() == 0 || lcb == 0) return;
  const TBytes plc = ReadRange(*TableStream, Fib.Fc(fibPlcfHdd), lcb);
  ReadHeaderFooterTable(TWordBytes(plc));
}

void TWordDocument::ReadHeaderFooterTable(TWordBytes Plc) {
  if (Plc.Size < 4) return;
  const int64_t n = (Plc.Size - 4) / 4;
  const int64_t base = int64_t(Fib.ccpText()) + Fib.ccpFtn();
  auto at = [&](int64_t k) { return int64_t(Plc.I32(4 * k)); };
  // Section i has its six stories from entry k: even and odd header, even and odd footer, first
  // header and first footer. Sections the section table does not hold are skipped.
  for (int64_t i = 0, k = 6; k < n - 5 && size_t(i) < Sections.size(); ++i, k += 6) {
    const TWordSection& sec = Sections[size_t(i)];
    bool has[6];
    for (int j = 0; j < 6; ++j) has[j] = at(k + j) < at(k + j + 1);
    for (int j = 0; j < 6; ++j) {
      const int64_t first = base + at(k + j) + 1, last = base + at(k + j + 1);
      if (first < 1 || last > INT32_MAX || first > last) continue;
      String text = TextOfCPRange(Text, int32_t(first), int32_t(last));
      for (Char& c : text)
        if (c == u'\r') c = u' ';
      if (rtl::Trim(text).empty()) continue;
      if (j >= 4 && !sec.TitlePage) continue;
      const bool header = j == 0 || j == 1 || j == 4;
      THtHeaderFooterPageType type = hfpEven;
      if (j == 1) type = has[0] ? hfpOdd : hfpDefault;
      if (j == 3) type = has[2] ? hfpOdd : hfpDefault;
      if (j >= 4) type = hfpFirst;
      auto item = std::make_unique<TWordPageHeaderFooter>(this);
      item->FIsHeader = header;
      item->FPageType = type;
      // The default story starts on page 2 only when a first-page story is shown on page 1.
      String style = PageCondition(int32_t(i), type, sec.TitlePage && (header ? has[4] : has[5]));
      if (header)
        style += u"margin-top:" + rtl::IntToStr(sec.HeaderDistance) + u"px;";
      else
        style += u"margin-bottom:" + rtl::IntToStr(sec.FooterDistance) + u"px;min-height:" + rtl::IntToStr(sec.Bottom) +
                 u"px;";
      style += u"padding-left:" + rtl::IntToStr(Margins.Left) + u"px;padding-right:" + rtl::IntToStr(Margins.Right) +
               u"px;";
      THtmlNode node;
      node.Parse(u"<div class=\"" + String(header ? u"pageheader" : u"pagefooter") + u"\" style=\"" + style +
                 u"\"></div>");
      CurrentNode = static_cast<THtmlNode*>(node.NodebyName(u"div"));
      InFooter = !header;
      ConvertCpRange(int32_t(first), int32_t(last));
      // A field the story leaves open belongs to the block, which goes away here.
      FieldStack.clear();
      IgnoredFieldBegins = 0;
      item->FHTML = node.InnerHTML();
      CurrentNode = nullptr;
      (header ? Headers : Footers).Add(item.release());
    }
  }
  InFooter = false;
}

}  // namespace qv
