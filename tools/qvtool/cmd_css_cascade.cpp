// The style sheet and cascade views of "qvtool css" (dispatched from cmd_css.cpp).
// qvtool css --sheet FILE.css: the style sheet as its own text output writes it (@media blocks
// included).
// qvtool css --match FILE.html: for every element in document order its path (tag names from
// the top, each with its 1-based position among same-tag siblings where there are several:
// html/body/div[2]/p), then one line per matching rule in cascade order, lightest first, so
// that the last line wins: two blanks, the source ("ua" the user-agent sheet, "doc" the
// document's style elements, "self" the element's style attribute), the weight as a decimal
// number and the selector text. A rule whose !important declarations weigh more than its
// others has a line for each weight. Media rules are evaluated for a screen 1024 pixels wide.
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
#include "markup/html_tree_builder.h"
#include "qvtool.h"
#include "rtl/codepage.h"

namespace qvtool {

namespace {

using namespace qv;

constexpr int32_t kScreenWidth = 1024;

String ReadText(const Args& args) {
  if (args.size() != 1) throw UsageError(args.empty() ? "missing FILE" : "too many arguments");
  rtl::TBytes bytes = ReadFileArg(args[0]);
  return rtl::DecodeText(bytes.data(), bytes.size());
}

void CollectStyles(const THtNode* n, TCSSStyleSheet& sheet) {
  if (n->FTag == u"style") {
    sheet.Parse(const_cast<THtNode*>(n)->TextContent());
    return;
  }
  for (int32_t i = 0; i < n->GetCount(); ++i) CollectStyles(n->GetNode(i), sheet);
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

void MatchElements(const THtNode* n, const TCSSStyleSheet& ua, const TCSSStyleSheet& doc,
                   const TSources& sources, TElementPaths& paths) {
  if (IsCSSElement(n)) {
    PrintLine(paths.Path(n));
    TCSSWeightList wl;
    ua.GetElementSelectors(n, wl, ua.Main.get(), TCSSPseudo(), cmScreen, kScreenWidth, 0);
    doc.GetElementSelectors(n, wl, doc.Main.get(), TCSSPseudo(), cmScreen, kScreenWidth, 0);
    TCSSStyleSheet self;
    TSources selfSource;
    String style = n->GetAttribute(u"style");
    if (!rtl::Trim(style).empty()) {
      self.Parse(u"*{" + style + u"}", CSSImportantWeight);
      self.GetAllSelectors(wl);
      selfSource.Add(self, u"self");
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
      String line = u"  " + String(sheet) + u" " + rtl::ToString(std::to_string(wl.Weight(i))) +
                    u" " + (sel ? SelectorText(sel) : String(u"?"));
      PrintLine(line);
    }
  }
  for (int32_t i = 0; i < n->GetCount(); ++i) MatchElements(n->GetNode(i), ua, doc, sources, paths);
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
  String text = ReadText(args);
  THtmlNode root;
  root.Parse(text);
  TCSSStyleSheet doc;
  CollectStyles(&root, doc);
  doc.TestMediaSets(cmScreen, kScreenWidth, 0);
  const TCSSStyleSheet& ua = DefaultStyleSheet();
  TSources sources;
  sources.Add(ua, u"ua");
  sources.Add(doc, u"doc");
  TElementPaths paths(IsCSSElement, TagStep);
  MatchElements(&root, ua, doc, sources, paths);
  return 0;
}

}  // namespace qvtool
