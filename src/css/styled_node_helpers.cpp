// Small services of the styled node: the hashed class list that selector matching compares
// against, CSS counters, the marker text of list items and the selector search behind the
// node's query methods.
#include <limits>

#include "css/css_parser.h"
#include "css/css_rules.h"
#include "css/css_style_sheet.h"
#include "css/styled_node.h"
#include "foundation/robin_hood_dictionary.h"
#include "markup/attributes.h"
#include "rtl/numbers.h"

namespace qv {

namespace {

TCSSClassRec MakeClassRec(String Name) {
  TCSSClassRec r;
  r.hash = Name.empty() ? 0 : int32_t(HashChars(Name.data(), int32_t(Name.size())));
  r.s = std::move(Name);
  return r;
}

// Letters as CSS counts on past z: a ... z, aa, ab, ... (bijective base 26).
String AlphaCounter(int32_t N, Char First) {
  String r;
  uint32_t n = uint32_t(N);
  while (n > 0) {
    --n;
    r.insert(r.begin(), Char(First + n % 26));
    n /= 26;
  }
  return r;
}

}  // namespace

void TStyledHTMLNode::UpdateClassHashes() {
  FClassHashes.clear();
  if (!FAttributes) return;
  String text = rtl::AsciiLowerCase(GetAttribute(u"class"));
  if (text.empty()) return;
  if (!Flags.Contains(efMultiClass)) {
    FClassHashes.push_back(MakeClassRec(std::move(text)));
    return;
  }
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == u' ') ++i;
    if (i >= text.size()) {
      // Trailing blanks leave one empty entry behind, as the class list has always done.
      FClassHashes.push_back(MakeClassRec(String()));
      break;
    }
    size_t start = i;
    while (i < text.size() && text[i] != u' ') ++i;
    FClassHashes.push_back(MakeClassRec(text.substr(start, i - start)));
  }
}

void TStyledHTMLNode::SetCounter(const String& Name, int32_t Value) {
  for (TCSSCounter& c : Counters)
    if (c.Name == Name) {
      c.Value = Value;
      return;
    }
  Counters.push_back({Name, Value});
  SetFlag(efHasCounters, true);
}

void TStyledHTMLNode::IncrementCounter(const String& Name) {
  for (THtNode* level = this; level; level = level->FParent) {
    for (THtNode* n = level; n; n = n->PreviousSibling()) {
      auto* sn = dynamic_cast<TStyledHTMLNode*>(n);
      if (!sn) continue;
      for (TCSSCounter& c : sn->Counters)
        if (c.Name == Name) {
          // Counter values come from documents: they stop at the largest integer.
          if (c.Value < std::numeric_limits<int32_t>::max()) ++c.Value;
          return;
        }
    }
  }
  // A counter no element reset counts from 0 at the top of the tree.
  THtNode* top = this;
  while (top->FParent) top = top->FParent;
  if (auto* sn = dynamic_cast<TStyledHTMLNode*>(top)) sn->SetCounter(Name, 1);
}

String RomanNumeral(int32_t N) {
  static const struct {
    int32_t Value;
    const char16_t* Text;
  } kDigits[] = {{1000, u"M"}, {900, u"CM"}, {500, u"D"}, {400, u"CD"}, {100, u"C"},
                 {90, u"XC"},  {50, u"L"},   {40, u"XL"}, {10, u"X"},   {9, u"IX"},
                 {5, u"V"},    {4, u"IV"},   {1, u"I"}};
  String r;
  if (N <= 0) return r;
  for (const auto& d : kDigits)
    while (N >= d.Value) {
      r += d.Text;
      N -= d.Value;
    }
  return r;
}

String ListCounterText(TListStyleType Style, int32_t N) {
  switch (Style) {
    case lstLowerAlpha:
    case lstLowerLatin:
      return N > 0 ? AlphaCounter(N, u'a') : rtl::IntToStr(N);
    case lstUpperAlpha:
    case lstUpperLatin:
      return N > 0 ? AlphaCounter(N, u'A') : rtl::IntToStr(N);
    case lstLowerRoman:
      return rtl::AsciiLowerCase(RomanNumeral(N));
    case lstUpperRoman:
      return RomanNumeral(N);
    default:
      return rtl::IntToStr(N);
  }
}

// ---- Selector search ----------------------------------------------------------------------

TJQueryProcessor::TJQueryProcessor(const String& Query) {
  TCSSParser P(Query + u"{}");
  if (P.NextSection() && P.Section) Section.reset(P.TakeSection());
}

TJQueryProcessor::~TJQueryProcessor() = default;

bool TJQueryProcessor::Matches(const THtNode* Node) const {
  auto* sn = dynamic_cast<const TStyledHTMLNode*>(Node);
  if (!sn || !sn->FStyle) return false;
  const TCSSSelectors& sels = Section->Selectors;
  for (int32_t i = 0; i < sels.Count(); ++i)
    if (TCSSStyleSheet::TestElement(Node, sels.Items(i), TCSSPseudo())) return true;
  return false;
}

// Document order, each node before its children; iterative so that deep trees are safe.
void TJQueryProcessor::CollectMatches(THtNode* Node, THtNodeList& Result, bool FirstOnly) const {
  if (!Section || !Node) return;
  const THtNode* last = Node->Last();
  if (last == Node) return;
  for (THtNode* n = Node->NextNode(); n; n = n == last ? nullptr : n->NextNode()) {
    if (!Matches(n)) continue;
    Result.Add(n);
    if (FirstOnly) return;
  }
}

bool TJQueryProcessor::VisitMatches(THtNode* Node, const THtNodeProcRef& Proc) const {
  if (!Section || !Node) return true;
  bool cont = true;
  const THtNode* last = Node->Last();
  if (last == Node) return true;
  for (THtNode* n = Node->NextNode(); n; n = n == last ? nullptr : n->NextNode()) {
    if (!Matches(n)) continue;
    Proc(n, cont);
    if (!cont) return false;
  }
  return true;
}

}  // namespace qv
