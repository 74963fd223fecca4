// The text and font getters: font size and line height with their own inheritance rules, the
// inherited spacings, alignment resolved by direction, decoration, vertical alignment carried
// through inline elements, colours, wrapping, list markers and opacity.
#include <algorithm>
#include <cmath>

#include "css/css_style_getters.h"
#include "css/styled_node.h"

namespace qv {

using namespace getter_lookup;

namespace {

constexpr float kNormalLineHeight = 1.2f;

bool IsSlash(const TCSSToken& T) { return T.CType == ctSlash || T.Name == u"/"; }

// Copies what a compiled length says (number, unit, flags, calc) into M.
void TakeCompiled(TMeasure& M, const TCSSValue& V) {
  M.FValue = V.Measure.FValue;
  M.FMUnit = V.Measure.FMUnit;
  M.Flags = V.Measure.Flags;
  M.Calc = V.Measure.Calc;
}

TMeasure InitialMeasure(TBaseElementStyle& S) { return PixelMeasure(S, 0, {mfInitial}); }

// The line height used when nothing applies: 1.2 times the font size.
TMeasure NormalLineHeight(TBaseElementStyle& S) {
  TMeasure m = PixelMeasure(S, kNormalLineHeight, {mfNotAuto});
  m.FMUnit = muNone;
  m.Parent = &S.IntFontSize;
  return m;
}

}  // namespace

// ---- Font size and line height --------------------------------------------------------------

TMeasure FontSize(TBaseElementStyle& S) {
  TMeasure r = InitialMeasure(S);
  TBaseElementStyle* parent = S.ParentStyle();
  // em and percentages of a font size refer to the parent's font size (the own one at the root).
  TBaseElementStyle& base = parent ? *parent : S;
  if (S.HasProp(cspFontSize) || S.HasProp(cspFont)) {
    for (PCSSValue v : S.FProps) {
      if (!v || !v->PropRec) continue;
      if (v->PropRec->Id == cspFont) {
        TCSSTokenSequence ts;
        ts.Init(&v->Tokens);
        for (; !ts.Eof && !IsSlash(*ts.T); ts.Next()) {
          if (!IsNumeric(*ts.T)) continue;
          r.Decode(ts);
          r.Style = &base;
          r.Parent = &base.IntFontSize;
          return r;
        }
      } else if (v->PropRec->Id == cspFontSize) {
        if (v->Inherit || v->Measure.Flags.Contains(mfInherit)) {
          if (parent) return FontSize(*parent);
          break;  // inherit at the root: the root's own size
        }
        TakeCompiled(r, *v);
        r.Style = &base;
        r.Parent = &base.IntFontSize;
        return r;
      }
    }
  }
  r = PixelMeasure(S, base.IntFontSize, {mfNotAuto});
  return r;
}

TMeasure LineHeight(TBaseElementStyle& S) {
  const bool quirks = S.FElement && S.FElement->QuirksMode();
  const bool isInline = S.FDisplay == dsInline;
  TBaseElementStyle* st = &S;
  while (st) {
    if (st->HasProp(cspLineHeight) || st->HasProp(cspFont)) {
      for (PCSSValue v : st->FProps) {
        if (!v || !v->PropRec) continue;
        if (v->PropRec->Id == cspLineHeight) {
          if (v->Measure.Flags.Contains(mfInherit)) continue;
          TMeasure r = InitialMeasure(S);
          TakeCompiled(r, *v);
          r.Parent = &S.IntFontSize;
          if (r.Flags == TMeasureFlags{mfNotAuto, mfInitial}) r.FValue = kNormalLineHeight;
          if (!quirks && r.FMUnit == muNone && r.FValue < kNormalLineHeight && isInline)
            r.FValue = kNormalLineHeight;
          return r;
        }
        if (v->PropRec->Id == cspFont) {
          TCSSTokenSequence ts;
          ts.Init(&v->Tokens);
          while (!ts.Eof && !IsSlash(*ts.T)) ts.Next();
          if (ts.Eof) continue;
          TMeasure r = InitialMeasure(S);
          r.Parent = &S.IntFontSize;
          ts.Next();
          r.Decode(ts);
          if (r.Calc) r.SetAuto(true);  // the shorthand's tokens are not calc() storage
          bool dimension = ts.T && (ts.T->CType == ctPercentage || ts.T->CType == ctDimension);
          if (!dimension && !r.Flags.Contains(mfInherit)) r.FMUnit = muNone;
          if (r.Flags.Contains(mfInherit) && !st->ParentStyle()) r.Flags.Include(mfInitial);
          if (!quirks && r.FMUnit == muNone && r.FValue < kNormalLineHeight)
            r.FValue = kNormalLineHeight;
          return r;
        }
      }
    }
    TBaseElementStyle* parent = st->ParentStyle();
    // In quirks mode an inline element does not take a line height from above its block.
    if (!parent || (quirks && isInline && st->FDisplay != dsInline)) break;
    st = parent;
  }
  return NormalLineHeight(S);
}

// ---- Spacings ----------------------------------------------------------------------------------

TMeasure TextIndent(TBaseElementStyle& S) {
  return InheritedLength(S, cspTextIndent, ElementWidth(S));
}

TMeasure LetterSpacing(TBaseElementStyle& S) {
  return InheritedLength(S, cspLetterSpacing, &S.IntFontSize);
}

TMeasure WordSpacing(TBaseElementStyle& S) {
  return InheritedLength(S, cspWordSpacing, &S.IntFontSize);
}

TMeasure TabInterval(TBaseElementStyle& S) { return OwnLength(S, cspTabInterval, ElementWidth(S)); }

// ---- Alignment and decoration ---------------------------------------------------------------

THAlign TextAlign(TBaseElementStyle& S) {
  const THAlign def = S.FElement ? S.FElement->DefaultAlign() : thStart;
  int32_t k = -1;
  bool onTable = false;
  for (TBaseElementStyle* st = &S; st && k < 0; st = st->ParentStyle()) {
    // A table stops the centring of HTML's align=center from reaching its cells; the table's
    // own value counts as behind it.
    if (st->FDisplay == dsTable) onTable = true;
    if (!st->HasProp(cspTextAlign)) continue;
    PCSSValue v = st->FindOwnProp(cspTextAlign);
    if (!v || v->Tokens.empty()) continue;
    uint32_t o = v->Tokens[0].Color();
    if (v->Inherit || o == CSSInheritValue) continue;  // the parent's answer
    if (o >= uint32_t(HAlignNames.Count)) continue;
    if (o == thXCenter && onTable) continue;
    k = int32_t(o);
  }
  THAlign a = k < 0 ? def : THAlign(k);
  if (S.CalculatedDirection == cdRTL) {
    if (a == thStart) a = thRight;
    else if (a == thEnd) a = def;
  } else {
    if (a == thStart) a = def;
    else if (a == thEnd) a = thRight;
  }
  if (a == thStart) a = thLeft;
  else if (a == thEnd) a = thRight;
  return a;
}

TCSSTextTransform TextTransform(TBaseElementStyle& S) {
  return TCSSTextTransform(
      InheritedKeyword(S, cspTextTransform, cttNone, CSSTextTransformNames.Count));
}

TCSSTextDecorationLine TextDecorationLine(TBaseElementStyle& S) {
  return TCSSTextDecorationLine(
      OwnKeyword(S, cspTextDecorationLine, tlNone, CSSTextDecorationLineNames.Count));
}

TCSSTextDecorationStyle TextDecorationStyle(TBaseElementStyle& S) {
  return TCSSTextDecorationStyle(
      OwnKeyword(S, cspTextDecorationStyle, tsSolid, CSSTextDecorationStyleNames.Count));
}

uint32_t TextDecorationColor(TBaseElementStyle& S) {
  uint32_t c = 0;
  if (S.GetColorProp(cspTextDecorationColor, c, false, true)) return c;
  return TextColor(S);
}

uint32_t TextColor(TBaseElementStyle& S) {
  uint32_t c = 0;
  if (S.GetColorProp(cspColor, c, true, true)) return c;
  return S.FElement ? S.FElement->DefaultColor() : 0xFF000000u;
}

TVAlign VerticalAlign(TBaseElementStyle& S) {
  const int32_t count = VAlignNames.Count;
  if (S.HasProp(cspVerticalAlign)) return TVAlign(OwnKeyword(S, cspVerticalAlign, vaBaseLine, count));
  // Without a value of its own, sub and super carry over from the inline ancestors up to the
  // first block; nothing else does.
  for (TBaseElementStyle* p = S.ParentStyle(); p && p->ParentStyle(); p = p->ParentStyle()) {
    if (p->FDisplay != dsInline) break;
    if (!p->HasProp(cspVerticalAlign)) continue;
    TVAlign a = TVAlign(OwnKeyword(*p, cspVerticalAlign, vaBaseLine, count));
    return a == vaSub || a == vaSuper ? a : vaBaseLine;
  }
  return vaBaseLine;
}

// ---- Wrapping, direction, lists, cursor -----------------------------------------------------

TCSSTextOverflow TextOverflow(TBaseElementStyle& S) {
  return TCSSTextOverflow(OwnKeyword(S, cspTextOverflow, toClip, CSSTextOverflowNames.Count));
}

TCSSWordWrap WordWrap(TBaseElementStyle& S) {
  return TCSSWordWrap(InheritedKeyword(S, cspWordWrap, wwNormal, CSSWordWrapNames.Count));
}

TCSSWordBreak WordBreak(TBaseElementStyle& S) {
  return TCSSWordBreak(InheritedKeyword(S, cspWordBreak, wbNormal, CSSWordBreakNames.Count));
}

TCSSHyphens Hyphens(TBaseElementStyle& S) {
  return TCSSHyphens(InheritedKeyword(S, cspHyphens, chNone, CSSHyphensNames.Count));
}

TCSSDirection Direction(TBaseElementStyle& S) {
  return TCSSDirection(InheritedKeyword(S, cspDirection, cdLTR, CSSDirectionNames.Count));
}

TCSSWritingMode WritingMode(TBaseElementStyle& S) {
  return TCSSWritingMode(
      InheritedKeyword(S, cspWritingMode, wmHorizontalTB, CSSWritingModeNames.Count));
}

TListStyleType ListStyleType(TBaseElementStyle& S) {
  return TListStyleType(
      InheritedKeyword(S, cspListStyleType, lstDisk, ListStyleTypeNames.Count));
}

TCSSListStylePosition ListStylePosition(TBaseElementStyle& S) {
  return TCSSListStylePosition(
      InheritedKeyword(S, cspListStylePosition, lspOutside, CSSListStylePositionNames.Count));
}

TCSSCursor Cursor(TBaseElementStyle& S) {
  return TCSSCursor(InheritedKeyword(S, cspCursor, ecAuto, CSSCursorNames.Count));
}

TCSSPointerEvents PointerEvents(TBaseElementStyle& S) {
  return TCSSPointerEvents(
      OwnKeyword(S, cspPointerEvents, peAuto, CSSPointerEventsNames.Count));
}

// ---- Opacity and the rest -------------------------------------------------------------------

float Opacity(TBaseElementStyle& S) {
  float tv = 0;
  if (S.Transitions && S.GetTransitionValue(cspOpacity, tv)) return tv;
  if (!S.HasProp(cspOpacity)) return 1;
  PCSSValue v = S.FindOwnProp(cspOpacity);
  if (!v || v->Tokens.empty()) return 1;
  const TCSSToken& t = v->Tokens[0];
  if (!IsNumeric(t)) return 1;
  float o = t.AsFloat();
  if (t.CType == ctPercentage) o /= 100;
  // Out-of-range opacities are clamped, as CSS computes them; NaN counts as opaque.
  if (std::isnan(o)) return 1;
  return std::clamp(o, 0.0f, 1.0f);
}

PCSSValue TabStops(TBaseElementStyle& S) {
  return S.HasProp(cspTabStops) ? S.FindOwnProp(cspTabStops) : nullptr;
}

THtFontStyles FontStyle(TBaseElementStyle& S) {
  THtFontStyles r = S.CalculatedTextStyle;
  r.Exclude(hfsUnderline);
  r.Exclude(hfsStrikeOut);
  return r;
}

THtFontStyles TextStyle(TBaseElementStyle& S) { return S.CalculatedTextStyle; }

}  // namespace qv
