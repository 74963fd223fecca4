// Layout of the math boxes: sizes from font metrics and text measuring only, every gap and
// shift a fixed fraction of the font height (LineUnit is a tenth of it).
#include <algorithm>
#include <cmath>

#include "elements/math_model.h"
#include "layout/layout_font.h"

namespace qv {

namespace {

// The width of a whole text in a font, as the canvas class measures it.
float MeasureText(const THtCanvasClass* CC, THtFont* F, const String& S) {
  // A missing font or canvas class, an empty text and a non-finite or negative measure all count
  // as width 0, so that no bad number spreads into the sums of the rows.
  if (!CC || !F || S.empty()) return 0;
  THtTextStyle ts;
  float w = CC->MeasureString(S, F, ts, 1, 1, int32_t(S.size()));
  return std::isfinite(w) ? std::max(0.0f, w) : 0.0f;
}

THtFont* FontOfSize(const TMathCalcContext& C, float Size) {
  // Without a font source, or when it yields no font, the context's own font stays in use. The new
  // font has the same family but plain style, and its metrics are filled before anyone reads them.
  if (!C.Fonts || !C.Font) return C.Font;
  Size = std::clamp(Size, MinMathFontSize, MaxMathFontSize);
  THtFont* f = C.Fonts->GetFont(C.Font->Family(), THtFontStyles(), {}, Size);
  if (!f) return C.Font;
  EnsureFontMetrics(*f);
  return f;
}

void MoveTo(TMathElement* E, float Left, float Top) {
  // Keeps the size of the rectangle and changes only its place, whereas SetRect takes the size
  // anew from the box's measures.
  const float w = E->OuterRect.Width(), h = E->OuterRect.Height();
  E->OuterRect = rtl::TRectF(Left, Top, Left + w, Top + h);
}

void SetRect(TMathElement* E, float X, float Y) {
  E->OuterRect = rtl::TRectF(X, Y, X + E->OuterWidth(), Y + E->InnerHeight);
}

bool IsAccentText(const String& V, char16_t Brace) { return V == u"~" || V == u"-" || V == String(1, Brace); }

}  // namespace

// ---- Shared steps ----

TMathCalcContext TMathElement::ScriptContext(const TMathCalcContext& C, bool RoundFirst) {
  TMathCalcContext s = C;
  if (!C.Font) return s;
  // A font height of 20 gives 14.4, or 14 with RoundFirst, unless MinScriptFontSize is larger.
  // Deep nesting therefore stops shrinking at that floor.
  float size = 0.72f * C.Font->Height();
  if (RoundFirst) size = float(RoundInt(size));
  s.Font = FontOfSize(C, std::max(size, MinScriptFontSize));
  return s;
}

void TMathElement::Measure(const TMathCalcContext& C) {
  // Font must be set before Layout, which derives font height and line unit from it; a token
  // replaces it there by its own styled font.
  Font = C.Font;
  CanvasClass = C.CanvasClass;
  InnerWidth = InnerHeight = Ascent = Center = 0;
  TMathCalcContext c = C;
  // A box lays out its content from its own left edge. Layout gets a copy of the context, so its
  // advance of X does not come back here.
  c.X = 0;
  Layout(c);
  OuterRect = rtl::TRectF(0, c.Y, OuterWidth(), c.Y + InnerHeight);
}

// Measures the children First to Last and derives the metrics of Box, without placing them. A is
// the ascent, D the depth below the baseline, Ax and E the extents above and below the axis, and K
// the distance from axis to baseline.
void TMathElement::CalcRow(TMathElement* Box, TMathCalcContext& C, int32_t First, int32_t Last) {
  float W = 0, A = 0, Ax = 0, D = 0, E = 0, K = 0;
  Last = std::min(Last, Box->ElementCount() - 1);
  for (int32_t i = First; i <= Last; ++i) {
    TMathElement* ch = Box->GetElement(i);
    // Cleared for each measured child, so a caller that wants the flag must set it after this
    // call.
    ch->Separate = false;
    ch->Measure(C);
    W += ch->OuterWidth();
    if (ch->VAlign == vaBaseLine) {
      A = std::max(A, ch->Ascent);
      D = std::max(D, ch->InnerHeight - ch->Ascent);
      K = std::max(K, ch->Ascent - ch->Center);
    }
    Ax = std::max(Ax, ch->Center);
    E = std::max(E, ch->InnerHeight - ch->Center);
  }
  Box->InnerWidth = W;
  Box->Center = Ax;
  // No child has an ascent on the baseline, so the row is aligned by its axis alone.
  if (A == 0) {
    Box->VAlign = vaMiddle;
    Box->Ascent = 0;
    Box->InnerHeight = Ax + E;
  } else {
    Box->VAlign = vaBaseLine;
    // Room is made for tall boxes centred on the axis. A text of height 20, ascent 15, centre 10
    // beside a fraction of height 44, centre 22 gives K = 5, Ascent = max(15, 22 + 5) = 27 and
    // height 44. The text then lies at 27 - 15 = 12, with its centre on the axis at 22.
    A = std::max(A, Ax + K);
    D = std::max(D, E - K);
    Box->Ascent = A;
    Box->InnerHeight = std::max(A + D, Ax + E);
  }
}

void TMathElement::PlaceRow(TMathElement* Box, TMathCalcContext& C, int32_t First, int32_t Last) {
  Last = std::min(Last, Box->ElementCount() - 1);
  for (int32_t i = First; i <= Last; ++i) {
    TMathElement* ch = Box->GetElement(i);
    SetRect(ch, C.X, C.Y);
    PlaceVertically(ch, Box->Ascent, Box->Center, ch->OuterWidth());
    C.X += ch->OuterWidth();
  }
}

void TMathElement::PlaceVertically(TMathElement* Child, float AAscent, float Axis, float SlotWidth) {
  // The top is computed afresh, whatever the rectangle held before, but the left is read from it,
  // so the rectangle must be set first. A slot no wider than the child, such as 0, leaves the left
  // as it is.
  const float top = Child->VAlign != vaBaseLine ? Axis - Child->Center : AAscent - Child->Ascent;
  float left = Child->OuterRect.Left;
  const float ow = Child->OuterWidth();
  if (SlotWidth > ow) left += (SlotWidth - ow) / 2;
  MoveTo(Child, left, top);
}

void TMathElement::FitChildren(TMathElement* Box, float MinShift) {
  // Brings all children into the box after scripts were put above or below it. With height 20, a
  // top of -3 and a bottom of 26, shift is 3 and grow 6: everything moves down by 3 and the height
  // becomes 29, just where the lowest bottom now is.
  float shift = MinShift, grow = 0;
  const int32_t n = Box->ElementCount();
  for (int32_t i = 0; i < n; ++i) {
    const rtl::TRectF& r = Box->GetElement(i)->OuterRect;
    if (r.Top < 0) shift = std::max(shift, -r.Top);
    grow = std::max(grow, r.Bottom - Box->InnerHeight);
  }
  if (shift > 0) {
    // Ascent and centre move with the children, or the parent would align the box on its old
    // baseline.
    Box->Ascent += shift;
    Box->Center += shift;
    for (int32_t i = 0; i < n; ++i) {
      TMathElement* ch = Box->GetElement(i);
      MoveTo(ch, ch->OuterRect.Left, ch->OuterRect.Top + shift);
    }
  }
  Box->InnerHeight += shift + grow;
}

void TMathElement::LayoutAsRow(TMathCalcContext& C) {
  const int32_t n = ElementCount();
  CalcRow(this, C, 0, n - 1);
  PlaceRow(this, C, 0, n - 1);
}

// ---- The kinds ----

void TMathElement::Layout(TMathCalcContext C) { LayoutAsRow(C); }

void TMathMrowElement::Layout(TMathCalcContext C) {
  if (ElementCount() > 0) {
    LayoutAsRow(C);
    return;
  }
  // An empty row is a square of the font height, on the baseline.
  const float F = FontHeight();
  InnerWidth = InnerHeight = F;
  Ascent = Font ? Font->Ascent : 0;
  Center = InnerHeight / 2;
  VAlign = vaBaseLine;
}

void TMathTextElement::Layout(TMathCalcContext C) {
  // Without a font the zero measures set by Measure stand.
  if (!C.Font) return;
  THtFontStyles style;
  // An identifier is italic by default, and the variants below replace the style as a whole:
  // "bold" on an mi is upright. "monospace" changes the family and keeps the style.
  if (FTag == u"mi") style.Include(hfsItalic);
  String family;
  const String variant = GetAttribute(u"mathvariant");
  if (variant == u"normal") {
    style = THtFontStyles();
  } else if (variant == u"bold") {
    style = THtFontStyles{hfsBold};
  } else if (variant == u"bold-italic") {
    style = THtFontStyles{hfsBold, hfsItalic};
  } else if (variant == u"monospace") {
    family = u"Courier New";
  }
  if (family.empty()) family = C.Font->Family();
  int32_t size = RoundInt(std::clamp(C.Font->Height(), MinMathFontSize, MaxMathFontSize));
  // Height 20 becomes 14. The check that follows keeps at least size 1.
  if (GetAttribute(u"mathsize") == u"small") size = RoundInt(size * 0.7);
  if (size < 1) size = 1;
  // Stored in the box, so the width and line height below belong to the same font.
  Font = CreateFont(C, style, family, size);
  const String t = Text();
  InnerWidth = MeasureText(C.CanvasClass, Font, t);
  InnerHeight = Font ? Font->LineHeight : 0;
  Ascent = Font ? Font->Ascent : 0;
  Center = InnerHeight / 2;
  VAlign = vaBaseLine;
}

void TMathPlaceholderElement::Layout(TMathCalcContext C) {
  const float F = FontHeight();
  InnerWidth = InnerHeight = F;
  Ascent = Font ? Font->Ascent : 0;
  Center = InnerHeight / 2;
  VAlign = vaBaseLine;
}

// The layouts of msup and msub: the base measured as a row (InMain set meanwhile, so that it keeps
// the full size), the script beside its right edge, its baseline and centre at Factor times the
// row's ascent and centre.
static void LayoutOneScript(TMathElement* E, TMathCalcContext C, bool& InMain, bool Sub, float Factor) {
  const int32_t n = E->ElementCount();
  if (n == 0) return;
  InMain = true;
  // Clears the base's Separate flag and sets the metrics of E from the base alone; the script's
  // share is added below.
  TMathElement::CalcRow(E, C, 0, 0);
  InMain = false;
  if (n == 1) return;
  TMathElement::PlaceRow(E, C, 0, 0);
  TMathElement* base = E->GetElement(0);
  TMathElement* script = E->GetElement(1);
  script->Separate = true;
  // msub rounds the script size to whole pixels first and msup does not: from height 20, 14
  // against 14.4.
  script->Measure(TMathElement::ScriptContext(C, Sub));
  // The script moves back over the base's right margin, so it starts where the base's content
  // ends.
  SetRect(script, base->OuterWidth() - base->MarginRight, C.Y);
  E->InnerWidth += script->InnerWidth;
  // With a row ascent of 15, msup puts the script's baseline at 10.5. A script ascent of 11 then
  // gives a top of -0.5, and FitChildren moves both children down by 0.5. msub puts the baseline
  // at 18.
  TMathElement::PlaceVertically(script, Factor * E->Ascent, Factor * E->Center, script->OuterWidth());
  TMathElement::FitChildren(E, 0);
}

void TMathSupElement::Layout(TMathCalcContext C) { LayoutOneScript(this, C, FInMain, false, 0.7f); }

float TMathSupElement::ScaleFactor() {
  const float p = TMathElement::ScaleFactor();
  // Full scale holds only while the base is being measured; at other times the factor is the one
  // ScriptContext applies to fonts.
  return FInMain ? p : 0.72f * p;
}

void TMathSubElement::Layout(TMathCalcContext C) { LayoutOneScript(this, C, FInMain, true, 1.2f); }

float TMathSubElement::ScaleFactor() {
  const float p = TMathElement::ScaleFactor();
  return FInMain ? p : 0.72f * p;
}

void TMathSubSupElement::Layout(TMathCalcContext C) {
  const int32_t n = ElementCount();
  if (n == 0) return;
  FInMain = true;
  CalcRow(this, C, 0, 0);
  FInMain = false;
  if (n <= 2) {
    // Two children are measured, not placed.
    if (n == 2) GetElement(1)->Measure(C);
    return;
  }
  PlaceRow(this, C, 0, 0);
  TMathElement* base = GetElement(0);
  TMathElement* first = GetElement(1);
  TMathElement* second = GetElement(2);
  const TMathCalcContext sc = ScriptContext(C, true);
  const float bw = base->OuterWidth();
  if (FTag == u"munderover") {
    first->Measure(sc);
    second->Measure(sc);
    first->Separate = second->Separate = true;
    const float W = std::max({bw, first->OuterWidth(), second->OuterWidth()});
    InnerWidth = W;
    // The under-script overlaps the base by one line unit, the over-script sits on top of it.
    MoveTo(first, (W - first->OuterWidth()) / 2, InnerHeight - LineUnit());
    // The negative top is deliberate: FitChildren turns it into room above. With base height 20,
    // unit 2 and both scripts 14 high, the tops are -14 and 18; shift is 14, grow 12, and the box
    // ends up 46 high.
    MoveTo(second, (W - second->OuterWidth()) / 2, -second->InnerHeight);
    if (bw < W) MoveTo(base, base->OuterRect.Left + (W - bw) / 2, base->OuterRect.Top);
    FitChildren(this, 0);
    return;
  }
  first->Measure(sc);
  first->Separate = true;
  SetRect(first, bw, C.Y);
  InnerWidth += first->InnerWidth;
  // The first script goes below and the second above: a base ascent of 15 gives baselines at 21
  // and 4.5.
  PlaceVertically(first, 1.4f * Ascent, 1.4f * Center, first->OuterWidth());
  second->Measure(sc);
  second->Separate = true;
  SetRect(second, bw, C.Y);
  // Both scripts start at the base's right edge, so the wider one alone decides the width.
  InnerWidth = bw + std::max(first->OuterWidth(), second->OuterWidth());
  PlaceVertically(second, 0.3f * Ascent, 0.3f * Center, second->OuterWidth());
  FitChildren(this, 0);
}

float TMathSubSupElement::ScaleFactor() {
  const float p = TMathElement::ScaleFactor();
  return FInMain ? p : 0.72f * p;
}

void TMathOverElement::Layout(TMathCalcContext C) {
  const int32_t n = ElementCount();
  if (n == 0) return;
  CalcRow(this, C, 0, 0);
  if (n == 1) return;
  PlaceRow(this, C, 0, 0);
  TMathElement* base = GetElement(0);
  TMathElement* over = GetElement(1);
  over->Separate = true;
  over->Measure(ScriptContext(C, true));
  const float W = std::max(base->OuterWidth(), over->OuterWidth());
  InnerWidth = W;
  // An accent counts a third of its line.
  if (IsAccentText(over->Value(), u'\u23DE') || GetAttribute(u"accent") == u"true") {
    // Only the height shrinks, from 15 to 5 for instance; ascent and centre keep their values, so
    // the glyph is still placed as in its full line.
    over->InnerHeight /= 3;
    over->OuterRect.Bottom = over->OuterRect.Top + over->InnerHeight;
  }
  const float ho = over->InnerHeight;
  InnerHeight = base->InnerHeight + ho;
  Ascent = ho + base->Ascent;
  Center = ho + base->Center;
  // The base's own ascent and centre were raised by ho just above, so either alignment gives a top
  // of ho, directly below the over-script.
  PlaceVertically(base, Ascent, Center, W);
  // Given its own ascent and centre, the over-script gets top 0 in both alignments.
  PlaceVertically(over, over->Ascent, over->Center, W);
  FitChildren(this, 0);
}

void TMathUnderElement::Layout(TMathCalcContext C) {
  const int32_t n = ElementCount();
  if (n == 0) return;
  CalcRow(this, C, 0, 0);
  if (n == 1) return;
  PlaceRow(this, C, 0, 0);
  TMathElement* base = GetElement(0);
  TMathElement* under = GetElement(1);
  under->Separate = true;
  under->Measure(ScriptContext(C, true));
  const float W = std::max(base->OuterWidth(), under->OuterWidth());
  InnerWidth = W;
  if (IsAccentText(under->Value(), u'\u23DF') || GetAttribute(u"accentunder") == u"true") {
    under->InnerHeight /= 3;
    under->OuterRect.Bottom = under->OuterRect.Top + under->InnerHeight;
  }
  InnerHeight = base->InnerHeight + under->InnerHeight;
  // What hangs below does not move the baseline: the box lines up with its neighbours by the base.
  Ascent = base->Ascent;
  Center = base->Center;
  MoveTo(base, (W - base->OuterWidth()) / 2, 0);
  MoveTo(under, (W - under->OuterWidth()) / 2, base->InnerHeight);
  FitChildren(this, 0);
}

void TMathMultiScriptsElement::Layout(TMathCalcContext C) {
  const int32_t n = ElementCount();
  if (n <= 2) {
    for (int32_t i = 0; i < n; ++i) GetElement(i)->Measure(C);
    return;
  }
  // Stays n when there is no mprescripts child, so that all scripts count as postscripts.
  int32_t pre = n;
  for (int32_t i = 0; i < n; ++i)
    if (GetElement(i)->FTag == u"mprescripts") {
      pre = i;
      break;
    }
  const TMathCalcContext sc = ScriptContext(C, true);
  struct TPair {
    TMathElement *Sub, *Sup;
  };
  std::vector<TPair> pres;
  if (pre < n - 1) {
    GetElement(pre)->OuterRect = rtl::TRectF(0, 0, 0, 0);
    // Takes whole pairs; an odd script at the end is left out.
    for (int32_t j = pre + 1; j < n - 1; j += 2) {
      TMathElement* sub = GetElement(j);
      TMathElement* sup = GetElement(j + 1);
      sup->Measure(sc);
      sub->Measure(sc);
      sub->Separate = sup->Separate = true;
      // Each pair takes the width of its wider script and both end at its right edge, towards the
      // base. Widths 5 and 8 from 0 give C.X = 8 and lefts 3 and 0.
      C.X += std::max(sub->OuterWidth(), sup->OuterWidth());
      sub->OuterRect = rtl::TRectF(C.X - sub->OuterWidth(), C.Y, C.X, C.Y + sub->InnerHeight);
      sup->OuterRect = rtl::TRectF(C.X - sup->OuterWidth(), C.Y, C.X, C.Y + sup->InnerHeight);
      pres.push_back({sub, sup});
    }
  }
  CalcRow(this, C, 0, 0);
  // The base starts at C.X, behind the prescripts, and C.X then stands at its right edge.
  PlaceRow(this, C, 0, 0);
  InnerWidth = C.X;
  // Prescripts can be set vertically only now, since their shifts are fractions of the base's
  // ascent and centre.
  const float A = Ascent, Ax = Center;
  for (const TPair& p : pres) {
    // Slot width 0 keeps the right alignment made above.
    PlaceVertically(p.Sup, 0.3f * A, 0.3f * Ax, 0);
    PlaceVertically(p.Sub, 1.4f * A, 1.4f * Ax, 0);
  }
  if (pre >= 3) {
    // Only the first pair of postscripts is laid out.
    TMathElement* sub = GetElement(1);
    TMathElement* sup = GetElement(2);
    sub->Measure(sc);
    sup->Measure(sc);
    sub->Separate = sup->Separate = true;
    SetRect(sub, C.X, C.Y);
    SetRect(sup, C.X, C.Y);
    InnerWidth += std::max(sub->OuterWidth(), sup->OuterWidth());
    PlaceVertically(sub, 1.4f * A, 1.4f * Ax, sub->OuterWidth());
    PlaceVertically(sup, 0.3f * A, 0.3f * Ax, sup->OuterWidth());
  }
  FitChildren(this, 0);
}

void TMathFracElement::Layout(TMathCalcContext C) {
  const int32_t n = ElementCount();
  VAlign = vaMiddle;
  if (n == 0) return;
  TMathElement* num = GetElement(0);
  CalcRow(this, C, 0, 0);
  // Set after CalcRow, which clears it.
  num->Separate = true;
  PlaceRow(this, C, 0, 0);
  // CalcRow took over the alignment of the numerator; a fraction is aligned by its axis whatever
  // it contains.
  VAlign = vaMiddle;
  const float F = FontHeight(), u = LineUnit();
  TMathElement* den = n > 1 ? GetElement(1) : nullptr;
  if (den) {
    den->Separate = true;
    den->Measure(C);
  }
  const float nw = num->OuterWidth(), nh = num->InnerHeight;
  const float dw = den ? den->OuterWidth() : 0, dh = den ? den->InnerHeight : 0;
  // The bevelled form sets the numerator top left and the denominator bottom right, half a font
  // height apart both ways. At F = 20 with two parts of 10 by 20, the box is 30 by 30 and the
  // denominator starts at (20, 10).
  if (IsBevelled()) {
    InnerWidth = nw + dw + F / 2;
    InnerHeight = F / 2 + std::max(nh, dh);
    MoveTo(num, num->OuterRect.Left, 0);
    if (den) den->OuterRect = rtl::TRectF(nw + F / 2, InnerHeight - dh, nw + F / 2 + dw, InnerHeight);
    Center = InnerHeight / 2;
  } else {
    // The gap for the bar is two units. At F = 20, u is 2; two parts 20 high put the denominator
    // at 24, the height at 44 and the centre at 22.
    const float y2 = nh + 2 * u;
    InnerWidth = std::max(nw, dw);
    InnerHeight = nh + dh + 2 * u;
    MoveTo(num, (InnerWidth - nw) / 2, 0);
    if (den) den->OuterRect = rtl::TRectF((InnerWidth - dw) / 2, y2, (InnerWidth - dw) / 2 + dw, y2 + dh);
    Center = nh + u;  // the axis runs through the middle of the gap
  }
  // Drops the numerator's ascent left by CalcRow, since the fraction has no baseline of its own.
  Ascent = 0;
}

void TMathSqrtElement::Layout(TMathCalcContext C) {
  // Room for the radical before the content.
  C.X = FontHeight() / 2;
  LayoutAsRow(C);
  // CalcRow sums only the children's widths and does not see the advance in C.X, so the radical's
  // room is added here.
  InnerWidth += FontHeight() / 2;
  // The 2 is a minimum shift, applied even when no child reaches above the box; it leaves space
  // over the content.
  FitChildren(this, 2);
}

void TMathRootElement::Layout(TMathCalcContext C) {
  const int32_t n = ElementCount();
  if (n == 0) return;
  const float u = LineUnit();
  C.X = 7 * u;
  CalcRow(this, C, 0, 0);
  PlaceRow(this, C, 0, 0);
  TMathElement* base = GetElement(0);
  InnerWidth = 6 * u + base->OuterWidth();
  if (n > 1) {
    TMathElement* index = GetElement(1);
    index->Separate = true;
    TMathCalcContext ic = C;
    if (C.Font) ic.Font = FontOfSize(C, std::max(float(RoundInt(0.71f * C.Font->Size())), MinScriptFontSize));
    index->Measure(ic);
    const float iw = index->OuterWidth();
    // An index up to four units wide fits beside the radical. A wider one pushes the base right by
    // the excess: with u = 2 and a width of 11, d is 3, and the box grows by the same 3.
    if (iw > 4 * u) {
      const float d = iw - 4 * u;
      MoveTo(base, base->OuterRect.Left + d, base->OuterRect.Top);
      InnerWidth += d;
    }
    SetRect(index, 0, C.Y);
    PlaceVertically(index, Ascent / 2 - u, Center / 2 - u, iw);
  }
  FitChildren(this, 2);
}

// Must follow the same sum as the offsets in Layout. With spacing 4 and widths 10 and 20, the
// columns start at 4 and 18, and the right edge is 42. A count past the last column answers that
// right edge.
float TMathTableElement::ColumnOffset(size_t Columns) const {
  float x = CellSpacing;
  for (size_t k = 0; k < Columns && k < ColWidths.size(); ++k) x += ColWidths[k] + CellSpacing;
  return x;
}

void TMathTableElement::Layout(TMathCalcContext C) {
  ColWidths.clear();
  const int32_t rows = ElementCount();
  // Measuring a row lays out its cells with this same context, so the cells' sizes are read
  // from that pass: measuring them once more would give the same values and make nested tables
  // cost twice as much per level.
  for (int32_t i = 0; i < rows; ++i) {
    TMathElement* row = GetElement(i);
    row->InnerHeight = 0;
    row->Measure(C);
    const int32_t cells = row->ElementCount();
    // Rows may differ in length; the longest one sets the number of columns.
    if (size_t(cells) > ColWidths.size()) ColWidths.resize(size_t(cells), 0.0f);
    for (int32_t j = 0; j < cells; ++j) {
      TMathElement* cell = row->GetElement(j);
      // Set after the row was measured, because a row laid out by CalcRow clears the flag on its
      // cells.
      cell->Separate = true;
      ColWidths[size_t(j)] = std::max(ColWidths[size_t(j)], cell->OuterWidth());
      row->InnerHeight = std::max(row->InnerHeight, cell->InnerHeight);
    }
  }
  // offsets[j]: where column j starts.
  std::vector<float> offsets(ColWidths.size() + 1);
  offsets[0] = CellSpacing;
  for (size_t k = 0; k < ColWidths.size(); ++k) offsets[k + 1] = offsets[k] + ColWidths[k] + CellSpacing;
  InnerWidth = offsets.back();
  float y = 0;
  for (int32_t i = 0; i < rows; ++i) {
    TMathElement* row = GetElement(i);
    const float rh = row->InnerHeight;
    row->OuterRect = rtl::TRectF(0, y, offsets.back(), y + rh);
    for (int32_t j = 0; j < row->ElementCount(); ++j) {
      TMathElement* cell = row->GetElement(j);
      const float x = offsets[size_t(j)];
      cell->OuterRect = rtl::TRectF(x, 0, x + cell->OuterWidth(), cell->InnerHeight);
      // Cells are centred in the row by their middle, not by a baseline. A cell 20 high in a row
      // of 30 gets the top 15 - 10 = 5. The rectangles are relative to the row, so y plays no part
      // here.
      cell->VAlign = vaMiddle;
      cell->Center = cell->InnerHeight / 2;
      PlaceVertically(cell, rh / 2, rh / 2, ColWidths[size_t(j)]);
    }
    y += rh + CellSpacing;
  }
  VAlign = vaMiddle;
  InnerHeight = y;
  Center = InnerHeight / 2;
}

String TMathFencedElement::OpenString() const {
  String s = GetAttribute(u"open");
  return s.empty() ? String(u"(") : s;
}

String TMathFencedElement::CloseString() const {
  String s = GetAttribute(u"close");
  return s.empty() ? String(u")") : s;
}

void TMathFencedElement::Layout(TMathCalcContext C) {
  // The widths of the fences go into the margins and not into InnerWidth, so the content still
  // starts at 0. Font is already this box's own, as Measure stores it before Layout runs.
  MarginLeft = MeasureText(C.CanvasClass, Font, OpenString());
  MarginRight = MeasureText(C.CanvasClass, Font, CloseString());
  LayoutAsRow(C);
}

}  // namespace qv
