// The layout-mode getters: flexible boxes, multi-column text, overflow and floating, table
// layout, paging for print and the interactive properties. Mostly own keywords; the column
// rule, the page selection and the page size are read from the value's tokens.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "css/css_style_getters.h"
#include "css/styled_node.h"
#include "foundation/string_routines.h"

namespace qv {

using namespace getter_lookup;

namespace {

// The number of the own value's first token, when that is a number.
bool OwnNumber(TBaseElementStyle& S, TCSSProperty Prop, float& Value) {
  if (!S.HasProp(Prop)) return false;
  PCSSValue v = S.FindOwnProp(Prop);
  if (!v || v->Tokens.empty() || !IsNumeric(v->Tokens[0])) return false;
  Value = v->Tokens[0].AsFloat();
  return true;
}

// The ordinal of the first own entry of either property (the axis or its shorthand).
TElementOverflow Overflow(TBaseElementStyle& S, TCSSProperty Axis) {
  for (TBaseElementStyle* st = &S; st; st = st->ParentStyle()) {
    if (!st->HasProp(Axis) && !st->HasProp(cspOverflow)) return eoVisible;
    PCSSValue v = FirstOwnValue(*st, Axis, cspOverflow);
    if (!v) continue;
    int32_t o = StoredOrdinal(v, eoVisible, ElementOverflowNames.Count);
    if (o >= 0) return TElementOverflow(o);
    // An inherit marker: the parent's answer.
  }
  return eoVisible;
}

// Whether the text is an integer as a page number is written: optional sign, digits.
bool IsIntegerText(StringView s) {
  size_t i = (!s.empty() && (s[0] == u'-' || s[0] == u'+')) ? 1 : 0;
  if (i >= s.size()) return false;
  for (; i < s.size(); ++i)
    if (s[i] < u'0' || s[i] > u'9') return false;
  return true;
}

}  // namespace

// ---- Flexible boxes -------------------------------------------------------------------------

TCSSFlexDirection FlexDirection(TBaseElementStyle& S) {
  return TCSSFlexDirection(OwnKeyword(S, cspFlexDirection, fdRow, CSSFlexDirectionNames.Count));
}

TCSSFlexWrap FlexWrap(TBaseElementStyle& S) {
  return TCSSFlexWrap(OwnKeyword(S, cspFlexWrap, fwNowrap, CSSFlexWrapNames.Count));
}

TCSSJustifyContent JustifyContent(TBaseElementStyle& S) {
  return TCSSJustifyContent(
      OwnKeyword(S, cspJustifyContent, jcFlexStart, CSSJustifyContentNames.Count));
}

TCSSAlignItems AlignItems(TBaseElementStyle& S) {
  return TCSSAlignItems(OwnKeyword(S, cspAlignItems, aiNormal, CSSAlignItemsNames.Count));
}

TCSSAlignItems AlignSelf(TBaseElementStyle& S) {
  return TCSSAlignItems(OwnKeyword(S, cspAlignSelf, aiInherit, CSSAlignItemsNames.Count));
}

TMeasure FlexBasis(TBaseElementStyle& S) { return OwnLength(S, cspFlexBasis, ContainerWidth(S)); }

float FlexGrow(TBaseElementStyle& S) {
  float v = 0;
  return OwnNumber(S, cspFlexGrow, v) ? v : 0;
}

float FlexShrink(TBaseElementStyle& S) {
  float v = 1;
  return OwnNumber(S, cspFlexShrink, v) ? v : 1;
}

// ---- Columns --------------------------------------------------------------------------------

int32_t ColumnCount(TBaseElementStyle& S) {
  float v = 0;
  if (!OwnNumber(S, cspColumnCount, v)) return 1;
  // A count from a document may be any number: it stops at the ends of the integer range.
  return SaturatedRound(double(v));
}

TMeasure ColumnWidth(TBaseElementStyle& S) { return OwnLength(S, cspColumnWidth, ElementWidth(S)); }

TMeasure ColumnGap(TBaseElementStyle& S) {
  TMeasure m = OwnLength(S, cspColumnGap, ElementWidth(S));
  if (m.GetAuto()) {
    m.FValue = 1;
    m.FMUnit = muEM;
    m.Flags = TMeasureFlags{mfNotAuto};
    m.Calc = nullptr;
  }
  return m;
}

TCSSColumnRule ColumnRule(TBaseElementStyle& S) {
  TCSSColumnRule r;
  r.Width = PixelMeasure(S, 0, {mfInitial});
  if (!S.HasProp(cspColumnRule)) return r;
  PCSSValue v = S.FindOwnProp(cspColumnRule);
  if (!v) return r;
  r.Width.Parent = ElementWidth(S);
  TCSSTokenSequence ts;
  ts.Init(&v->Tokens);
  for (; !ts.Eof && ts.T->CType != ctComma; ts.Next()) {
    const TCSSToken& t = *ts.T;
    switch (t.CType) {
      case ctIdent: {
        int32_t ls = LineStyleNames.FindKeyword(u"ls", t.Name);
        if (ls >= 0) {
          r.Style = TLineStyle(ls);
        } else if (t.Name == u"thin" || t.Name == u"thick") {
          r.Width.Decode(ts);
        } else {
          ts.ReadColor(r.Color);
        }
        break;
      }
      case ctHash:
      case ctFunction: {
        int32_t at = ts.Index;
        ts.ReadColor(r.Color);
        if (ts.Index == at) SkipFunction(ts);
        break;
      }
      case ctNumber:
      case ctPercentage:
      case ctDimension:
        r.Width.Decode(ts);
        break;
      default:
        break;
    }
  }
  return r;
}

// ---- Overflow, floats, tables ---------------------------------------------------------------

TElementOverflow OverflowX(TBaseElementStyle& S) { return Overflow(S, cspOverflowX); }
TElementOverflow OverflowY(TBaseElementStyle& S) { return Overflow(S, cspOverflowY); }

TFloat Float(TBaseElementStyle& S) { return TFloat(OwnKeyword(S, cspFloat, fNone, FloatNames.Count)); }

TCSSTableLayout TableLayout(TBaseElementStyle& S) {
  return TCSSTableLayout(OwnKeyword(S, cspTableLayout, tlAuto, CSSTableLayoutNames.Count));
}

TBorderCollapse BorderCollapse(TBaseElementStyle& S) {
  return TBorderCollapse(
      InheritedKeyword(S, cspBorderCollapse, bcSeparate, BorderCollapseNames.Count));
}

// ---- Paging ---------------------------------------------------------------------------------

TCSSPageBreak PageBreakBefore(TBaseElementStyle& S) {
  return TCSSPageBreak(OwnKeyword(S, cspPageBreakBefore, pbAuto, CSSPageBreakNames.Count));
}

TCSSPageBreak PageBreakAfter(TBaseElementStyle& S) {
  return TCSSPageBreak(OwnKeyword(S, cspPageBreakAfter, pbAuto, CSSPageBreakNames.Count));
}

TCSSPageBreak PageBreakInside(TBaseElementStyle& S) {
  for (TBaseElementStyle* st = &S; st; st = st->ParentStyle()) {
    if (st->FElement && st->FElement->FIgnorePageBreakInside) return pbAuto;
    if (!st->HasProp(cspPageBreakInside)) continue;
    int32_t o =
        StoredOrdinal(st->FindOwnProp(cspPageBreakInside), pbAuto, CSSPageBreakNames.Count);
    if (o >= 0) return TCSSPageBreak(o);
    // An inherit marker: the parent's answer.
  }
  return pbAuto;
}

TCSSBreakAfter BreakAfter(TBaseElementStyle& S) {
  return TCSSBreakAfter(OwnKeyword(S, cspBreakAfter, cbaAuto, CSSBreakAfterNames.Count));
}

int32_t Page(TBaseElementStyle& S) {
  if (!S.HasProp(cspPage)) return 0;
  PCSSValue v = S.FindOwnProp(cspPage);
  if (!v || v->Tokens.empty()) return 0;
  const TCSSToken& t = v->Tokens[0];
  StringView s = t.Name;
  if (s == u"first") return CSSPageFirst;
  if (s == u"last") return CSSPageLast;
  if (s == u"odd") return CSSPageOdd;
  if (s == u"even") return CSSPageEven;
  if (s == u"last-") return CSSPageBeforeLast;
  if (t.CType != ctNumber || !IsIntegerText(s)) return 0;
  // The number is the document's: it stops at the ends of the integer range (and its negation
  // at the other end) instead of wrapping.
  int64_t n = SaturatedRound(double(t.AsFloat()));
  if (v->Tokens.size() > 1) n = -n;
  return int32_t(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX));
}

String PageSize(TBaseElementStyle& S) {
  if (!S.HasProp(cspSize)) return String();
  PCSSValue v = S.FindOwnProp(cspSize);
  String r;
  if (!v) return r;
  for (const TCSSToken& t : v->Tokens) {
    if (!r.empty()) r += u' ';
    r += t.Name;
  }
  return r;
}

String RunningBlock(TBaseElementStyle& S) {
  if (!S.HasProp(cspPosition)) return String();
  PCSSValue v = S.FindOwnProp(cspPosition);
  // running ( name ): the name is the third token.
  if (!v || v->Tokens.size() <= 2) return String();
  return v->Tokens[2].Name.str();
}

// ---- Interaction ----------------------------------------------------------------------------

TCSSDraggable Draggable(TBaseElementStyle& S) {
  return TCSSDraggable(OwnKeyword(S, cspDraggable, dgFalse, CSSDraggableNames.Count));
}

TElementResize Resize(TBaseElementStyle& S) {
  return TElementResize(OwnKeyword(S, cspResize, erNone, ElementResizeNames.Count));
}

bool ContentEditable(TBaseElementStyle& S) {
  PCSSValue v = S.FindProp(cspContentEditable, true);
  return !(v && !v->Tokens.empty() && v->Tokens[0].Name == u"false");
}

TCSSAppearance Appearance(TBaseElementStyle& S) {
  return TCSSAppearance(OwnKeyword(S, cspAppearance, caNone, CSSAppearanceNames.Count));
}

}  // namespace qv
