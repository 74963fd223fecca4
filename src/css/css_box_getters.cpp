// The box getters that the computed style leaves to this unit: border colours and widths per
// side, box sizing, the table border spacing and the corner radii; and the lookup rules that
// all getters of this unit share (own and inherited keywords and lengths, percent bases).
#include <algorithm>

#include "css/css_shorthands.h"
#include "css/css_style_getters.h"
#include "css/styled_node.h"

namespace qv {

// ---- Lookup rules -------------------------------------------------------------------------

namespace getter_lookup {

int32_t StoredOrdinal(const TCSSValue* V, int32_t Default, int32_t Count) {
  if (!V || V->Tokens.empty()) return Default;
  uint32_t o = V->Tokens[0].Color();
  if (V->Inherit || o == CSSInheritValue) return -1;
  return o < uint32_t(Count) ? int32_t(o) : Default;
}

PCSSValue FirstOwnValue(const TBaseElementStyle& S, TCSSProperty A, TCSSProperty B) {
  for (PCSSValue v : S.FProps) {
    if (!v || !v->PropRec) continue;
    TCSSProperty id = v->PropRec->Id;
    if (id == A || id == B) return v;
  }
  return nullptr;
}

int32_t OwnKeyword(TBaseElementStyle& S, TCSSProperty Prop, int32_t Default, int32_t Count) {
  // An inherit marker asks the parent the same question; the walk ends at an element that
  // does not set the property or at the root.
  for (TBaseElementStyle* st = &S; st; st = st->ParentStyle()) {
    if (!st->HasProp(Prop)) return Default;
    int32_t o = StoredOrdinal(st->FindOwnProp(Prop), Default, Count);
    if (o >= 0) return o;
  }
  return Default;
}

int32_t InheritedKeyword(TBaseElementStyle& S, TCSSProperty Prop, int32_t Default,
                         int32_t Count) {
  for (TBaseElementStyle* st = &S; st; st = st->ParentStyle()) {
    if (!st->HasProp(Prop)) continue;
    int32_t o = StoredOrdinal(st->FindOwnProp(Prop), Default, Count);
    if (o >= 0) return o;
  }
  return Default;
}

TMeasure OwnLength(TBaseElementStyle& S, TCSSProperty Prop, const float* Base) {
  TMeasure m;
  S.GetMeasureProp(Prop, m, Base, false, true);
  return m;
}

TMeasure InheritedLength(TBaseElementStyle& S, TCSSProperty Prop, const float* Base) {
  TMeasure m;
  S.GetMeasureProp(Prop, m, Base, true, true);
  // The value may come from an ancestor; it is resolved against this element.
  m.Style = &S;
  m.Parent = Base;
  return m;
}

const float* ElementWidth(const TBaseElementStyle& S) {
  return S.FElement ? &S.FElement->InnerWidth : nullptr;
}

const float* ElementHeight(const TBaseElementStyle& S) {
  return S.FElement ? &S.FElement->InnerHeight : nullptr;
}

const float* ContainerWidth(const TBaseElementStyle& S) {
  return S.FElement && S.FElement->Container ? &S.FElement->Container->InnerWidth : nullptr;
}

const float* ContainerHeight(const TBaseElementStyle& S) {
  return S.FElement && S.FElement->Container ? &S.FElement->Container->InnerHeight : nullptr;
}

TMeasure PixelMeasure(TBaseElementStyle& S, float Value, TMeasureFlags Flags) {
  TMeasure m;
  m.Init(&S);
  m.FMUnit = muPX;
  m.FValue = Value;
  m.Flags = Flags;
  return m;
}

bool IsNumeric(const TCSSToken& T) {
  return T.CType == ctNumber || T.CType == ctPercentage || T.CType == ctDimension;
}

bool ReadNamedColor(TCSSTokenSequence& TS, uint32_t& Color) {
  // The colour reader answers True for every identifier but leaves the colour alone for a
  // name it does not know; 1 is no ARGB colour the reader gives, so it tells the two apart.
  constexpr uint32_t kNoColor = 1;
  uint32_t c = kNoColor;
  if (!TS.ReadColor(c) || c == kNoColor) return false;
  Color = c;
  return true;
}

void SkipFunction(TCSSTokenSequence& TS) {
  if (TS.Eof || !TS.T || !TS.FPTokens || TS.T->CType != ctFunction) return;
  int32_t end = CSSFunctionEnd(*TS.FPTokens, TS.Index);
  if (end > TS.Index) TS.Next(end - TS.Index);
}

}  // namespace getter_lookup

using namespace getter_lookup;

// ---- Border colours and widths --------------------------------------------------------------

uint32_t BorderTopColor(TBaseElementStyle& S) {
  return S.BorderSideColor(cspBorderTop, cspBorderTopColor, cspBorderTopStyle);
}
uint32_t BorderRightColor(TBaseElementStyle& S) {
  return S.BorderSideColor(cspBorderRight, cspBorderRightColor, cspBorderRightStyle);
}
uint32_t BorderBottomColor(TBaseElementStyle& S) {
  return S.BorderSideColor(cspBorderBottom, cspBorderBottomColor, cspBorderBottomStyle);
}
uint32_t BorderLeftColor(TBaseElementStyle& S) {
  return S.BorderSideColor(cspBorderLeft, cspBorderLeftColor, cspBorderLeftStyle);
}

namespace {

TMeasure SideWidth(TBaseElementStyle& S, TCSSProperty SideProp, TCSSProperty WidthProp,
                   TLineStyle Style) {
  TMeasure m;
  S.BorderSideWidth(SideProp, WidthProp, m);
  m.Style = &S;
  m.Parent = nullptr;  // a border width has no percent base
  if (Style == lsNone || Style == lsHidden) return PixelMeasure(S, 0, {mfNotAuto, mfZero});
  if (m.GetAuto()) return PixelMeasure(S, 3, {mfNotAuto});
  return m;
}

}  // namespace

TMeasure BorderTopWidth(TBaseElementStyle& S) {
  return SideWidth(S, cspBorderTop, cspBorderTopWidth, S.BorderTopStyle());
}
TMeasure BorderRightWidth(TBaseElementStyle& S) {
  return SideWidth(S, cspBorderRight, cspBorderRightWidth, S.BorderRightStyle());
}
TMeasure BorderBottomWidth(TBaseElementStyle& S) {
  return SideWidth(S, cspBorderBottom, cspBorderBottomWidth, S.BorderBottomStyle());
}
TMeasure BorderLeftWidth(TBaseElementStyle& S) {
  return SideWidth(S, cspBorderLeft, cspBorderLeftWidth, S.BorderLeftStyle());
}

TBoxSizing BoxSizing(TBaseElementStyle& S) {
  return TBoxSizing(OwnKeyword(S, cspBoxSizing, bsContentbox, BoxSizingNames.Count));
}

// ---- Border spacing -------------------------------------------------------------------------

TMeasure BorderSpacingX(TBaseElementStyle& S) {
  return OwnLength(S, cspBorderSpacing, ElementHeight(S));
}

TMeasure BorderSpacingY(TBaseElementStyle& S) {
  TMeasure m;
  m.Init(&S);
  m.FMUnit = muPX;
  m.Flags = TMeasureFlags{mfInitial};
  if (!S.HasProp(cspBorderSpacing)) return m;
  m.Parent = ElementHeight(S);
  PCSSValue v = S.FindOwnProp(cspBorderSpacing);
  if (!v || v->Tokens.empty()) return m;
  TCSSTokenSequence ts;
  ts.Init(&v->Tokens);
  if (v->Tokens.size() > 1 && IsNumeric(v->Tokens[1])) ts.Next();
  m.Decode(ts);
  if (m.Calc) m.SetAuto(true);  // a calc() here is not kept alive by any rule
  return m;
}

// ---- Corner radii ---------------------------------------------------------------------------

namespace {

// Reads a radius value: RX from the first token, RY after a slash, else a copy of RX.
void DecodeRadius(TCSSValue& V, TMeasure& RX, TMeasure& RY) {
  if (V.Tokens.empty()) return;
  TCSSTokenSequence ts;
  ts.Init(&V.Tokens);
  RX.Decode(ts);
  if (RX.Calc) RX.SetAuto(true);  // the sequence's tokens are not calc() storage
  if (ts.Next() && ts.T->CType == ctSlash && ts.Next()) {
    RY.Decode(ts);
    if (RY.Calc) RY.SetAuto(true);
  } else {
    RY.Assign(RX);  // the vertical radius copies the horizontal one, percent base included
  }
}

// A percentage, auto, zero or calc() radius in pixels against its base; the base itself is
// not handed out.
void ResolveRadius(TMeasure& M) {
  if (M.FMUnit == muPercent || M.GetAuto() || M.Flags.Contains(mfZero) || M.Calc) {
    float px = M.Px();
    M.FValue = px;
    M.FMUnit = muPX;
    M.Flags = TMeasureFlags{mfNotAuto};
    if (px == 0) M.Flags.Include(mfZero);
    M.Calc = nullptr;
  }
  M.Parent = nullptr;
}

void CornerRadius(TBaseElementStyle& S, TCSSProperty Corner, TMeasure& RX, TMeasure& RY) {
  RX = PixelMeasure(S, 0, {mfNotAuto, mfInitial});
  RY = RX;
  if (!S.HasProp(cspBorderRadius) && !S.HasProp(Corner)) return;
  TStyledHTMLNode* e = S.FElement;
  // The border box: the percent bases of the two radii, alive for this call only.
  float width = 0, height = 0;
  if (e) {
    width = e->InnerWidth + e->GetPaddingLeft() + e->GetPaddingRight() + e->BorderLeft +
            e->BorderRight;
    height = e->InnerHeight + e->PaddingTop + e->PaddingBottom + e->BorderTop + e->BorderBottom;
  }
  float tv = 0;
  if (S.GetTransitionValue(cspBorderRadius, tv) || S.GetTransitionValue(Corner, tv)) {
    float px = S.Zoom != 0 ? tv / S.Zoom : tv;
    RX = PixelMeasure(S, px, {mfNotAuto});
    RY = RX;
    return;
  }
  // The heaviest value decides, whether it is the shorthand or the corner's own property.
  if (PCSSValue v = FirstOwnValue(S, cspBorderRadius, Corner)) {
    RX.Parent = &width;
    RY.Parent = &height;
    DecodeRadius(*v, RX, RY);
  }
  ResolveRadius(RX);
  ResolveRadius(RY);
}

}  // namespace

void BorderTopLeftRadius(TBaseElementStyle& S, TMeasure& RX, TMeasure& RY) {
  CornerRadius(S, cspBorderTopLeftradius, RX, RY);
}
void BorderTopRightRadius(TBaseElementStyle& S, TMeasure& RX, TMeasure& RY) {
  CornerRadius(S, cspBorderTopRightRadius, RX, RY);
}
void BorderBottomLeftRadius(TBaseElementStyle& S, TMeasure& RX, TMeasure& RY) {
  CornerRadius(S, cspBorderBottomLeftRadius, RX, RY);
}
void BorderBottomRightRadius(TBaseElementStyle& S, TMeasure& RX, TMeasure& RY) {
  CornerRadius(S, cspBorderBottomRightRadius, RX, RY);
}

void BorderRadius(TBaseElementStyle& S, TMeasure& RX, TMeasure& RY) {
  RX = PixelMeasure(S, 0, {mfNotAuto, mfInitial});
  RY = RX;
  if (!S.HasProp(cspBorderTopLeftradius) && !S.HasProp(cspBorderRadius)) return;
  const float* base = nullptr;
  if (TStyledHTMLNode* e = S.FElement)
    base = e->InnerWidth > e->InnerHeight ? &e->InnerWidth : &e->InnerHeight;
  RX.Parent = RY.Parent = base;
  float tv = 0;
  if (S.GetTransitionValue(cspBorderRadius, tv) ||
      S.GetTransitionValue(cspBorderTopLeftradius, tv)) {
    RX = PixelMeasure(S, tv, {mfNotAuto});
    RX.Parent = base;
    RY = RX;
    return;
  }
  if (PCSSValue v = FirstOwnValue(S, cspBorderRadius, cspBorderTopLeftradius))
    DecodeRadius(*v, RX, RY);
}

}  // namespace qv
