// TElement: its generated content. The style pass gives an element up to two generated boxes,
// ::before and ::after, styled from their own rules on top of the element's inherited values;
// their content (strings, attr(), counter(), counters(), page numbers) becomes one text or
// picture child. ::marker rules with content give a list item its marker text.
#include <algorithm>

#include "css/css_cascade.h"
#include "css/css_style_getters.h"
#include "css/css_style_sheet.h"
#include "css/css_user_agent_sheet.h"
#include "layout/document.h"
#include "layout/element.h"
#include "layout/flow.h"
#include "layout/replaced_elements.h"
#include "layout/text_element.h"
#include "rtl/enums.h"
#include "rtl/numbers.h"

namespace qv {

namespace {

// Generated text is bounded, as is the walk that looks counters up.
constexpr size_t MaxGeneratedText = 65536;
constexpr int32_t MaxCounterWalk = 1 << 16;

// Before a generated box or its content goes: the flows that may chain its runs (the owner's
// own, the owner's container's, the document's) are emptied until the next layout.
void ResetContainerFlow(TElement* E) {
  if (E->SelfFlow) E->SelfFlow->Reset();
  if (auto* c = AsElement(E->Container); c && c->SelfFlow) c->SelfFlow->Reset();
  if (E->Document) {
    E->Document->MarkNeedsLayout();
    if (E->Document->SelfFlow) E->Document->SelfFlow->Reset();
  }
}

// The container of a generated box as the document's style walk sets it.
void SetContainer(TElement* E) {
  TElement* p = E->GetParent();
  if (!p) return;
  E->Container = (p != E->Document && p->FStyle && p->FStyle->FDisplay == dsInline && !p->IsFloated())
                     ? p->Container
                     : p;
}

// The rules of one pseudo-element group that match E, from the user-agent sheet and Styles.
void Matches(TElement* E, TCSSStyleSheet* Styles, std::unique_ptr<TCSSStyleMaps> TCSSStyleSheet::*Group,
             TCSSPseudoClass Which, TCSSWeightList& WL) {
  int32_t width = E->Document && E->Document->ClientWidth > 0 ? E->Document->ClientWidth : 800;
  // The rules of the group name the pseudo-element; the element's own state is added by the
  // matching itself.
  TCSSPseudo state;
  state.Include(Which);
  TCSSStyleSheet& ua = DefaultStyleSheet();
  if ((ua.*Group)) ua.GetElementSelectors(E, WL, (ua.*Group).get(), state, cmScreen, width, width);
  if (Styles && (Styles->*Group))
    Styles->GetElementSelectors(E, WL, (Styles->*Group).get(), state, cmScreen, width, width);
}

// Styles Target as a generated box of Owner: the owner's inherited values, then the rules.
void StyleGenerated(TElement* Owner, TElement* Target, TCSSWeightList& WL) {
  TBaseElementStyle& s = *Target->FStyle;
  s.SaveLastProps();
  Target->ResetStyle(false);
  s.Inherit(*Owner->FStyle);
  s.IntFontSize = Owner->FStyle->IntFontSize;
  s.AssignProps(WL, false);
}

// The list style named after a comma in counter(name, style); decimal when none or unknown.
TListStyleType CounterStyle(const TCSSTokens& T, size_t NameAt, size_t End) {
  for (size_t i = NameAt + 1; i < End; ++i) {
    if (T[i].CType == ctSpace) continue;
    if (T[i].CType != ctComma) break;
    for (size_t k = i + 1; k < End; ++k) {
      if (T[k].CType == ctSpace) continue;
      if (T[k].CType != ctIdent) break;
      int32_t v = ListStyleTypeNames.FindKeyword(u"lst", T[k].Name.str());
      return v >= 0 ? TListStyleType(v) : lstDecimal;
    }
    break;
  }
  return lstDecimal;
}

// The token after the comma of counters(name, separator): its text.
String CounterSeparator(const TCSSTokens& T, size_t NameAt, size_t End) {
  for (size_t i = NameAt + 1; i < End; ++i) {
    if (T[i].CType == ctSpace) continue;
    if (T[i].CType != ctComma) break;
    for (size_t k = i + 1; k < End; ++k)
      if (T[k].CType != ctSpace) return T[k].CType == ctClosePar ? String() : T[k].Name.str();
    break;
  }
  return String();
}

// The first value of counter Name on Owner, its previous siblings (nearest first) and then
// up through the parents; False when none has it.
bool FindCounter(TElement* Owner, const String& Name, int32_t& Value, int32_t& Steps, THtNode** At) {
  for (THtNode* level = Owner; level && Steps < MaxCounterWalk; level = level->FParent)
    for (THtNode* n = level; n && Steps < MaxCounterWalk; n = n->PreviousSibling(), ++Steps) {
      auto* sn = dynamic_cast<TStyledHTMLNode*>(n);
      if (!sn) continue;
      for (const TCSSCounter& c : sn->Counters)
        if (c.Name == Name) {
          Value = c.Value;
          if (At) *At = n;
          return true;
        }
    }
  return false;
}

}  // namespace

void TElement::FreePseudoElements() {
  for (TStyledHTMLNode** f : {&Before, &After}) {
    if (!*f) continue;
    TStyledHTMLNode* p = *f;
    *f = nullptr;
    p->FParent = nullptr;
    delete p;
  }
}

String TElement::GenerateContent(TElement* Owner, TElement* Target) {
  String r;
  if (!Owner || !Target || !Target->FStyle) return r;
  PCSSValue v = Target->FStyle->FindOwnProp(cspContent);
  if (!v) return r;
  const TCSSTokens& T = v->Tokens;
  const size_t n = T.size();
  auto append = [&](const String& s) {
    if (r.size() < MaxGeneratedText) r += s.substr(0, MaxGeneratedText - r.size());
  };
  for (size_t i = 0; i < n; ++i) {
    const TCSSToken& t = T[i];
    if (t.CType == ctIdent) {
      if (t.Name == u"none")
        r.clear();
      else
        append(t.Name.str());
      continue;
    }
    if (t.CType == ctString) {
      append(t.Name.str());
      continue;
    }
    if (t.CType != ctFunction) continue;
    // The function's arguments run from after its opening parenthesis (a token of its own)
    // to its closing one.
    size_t args = i + 1;
    if (args < n && T[args].CType == ctOpenPar) ++args;
    size_t end = args;
    for (int32_t level = 0; end < n; ++end) {
      if (T[end].CType == ctFunction || T[end].CType == ctOpenPar) ++level;
      if (T[end].CType == ctClosePar && level-- == 0) break;
    }
    size_t nameAt = args;
    while (nameAt < end && T[nameAt].CType == ctSpace) ++nameAt;
    const String name = nameAt < end ? T[nameAt].Name.str() : String();
    const String fn = t.Name.str();
    if (fn == u"attr") {
      append(Owner->GetAttribute(name));
    } else if (fn == u"counter") {
      TListStyleType style = CounterStyle(T, nameAt, end);
      if (name == u"page") {
        append(rtl::IntToStr(int64_t(Owner->Document ? Owner->Document->Page : 0) + 1));
      } else if (name == u"pagecount") {
        append(u"$$|$#");
      } else if (name == u"list-item") {
        int32_t start = 1;
        // The list: the item's parent (its container is set only after its style).
        if (TElement* c = Owner->GetParent()) {
          String s = rtl::Trim(c->GetAttribute(u"start"));
          int64_t parsed = 0;
          if (!s.empty() && rtl::TryStrToInt64(s, parsed) && parsed > -(1 << 30) && parsed < (1 << 30))
            start = int32_t(parsed);
        }
        append(ListCounterText(style, int32_t(std::min<int64_t>(int64_t(start) + Owner->TagIndex(), 1 << 30))));
      } else {
        int32_t value = 0, steps = 0;
        if (FindCounter(Owner, name, value, steps, nullptr)) append(ListCounterText(style, value));
      }
    } else if (fn == u"counters") {
      const String sep = CounterSeparator(T, nameAt, end);
      String s;
      bool any = false;
      int32_t steps = 0, value = 0;
      THtNode* at = nullptr;
      for (TElement* from = Owner; from && steps < MaxCounterWalk;) {
        if (!FindCounter(from, name, value, steps, &at)) break;
        s = any ? rtl::IntToStr(value) + sep + s : rtl::IntToStr(value);
        any = true;
        if (s.size() > MaxGeneratedText) break;
        // After a match the walk goes on at the parent of the node that held it.
        from = AsElement(at ? at->FParent : nullptr);
      }
      append(s);
    }
    i = end;
  }
  return r;
}

void TElement::UpdatePseudoElement(TStyledHTMLNode*& Field, TCSSWeightList& WL) {
  const bool had = Field != nullptr;
  if (WL.Count() == 0) {
    if (Field) {
      ResetContainerFlow(this);
      TStyledHTMLNode* p = Field;
      Field = nullptr;
      p->FParent = nullptr;
      delete p;
    }
  } else {
    auto* pe = AsElement(Field);
    if (!pe) {
      pe = new TElement();
      pe->SetTag(&Field == &Before ? u"::before" : u"::after");
      pe->TagType = htIdent;
      pe->FParent = this;
      pe->Document = Document;
      Field = pe;
    }
    pe->Index = Index;
    pe->Depth = Depth + 1;
    StyleGenerated(this, pe, WL);
    // Its own CSS animation and transitions, as any element's (the keyframes are the document's).
    pe->ApplyCSSAnimation(Document ? &Document->Styles : nullptr);
    if (had) pe->ApplyTransitions();
    pe->FStyle->FLastProps.clear();
    String content;
    const bool stylePass = Document && Document->InStylePass;
    if (pe->FStyle->HasProp(cspContent) && stylePass)
      content = GenerateContent(this, pe);
    else if (!stylePass)
      content = pe->Content();
    pe->FContent = content;
    pe->AdjustComputedStyle();
    SetContainer(pe);
    pe->CalcBoxSides();
    pe->ClampBoxSides();
    TBaseElementStyle& s = *pe->FStyle;
    if (s.BackgroundPresent())
      pe->Flags.Include(efHasBackground);
    else
      pe->Flags.Exclude(efHasBackground);
    if (s.BorderPresent())
      pe->Flags.Include(efHasBorder);
    else
      pe->Flags.Exclude(efHasBorder);
    const bool visible = s.FDisplay != dsNone && s.Visibility != cvHidden && (!GetParent() || Flags.Contains(efVisible));
    if (visible)
      pe->Flags.Include(efVisible);
    else
      pe->Flags.Exclude(efVisible);
    pe->Flags.Include(efStyleCalculated);
    TCSSStyleSheet* sheet = Document ? &Document->Styles : nullptr;
    TElement* child = pe->ChildCount() > 0 ? pe->GetChild(0) : nullptr;
    if (content.empty()) {
      // Nothing is generated: no child either.
      if (child) {
        ResetContainerFlow(this);
        pe->DeleteAllChildren();
      }
    } else if (content.compare(0, 10, u"data:image") == 0) {
      auto* img = dynamic_cast<TImageElement*>(child);
      if (!img) {
        if (pe->ChildCount() > 0) {
          ResetContainerFlow(this);
          pe->DeleteAllChildren();
        }
        img = static_cast<TImageElement*>(pe->AddChild(&TImageElement::ClassRef));
        img->SetTag(u"img");
        img->TagType = htIdent;
      }
      img->SetUrlField(content);
      img->CalcStyle(sheet);
      SetContainer(img);
      img->CalcBoxSides();
      img->ClampBoxSides();
    } else {
      if (!child || !child->IsText()) {
        if (pe->ChildCount() > 0) {
          ResetContainerFlow(this);
          pe->DeleteAllChildren();
        }
        child = AsElement(pe->AddChild(&TTextElement::ClassRef));
      }
      if (child) {
        if (child->Content() != content) child->SetContent(content);
        child->CalcStyle(sheet);
        SetContainer(child);
      }
    }
    if (pe->IsOutOfFlow() || pe->IsFloated())
      if (THtLineBlock* b = pe->FirstRun()) b->Flags.Include(trfOutofFlow);
  }
  if (had != (Field != nullptr) && Document) {
    Document->MarkNeedsLayout();
    Document->InvalidatePaint();
  }
}

void TElement::UpdatePseudoElements() {
  if (!Document || !FStyle || IsText() || Depth >= MaxElementDepth) return;
  TCSSStyleSheet* sheet = &Document->Styles;
  TCSSWeightList before, after;
  if (!Hidden() && !IsReplacedElement()) {
    Matches(this, sheet, &TCSSStyleSheet::Before, pcBefore, before);
    Matches(this, sheet, &TCSSStyleSheet::After, pcAfter, after);
  }
  UpdatePseudoElement(Before, before);
  UpdatePseudoElement(After, after);
  // The marker of a list item: its content rules give the text drawn in front of the item.
  ClearMarkerContent();
  if (!Hidden() && FStyle->FDisplay == dsListItem) {
    TCSSWeightList marker;
    Matches(this, sheet, &TCSSStyleSheet::Marker, pcMarker, marker);
    if (marker.Count() > 0 && Document->InStylePass) {
      TElement m;
      m.FParent = this;
      m.Document = Document;
      StyleGenerated(this, &m, marker);
      if (m.FStyle->HasProp(cspContent)) {
        SetMarkerContent(GenerateContent(this, &m));
      }
      m.FParent = nullptr;
    }
  }
}

}  // namespace qv
