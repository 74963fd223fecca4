// The style sheet and cascade views of "qvtool css" (dispatched from cmd_css.cpp).
// qvtool css --sheet FILE.css: the style sheet as its own text output writes it (@media blocks
// included).
// qvtool css --match FILE.html: for every element in document order its path (tag names from
// the top, each with its 1-based position among same-tag siblings where there are several:
// html/body/div[2]/p), then one line per matching rule in cascade order, lightest first, so
// that the last line wins: two blanks, the source ("ua" the user-agent sheet, "quirks" the
// user-agent rules of a document without doctype, "doc" the document's style elements, "self"
// the element's style attribute), the weight as a decimal number and the selector text. A rule
// whose !important declarations weigh more than its others has a line for each weight. The
// document is the layout engine's document object styled by its own style pass (see
// styled_document.h): its sheets, the element states and own sheets that pass gives each
// element, media rules for the width it evaluates them at.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "css/css_cascade.h"
#include "css/css_style_sheet.h"
#include "css/css_text_output.h"
#include "css/css_user_agent_sheet.h"
#include "element_paths.h"
#include "qvtool.h"
#include "rtl/codepage.h"
#include "styled_document.h"

namespace qvtool {

namespace {

using namespace qv;

String ReadText(const Args& args) {
  if (args.size() != 1) throw UsageError(args.empty() ? "missing FILE" : "too many arguments");
  rtl::TBytes bytes = ReadFileArg(args[0]);
  return rtl::DecodeText(bytes.data(), bytes.size());
}

String TagStep(const THtNode* n) { return n->FTag; }

// Which sheet a compiled declaration and a selector order belong to.
class TSources {
 public:
  void Add(const TCSSStyleSheet& Sheet, const char16_t* Name) {
    for (int32_t i = 0; i < Sheet.SectionCount(); ++i) {
      TCSSSection* rule = Sheet.Sections(i);
      for (const TCSSValue& v : rule->CompiledValues) FValues[&v] = Name;
      for (int32_t k = 0; k < rule->Selectors.Count(); ++k)
        FSelectors[{Name, rule->Selectors[k]->Order}] = rule->Selectors[k];
    }
  }
  const char16_t* SheetOf(const TCSSValue* V) const {
    auto it = FValues.find(V);
    return it == FValues.end() ? u"?" : it->second;
  }
  const TCSSSelector* Selector(const char16_t* Sheet, int32_t Order) const {
    auto it = FSelectors.find({Sheet, Order});
    return it == FSelectors.end() ? nullptr : it->second;
  }

 private:
  std::map<const TCSSValue*, const char16_t*> FValues;
  std::map<std::pair<std::u16string_view, int32_t>, const TCSSSelector*> FSelectors;
};

// The rules that match element E, in the order the element's style pass weighs them.
void PrintMatches(TElement& E, const TCSSStyleSheet& ua, const TCSSStyleSheet& doc, int32_t Width,
                  const TSources& sources) {
  TCSSWeightList wl;
  if (ua.Main) ua.GetElementSelectors(&E, wl, ua.Main.get(), TCSSPseudo(), cmScreen, Width, Width);
  if (doc.Main) doc.GetElementSelectors(&E, wl, doc.Main.get(), TCSSPseudo(), cmScreen, Width, Width);
  TSources selfSource;
  if (E.SelfStyleSheet) {
    E.SelfStyleSheet->GetAllSelectors(wl);
    selfSource.Add(*E.SelfStyleSheet, u"self");
  }
  std::set<std::tuple<std::u16string_view, uint32_t, int32_t>> shown;
  for (int32_t i = 0; i < wl.Count(); ++i) {
    const TCSSValue* v = wl.Value(i);
    const char16_t* sheet = sources.SheetOf(v);
    const TCSSSelector* sel = nullptr;
    if (sheet[0] == u'?') {
      sheet = selfSource.SheetOf(v);
      sel = selfSource.Selector(sheet, wl.Order(i));
    } else {
      sel = sources.Selector(sheet, wl.Order(i));
    }
    if (!shown.insert({sheet, wl.Weight(i), wl.Order(i)}).second) continue;
    PrintLine(u"  " + String(sheet) + u" " + rtl::ToString(std::to_string(wl.Weight(i))) + u" " +
              (sel ? SelectorText(sel) : String(u"?")));
  }
}

}  // namespace

int RunCssSheet(const Args& args) {
  String text = ReadText(args);
  TCSSStyleSheet sheet;
  sheet.Parse(text);
  Print(sheet.AsString());
  return 0;
}

int RunCssMatch(const Args& args) {
  if (args.size() != 1) throw UsageError(args.empty() ? "missing FILE" : "too many arguments");
  std::unique_ptr<THtDocument> doc = StyledDocument(args[0]);
  const TCSSStyleSheet& ua = DefaultStyleSheet();
  TSources sources;
  sources.Add(ua, u"ua");
  if (doc->QuirksMode()) sources.Add(TableCellStyleSheet(), u"quirks");
  sources.Add(doc->Styles, u"doc");
  const int32_t width = StyleMediaWidth(*doc);
  TElementPaths paths(IsStyledElement, TagStep);
  for (THtNode* n = doc.get(); n; n = n->NextNode())
    if (IsStyledElement(n)) {
      PrintLine(paths.Path(n));
      PrintMatches(*AsElement(n), ua, doc->Styles, width, sources);
    }
  return 0;
}

}  // namespace qvtool
