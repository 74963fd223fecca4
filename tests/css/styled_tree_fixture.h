// A small styled document for the styled-node tests: HTML parsed into styled nodes, every
// attribute passed through ParseAttribute as the layout engine does when it takes a node's
// attributes over, and a style computation in the layout engine's order (reset, inherit, own
// sheet, document rules, AssignProps, font size, container).
#pragma once

#include <functional>
#include <vector>

#include "css/css_style_sheet.h"
#include "css/styled_node.h"
#include "markup/attributes.h"

namespace qv::test {

class TStyledTree {
 public:
  explicit TStyledTree(const String& Html, const String& Css = String()) {
    Root.Parse(Html);
    if (!Css.empty()) Sheet.Parse(Css);
    ForEach([](TStyledHTMLNode* n) {
      n->CreateStyle();
      if (THtAttributes* a = n->Attributes())
        for (int32_t i = 0; i < a->Count; ++i) n->ParseAttribute(a->GetName(i), a->GetValue(i));
    });
    Compute();
  }

  // Computes every style again, parents before children.
  void Compute() {
    ForEach([this](TStyledHTMLNode* n) {
      if (!n->FStyle) n->CreateStyle();
      TBaseElementStyle& s = *n->FStyle;
      n->ResetStyle(false);
      if (TStyledHTMLNode* p = n->StyledParent())
        if (p->FStyle) s.Inherit(*p->FStyle);
      if (!n->Flags.Contains(efSelfStyleProcessed)) {
        n->FreeSelfStyleSheet();
        n->BuildSelfStyleSheet();
      }
      TCSSWeightList wl;
      if (Sheet.Main) Sheet.GetElementSelectors(n, wl, Sheet.Main.get(), TCSSPseudo());
      n->SelfStyleSheet->GetAllSelectors(wl);
      s.AssignProps(wl, false);
      s.IntFontSize = 16;
      n->FindContainer();
      n->Flags.Include(efStyleCalculated);
    });
  }

  void ForEach(const std::function<void(TStyledHTMLNode*)>& F) {
    for (THtNode* n = &Root; n; n = n->NextNode())
      if (auto* s = dynamic_cast<TStyledHTMLNode*>(n)) F(s);
  }

  // The first node with the id, or else with the tag, in document order.
  TStyledHTMLNode* Get(const String& IdOrTag) {
    TStyledHTMLNode* byTag = nullptr;
    for (THtNode* n = &Root; n; n = n->NextNode()) {
      auto* s = dynamic_cast<TStyledHTMLNode*>(n);
      if (!s) continue;
      if (s->GetAttribute(u"id") == IdOrTag) return s;
      if (!byTag && s->FTag == IdOrTag) byTag = s;
    }
    return byTag;
  }

  TBaseElementStyle& Style(const String& IdOrTag) { return *Get(IdOrTag)->FStyle; }

  // The first token's text of the element's own value of a property; empty when unset.
  String Value(const String& IdOrTag, TCSSProperty Prop) {
    PCSSValue v = Style(IdOrTag).FindOwnProp(Prop);
    if (!v || v->Tokens.empty()) return String();
    String r;
    for (const TCSSToken& t : v->Tokens) {
      if (!r.empty()) r += u' ';
      r += t.Name;
    }
    return r;
  }

  TStyledHTMLNode Root;
  TCSSStyleSheet Sheet;
};

}  // namespace qv::test
