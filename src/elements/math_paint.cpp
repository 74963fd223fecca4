// Painting and hit testing of the math boxes. Bars, radicals, fences, braces, arrows and the
// notations of enclosures are strokes of a one-pixel pen in the document's colour; only text
// is drawn with glyphs.
#include <algorithm>
#include <cmath>
#include <memory>

#include "css/css_length.h"
#include "elements/math_model.h"

namespace qv {

namespace {

// Puts a one-pixel line on a pixel centre.
float PixelCenter(float v) { return float(RoundInt(v - 0.25f)) + 0.5f; }

uint32_t DocColor(const TMathElement* E) {
  TMathDocument* d = E->Document();
  // A box outside a document is painted in opaque black.
  return d ? d->Color : 0xFF000000;
}

std::unique_ptr<THtPen> MakePen(THtCanvas& C, uint32_t Color, float Width = 1.0f) {
  return std::unique_ptr<THtPen>(C.PenClass()->Create(Color, Width));
}

std::unique_ptr<THtPath> MakePath(THtCanvas& C) { return std::unique_ptr<THtPath>(C.NewPath()); }

void DrawText(THtCanvas& C, const String& S, const rtl::TRectF& R, THtFont* F, uint32_t Color) {
  // Without text or a font there is nothing to draw, so callers need not test for either.
  if (S.empty() || !F) return;
  THtTextStyle ts;
  ts.Reset();
  ts.Color = Color;
  C.DrawString(S, R, F, ts, 1, int32_t(S.size()));
}

// A horizontal line in the coordinates of a moved context.
void DrawHLine(const TMathDrawContext& M, THtPen* Pen, float X0, float Y, float X1) {
  THtCanvas& C = *M.Canvas;
  // Smoothing is off so that the line stays sharp. It is then set to on, not to its former state,
  // so painting code here relies on smoothing being on between calls.
  C.SetSmoothingMode(false);
  // A position of 10.6 goes to 10.5 and one of 10.8 to 11.5, the middle of a pixel row.
  C.DrawLine(Pen, PixelCenter(M.X + X0), PixelCenter(M.Y + Y), PixelCenter(M.X + X1), PixelCenter(M.Y + Y));
  C.SetSmoothingMode(true);
}

// An arrow from X0 to X1 at Y of a moved context, with heads at the ends asked for; a harpoon
// has only the upper stroke of its head.
void DrawArrow(const TMathDrawContext& M, THtPen* Pen, float X0, float Y, float X1, float U, bool LeftHead,
               bool RightHead, bool Harpoon) {
  THtCanvas& C = *M.Canvas;
  const float y = PixelCenter(M.Y + Y);
  C.SetSmoothingMode(false);
  C.DrawLine(Pen, M.X + X0, y, M.X + X1, y);
  C.SetSmoothingMode(true);
  // Sign points from the tip back along the shaft: 1 at the left end, -1 at the right. With U = 2
  // a right head at 40 starts its strokes there and ends them about 6 to the left and 3 above or
  // below.
  auto head = [&](float End, float Sign) {
    C.DrawLine(Pen, M.X + End, M.Y + Y, PixelCenter(M.X + End + Sign * 3 * U), PixelCenter(M.Y + Y - 1.5f * U));
    if (!Harpoon)
      C.DrawLine(Pen, M.X + End, M.Y + Y, PixelCenter(M.X + End + Sign * 3 * U), PixelCenter(M.Y + Y + 1.5f * U));
  };
  if (LeftHead) head(X0, 1);
  if (RightHead) head(X1, -1);
}

// A horizontal brace over (Over) or under the box E, W wide, drawn from the context's Y.
void DrawBrace(TMathElement* E, const TMathDrawContext& Ctx, char16_t Ch, float Offset, float Wb, bool Over) {
  THtCanvas& C = *Ctx.Canvas;
  float x = Ctx.X + E->OuterRect.Left + E->MarginLeft + Offset;
  const float y = Ctx.Y + E->OuterRect.Top + E->MarginTop;
  // The brace is laid out in tenths of its width, so its middle is at 5 * w and its end at 10 * w.
  const float w = Wb / 10, u = E->LineUnit(), H = E->InnerHeight;
  // When a line of the font is at least as high as the box, the glyph itself is big enough and no
  // path is built.
  if (E->Font && E->Font->LineHeight >= H) {
    DrawText(C, String(1, Ch), rtl::TRectF(x, y, x + 5 * w, y + H), E->Font, DocColor(E));
    return;
  }
  x += E->MarginLeft;
  const float s = Over ? -1.0f : 1.0f;  // the over brace mirrors every vertical offset
  auto path = MakePath(C);
  // With s = 1 the ends lie 3 units above y and the tip 1 unit below it; with s = -1 the ends hang
  // down and the tip points up. The points that follow read as pairs, a control point and then an
  // end point.
  path->MoveTo(x, y - s * 3 * u);
  path->AddQBeziers({{x, y}, {x + 3 * w, y - s * u}, {x + 4 * w, y - s * u}, {x + 5 * w, y + s * u}});
  path->AddQBeziers({{x + 5 * w, y - s * u}, {x + 8 * w, y - s * u}, {x + 10 * w, y - s * u}, {x + 10 * w, y - s * 3 * u}});
  auto pen = MakePen(C, DocColor(E));
  C.DrawPath(pen.get(), path.get());
}

// A fence character beside the content of E: glyph for one line of content, a stroke for more.
void DrawFence(TMathElement* E, const TMathDrawContext& Ctx, char16_t Ch, float Offset, bool Open) {
  THtCanvas& C = *Ctx.Canvas;
  // Two units are in use: hv, a tenth of the content height, for vertical steps, and u, a tenth of
  // the font height, for most widths. Braces and brackets thus grow taller without growing wider.
  const float H = E->InnerHeight, hv = H / 10, u = E->LineUnit();
  // The fence is moved one unit away from the content, to the left for an opening one and to the
  // right for a closing one.
  const float x = Ctx.X + E->OuterRect.Left + E->MarginLeft + Offset + (Open ? -u : u);
  const float y = Ctx.Y + E->OuterRect.Top + E->MarginTop;
  const uint32_t color = DocColor(E);
  // With a line height of 30, content 28 high gets the glyph and content 60 high gets strokes.
  if (E->Font && E->Font->LineHeight >= H) {
    rtl::TRectF r = Open ? rtl::TRectF(x - E->MarginLeft + u, y, x + 2 * u, y + H)
                         : rtl::TRectF(x - u, y, x + 5 * hv, y + H);
    DrawText(C, String(1, Ch), r, E->Font, color);
    return;
  }
  auto pen = MakePen(C, color);
  auto path = MakePath(C);
  const bool straight = Ch == u'[' || Ch == u']' || Ch == u'|' || Ch == u'\u2016';
  switch (Ch) {
    case u'[':
      path->MoveTo(x, y);
      path->LineTo(x - 3 * u, y);
      path->LineTo(x - 3 * u, y + H);
      path->LineTo(x, y + H);
      break;
    case u']':
      path->MoveTo(x, y);
      path->LineTo(x + 3 * u, y);
      path->LineTo(x + 3 * u, y + H);
      path->LineTo(x, y + H);
      break;
    case u'|': {
      const float lx = Open ? PixelCenter(x) : x;
      path->MoveTo(lx, y);
      path->LineTo(lx, y + H);
      break;
    }
    case u'\u2016': {
      // The second bar lies two units further out than the first, on the side away from the
      // content.
      const float a = Open ? PixelCenter(x) : x, b = Open ? PixelCenter(x - 2 * u) : x + 2 * u;
      path->MoveTo(a, y);
      path->LineTo(a, y + H);
      path->MoveTo(b, y);
      path->LineTo(b, y + H);
      break;
    }
    case u'(':
      path->MoveTo(x, y);
      // A quadratic curve passes halfway between its chord and its control point. For H = 100 the
      // control point is 20 to the left and the curve bulges by 10.
      path->AddQBeziers({{x - 2 * hv, y + H / 2}, {x, y + H}});
      break;
    case u')':
      path->MoveTo(x, y);
      path->AddQBeziers({{x + 2 * hv, y + H / 2}, {x, y + H}});
      break;
    case u'{':
      path->MoveTo(x + 3 * u, y);
      // The curve runs down to the tip at half the height, 5 * hv, and from there to the bottom,
      // where the last point is again nearer the content.
      path->AddQBeziers({{x - 3 * u, y}, {x - 2 * u, y + 3 * hv}, {x - 2 * u, y + 4 * hv}, {x - 3 * u, y + 5 * hv},
                         {x - 2 * u, y + 5 * hv}, {x - 2 * u, y + 8 * hv}, {x - 2 * u, y + 10 * hv}, {x, y + 10 * hv}});
      break;
    case u'}':
      path->MoveTo(x - 3 * u, y);
      path->AddQBeziers({{x, y}, {x - u, y + 3 * hv}, {x - u, y + 4 * hv}, {x + u, y + 5 * hv}, {x - u, y + 5 * hv},
                         {x - u, y + 8 * hv}, {x - u, y + 10 * hv}, {x - 3 * u, y + 10 * hv}});
      break;
    default:
      // Returning here is harmless to the canvas, because smoothing has not been switched yet.
      return;  // no stretched shape for it
  }
  // Only shapes made of horizontal and vertical lines go without smoothing; the curves would look
  // jagged.
  if (straight) C.SetSmoothingMode(false);
  C.DrawPath(pen.get(), path.get());
  C.SetSmoothingMode(true);
}

void DrawEmptyRowBox(TMathElement* E, const TMathDrawContext& Ctx) {
  TMathDocument* d = E->Document();
  THtCanvas& C = *Ctx.Canvas;
  rtl::TRectF r(E->OuterRect.Left + E->MarginLeft, E->OuterRect.Top + E->MarginTop,
                E->OuterRect.Right - E->MarginRight, E->OuterRect.Bottom);
  // Outside the editor the box is drawn smaller: a sixth of its width is taken off each side, also
  // at top and bottom. A box 24 wide loses 4 on each side.
  if (!d || !d->EditorMode) {
    const float e = float(RoundInt((r.Right - r.Left) / 6));
    r = rtl::TRectF(r.Left + e, r.Top + e, r.Right - e, r.Bottom - e);
  }
  // The alpha of the document colour is replaced by AA, so opaque black, 0xFF000000, becomes
  // 0xAA000000.
  auto pen = MakePen(C, (DocColor(E) & 0x00FFFFFF) | 0xAA000000);
  pen->SetStyle(hpsDot);
  C.DrawRectangle(pen.get(), Ctx.X + r.Left, Ctx.Y + r.Top, r.Right - r.Left, r.Bottom - r.Top);
}

}  // namespace

// ---- Shared steps ----

TMathDrawContext TMathElement::Moved(const TMathDrawContext& C) const {
  // LocalToDocument adds the same terms for each ancestor. The two have to change together, or
  // carets would drift from the painted text.
  return {C.Canvas, C.X + OuterRect.Left + MarginLeft, C.Y + OuterRect.Top};
}

void TMathElement::DrawFocus(const TMathDrawContext& C) {
  // The fill covers what is already there, so callers draw the focus before any content.
  if (!Focused()) return;
  C.Canvas->FillRectangle(C.Canvas->GetBrush(MathFocusColor),
                          rtl::TRectF(C.X + OuterRect.Left, C.Y + OuterRect.Top, C.X + OuterRect.Right,
                                      C.Y + OuterRect.Bottom));
}

void TMathElement::DrawChildren(const TMathDrawContext& C) {
  const TMathDrawContext m = Moved(C);
  for (int32_t i = 0; i < ElementCount(); ++i) GetElement(i)->Draw(m);
}

// ---- Painting of the kinds ----

void TMathElement::Draw(const TMathDrawContext& C) {
  // A box that the last layout did not reach has no font and is skipped together with everything
  // below it.
  if (!Font) return;
  DrawFocus(C);
  DrawChildren(C);
}

void TMathMrowElement::Draw(const TMathDrawContext& C) {
  if (!Font) return;
  if (ElementCount() > 0) {
    TMathElement::Draw(C);
    return;
  }
  DrawEmptyRowBox(this, C);
}

void TMathTextElement::Draw(const TMathDrawContext& C) {
  if (!Font) return;
  DrawFocus(C);
  const String t = Text();
  if (t.empty()) return;
  rtl::TRectF r(OuterRect.Left + C.X + MarginLeft, OuterRect.Top + C.Y, OuterRect.Right + C.X + MarginLeft,
                OuterRect.Bottom + C.Y);
  DrawText(*C.Canvas, t, r, Font, DocColor(this));
}

void TMathPlaceholderElement::Draw(const TMathDrawContext& C) {
  if (!Font) return;
  auto pen = MakePen(*C.Canvas, MathPlaceholderColor);
  pen->SetStyle(hpsDot);
  const rtl::TRectF r(OuterRect.Left + MarginLeft, OuterRect.Top + MarginTop, OuterRect.Right - MarginRight,
                      OuterRect.Bottom);
  C.Canvas->DrawRectangle(pen.get(), C.X + r.Left, C.Y + r.Top, r.Right - r.Left, r.Bottom - r.Top);
}

float TMathFracElement::LineThickness() const {
  const String v = GetAttribute(u"linethickness");
  if (v.empty()) return 1.0f;
  float px = 1.0f;
  try {
    TMeasure m;
    // Set before parsing, so that a value which yields no length still reads as auto afterwards.
    m.SetAuto(true);
    m.Parse(v);
    if (m.GetAuto()) return 1.0f;  // not a length ("thick", "medium"): the normal bar
    px = m.Px();
  } catch (const rtl::Exception&) {
    return 1.0f;
  }
  // A negative or non-finite length becomes zero, for which Draw leaves the bar out.
  if (!std::isfinite(px) || px < 0) px = 0;
  // The limit comes from the layout, so this has a meaning only after Measure. A thickness of
  // 500px on a fraction 40 high gives 40.
  return std::min(px, InnerHeight);
}

void TMathFracElement::Draw(const TMathDrawContext& C) {
  if (!Font) return;
  TMathElement::Draw(C);
  const float width = LineThickness();
  // No bar at all for a thickness of zero: a pen of width 0 is a hairline on some back ends.
  if (!(width > 0)) return;
  THtCanvas& cv = *C.Canvas;
  auto pen = MakePen(cv, DocColor(this), width);
  const float x = C.X + OuterRect.Left + MarginLeft;
  TMathElement* num = GetElement(0);
  if (IsBevelled()) {
    // The slash starts at the bottom where the numerator ends and rises to the top over half a
    // font height. With a numerator 20 wide and a font height of 26 it runs from 20 to 33.
    const float nw = num ? num->OuterWidth() : 0, F = FontHeight();
    cv.DrawLine(pen.get(), x + nw, C.Y + OuterRect.Top + InnerHeight, x + nw + F / 2, C.Y + OuterRect.Top);
    return;
  }
  // The bar lies on the math axis of the fraction and is snapped to a pixel centre, since
  // smoothing is off.
  const float y = PixelCenter(C.Y + OuterRect.Top + Center);
  cv.SetSmoothingMode(false);
  cv.DrawLine(pen.get(), x, y, C.X + OuterRect.Right - MarginRight, y);
  cv.SetSmoothingMode(true);
}

void TMathSqrtElement::DrawRadical(const TMathDrawContext& C, float Offset) {
  THtCanvas& cv = *C.Canvas;
  const float x0 = float(RoundInt(C.X + OuterRect.Left + MarginLeft + Offset));
  const float y0 = float(RoundInt(C.Y + OuterRect.Top + MarginTop));
  const float H = InnerHeight, W = InnerWidth, u = LineUnit();
  auto path = MakePath(cv);
  // The path is a short tick, the long stroke up and the line over the content. With y0 = 0, H =
  // 50 and u = 2.6 the heights are 30.5, 25.5, 45.5 and then 0.5 for the top line. The added half
  // puts horizontal strokes on pixel centres.
  path->MoveTo(x0, float(RoundInt(y0 + 0.6f * H)) + 0.5f);
  path->LineTo(x0 + 2, float(RoundInt(y0 + 0.5f * H)) + 0.5f);
  path->LineTo(x0 + 5, float(RoundInt(y0 + H - 2 * u)) + 0.5f);
  path->LineTo(x0 + 5 * u, float(RoundInt(y0)) + 0.5f);
  path->LineTo(x0 + W, float(RoundInt(y0)) + 0.5f);
  auto pen = MakePen(cv, DocColor(this));
  cv.DrawPath(pen.get(), path.get());
}

void TMathSqrtElement::Draw(const TMathDrawContext& C) {
  if (!Font) return;
  TMathElement::Draw(C);
  DrawRadical(C, 0);
}

void TMathRootElement::Draw(const TMathDrawContext& C) {
  if (!Font) return;
  DrawFocus(C);
  TMathElement* base = GetElement(0);
  // The radical is positioned from the base, so a root without one shows nothing but its focus.
  if (!base) return;
  // The sign starts seven units left of the base, whose place the layout has already fixed; the
  // index is the second child.
  DrawRadical(C, base->OuterRect.Left - 7 * LineUnit());
  const TMathDrawContext m = Moved(C);
  if (TMathElement* index = GetElement(1)) index->Draw(m);
  base->Draw(m);
}

void TMathFencedElement::Draw(const TMathDrawContext& C) {
  if (!Font) return;
  TMathElement::Draw(C);
  const String o = OpenString(), c = CloseString();
  // One character of each string is used. Offset 0 puts the opening fence at the left edge of the
  // content, InnerWidth the closing one at its right edge.
  DrawFence(this, C, o[0], 0, true);
  DrawFence(this, C, c[0], InnerWidth, false);
}

void TMathOverElement::Draw(const TMathDrawContext& C) {
  if (!Font) return;
  DrawFocus(C);
  const TMathDrawContext m = Moved(C);
  TMathElement* base = GetElement(0);
  if (base) base->Draw(m);
  TMathElement* over = GetElement(1);
  // With one of the two children missing there is nothing to stretch, and the base alone has been
  // painted.
  if (!over || !base) return;
  const String v = over->Value();
  const float ho = over->InnerHeight, u = LineUnit(), W = InnerWidth;
  auto pen = MakePen(*C.Canvas, DocColor(this));
  const String t = rtl::Trim(v);
  // The macron is recognised with blanks around it, too; the characters tested below must be the
  // whole value. In these cases a stroke across the full width replaces the child's own painting.
  if (v == u"-" || t == u"\u00AF") {
    DrawHLine(m, pen.get(), 0, ho - u, W);
  } else if (v == u"\u033F") {
    DrawHLine(m, pen.get(), 0, ho - u, W);
    DrawHLine(m, pen.get(), 0, ho - 2 * u, W);
  } else if (v == u"\u23DE") {
    // DrawBrace adds the position of this box itself, so it gets the parent's context and not m,
    // which would count the position twice. With y at ho - 3 * u the ends of the stroked brace
    // come down to ho, just above the base, and its tip reaches ho - 4 * u.
    DrawBrace(this, {C.Canvas, C.X, C.Y + ho - 3 * u}, u'\u23DE', 0, W, true);
  } else if (v == u"\u2190") {
    DrawArrow(m, pen.get(), 0, ho - u, W, u, true, false, false);
  } else if (v == u"\u2192") {
    DrawArrow(m, pen.get(), 0, ho - u, W, u, false, true, false);
  } else if (v == u"\u20D0") {
    DrawArrow(m, pen.get(), 0, ho - u, W, u, true, false, true);
  } else if (v == u"\u20D1") {
    DrawArrow(m, pen.get(), 0, ho - u, W, u, false, true, true);
  } else if (v == u"\u20E1") {
    DrawArrow(m, pen.get(), 0, ho - u, W, u, true, true, false);
  } else {
    over->Draw(m);
  }
}

void TMathUnderElement::Draw(const TMathDrawContext& C) {
  if (!Font) return;
  DrawFocus(C);
  const TMathDrawContext m = Moved(C);
  TMathElement* base = GetElement(0);
  if (base) base->Draw(m);
  TMathElement* under = GetElement(1);
  if (!under || !base) return;
  const String v = under->Value();
  const float hb = base->InnerHeight, u = LineUnit(), W = InnerWidth;
  auto pen = MakePen(*C.Canvas, DocColor(this));
  if (v == u"-") {
    // Marks below are measured from the bottom of the base, one unit down, and not from the slot
    // of the second child.
    DrawHLine(m, pen.get(), 0, hb + u, W);
  } else if (v == u"\u033F") {
    DrawHLine(m, pen.get(), 0, hb + u, W);
    DrawHLine(m, pen.get(), 0, hb + 2 * u, W);
  } else if (v == u"\u23DF") {
    // The mirror image of the over brace: the ends of the stroked form start at hb and the tip
    // reaches hb + 4 * u. Here too the context is the parent's.
    DrawBrace(this, {C.Canvas, C.X, C.Y + hb + 3 * u}, u'\u23DF', 0, W, false);
  } else {
    under->Draw(m);
  }
}

void TMathMEncloseElement::Draw(const TMathDrawContext& C) {
  if (!Font) return;
  // The content is painted first, so strikes and frames lie over it. A notation that matches no
  // branch adds nothing.
  TMathMrowElement::Draw(C);
  const String n = GetAttribute(u"notation");
  if (n.empty()) return;
  THtCanvas& cv = *C.Canvas;
  const TMathDrawContext m = Moved(C);
  const float x = m.X, y = m.Y, W = InnerWidth, H = InnerHeight, u = LineUnit();
  auto pen = MakePen(cv, DocColor(this));
  THtPen* p = pen.get();
  if (n == u"longdiv") {
    DrawHLine(m, p, 0, 0, W);
  } else if (n == u"actuarial") {
    DrawHLine(m, p, 0, 0, W);
    cv.DrawLine(p, x + W, y, x + W, y + H);
  } else if (n == u"box") {
    // Rectangles and ellipses take a width and a height, whereas RoundRect below takes a right and
    // a bottom edge; hence the different last arguments.
    cv.DrawRectangle(p, x - 1, y - 1, W + 1, H + 1);
  } else if (n == u"roundedbox") {
    cv.RoundRect(p, rtl::TRectF(x - 1, y - 1, x + W + 2, y + H + 2), 5 * u, 5 * u);
  } else if (n == u"circle") {
    cv.DrawEllipse(p, x - 2, y - 2, W + 2, H + 2);
  } else if (n == u"left") {
    cv.DrawLine(p, x - 1, y, x - 1, y + H);
  } else if (n == u"right") {
    cv.DrawLine(p, x + W + 1, y, x + W + 1, y + H);
  } else if (n == u"top") {
    DrawHLine(m, p, 0, -1, W);
  } else if (n == u"bottom") {
    DrawHLine(m, p, 0, H + 1, W);
  } else if (n == u"updiagonalstrike") {
    cv.DrawLine(p, x, y + H, x + W, y);
  } else if (n == u"downdiagonalstrike") {
    cv.DrawLine(p, x, y, x + W, y + H);
  } else if (n == u"verticalstrike") {
    cv.DrawLine(p, x + W / 2, y, x + W / 2, y + H);
  } else if (n == u"horizontalstrike") {
    cv.DrawLine(p, x, y + H / 2, x + W, y + H / 2);
  } else if (n == u"madruwb") {
    DrawHLine(m, p, 0, H, W);
    cv.DrawLine(p, x + W, y - 0.5f, x + W, y + H);
  } else if (n == u"phasorangle") {
    // The base line starts two units left of the content, at the foot of the slanted stroke, so
    // that the two meet in the corner.
    DrawHLine(m, p, -2 * u, H, W);
    cv.DrawLine(p, x - 2 * u, y + H, x + u, y);
  }
}

void TMathDocument::Paint(THtCanvas* ACanvas, const rtl::TRectF& R) {
  FCanvas = ACanvas;
  if (!ACanvas) return;
  // Whole pixels keep the snapped lines in step with the text. In a rectangle 101 wide, a formula
  // 50.4 wide starts at 25.3, rounded to 25. A formula larger than R sticks out by about the same
  // on both sides. The size comes from OuterRect, so Calc has to run first.
  const float x0 = float(RoundInt((R.Right - R.Left - OuterRect.Width()) / 2 + R.Left));
  const float y0 = float(RoundInt((R.Bottom - R.Top - OuterRect.Height()) / 2 + R.Top));
  FLeftOffset = RoundInt(x0);
  FTopOffset = RoundInt(y0);
  Draw({ACanvas, x0, y0});
}

// ---- Hit testing ----

void TMathElement::HitTest(float X, float Y, TMathElement*& Target, int32_t& CharPos) {
  const rtl::TRectF& r = OuterRect;
  // The point is given relative to the parent's content origin, like OuterRect; the edges count as
  // inside.
  const bool inside = X >= r.Left && X <= r.Right && Y >= r.Top && Y <= r.Bottom;
  if (!inside) {
    // The top box answers for points outside it, with stop 1 to its left and 2 elsewhere. Other
    // boxes leave Target as it is, and the null their parent passed in tells it to try the next
    // child.
    if (!Parent()) {
      Target = this;
      CharPos = X < r.Left ? 1 : 2;
    }
    return;
  }
  const float lx = X - r.Left - MarginLeft, ly = Y - r.Top - MarginTop;
  // The search runs backwards, so where children overlap the one painted last wins.
  for (int32_t i = ElementCount() - 1; i >= 0; --i) {
    TMathElement* t = nullptr;
    int32_t pos = 1;
    GetElement(i)->HitTest(lx, ly, t, pos);
    if (t) {
      Target = t;
      CharPos = pos;
      return;
    }
  }
  // Between children: after the nearest one to the left on the same height.
  Target = this;
  for (int32_t i = ElementCount() - 1; i >= 0; --i) {
    TMathElement* c = GetElement(i);
    // Going from the last child to the first, this finds the nearest one that ends left of the
    // point, provided the point is within its height.
    if (c->OuterRect.Right < lx && ly >= c->OuterRect.Top && ly <= c->OuterRect.Bottom) {
      Target = c;
      // The caret goes behind that child: for a token of 3 characters to position 4, for a box
      // with a stop after it to 2, otherwise to the last stop inside it.
      if (c->CharCount() > 0)
        CharPos = c->CharCount() + 1;
      else if (c->CaretAfter())
        CharPos = 2;
      else
        c->LastCaretPosIn(Target, CharPos);
      return;
    }
  }
  // No child lies to the left, so the caret goes before the content of this box.
  CharPos = 1;
}

float TMathTextElement::TextWidth(const String& T, int32_t N) {
  // Clamping lets callers pass 0 or a position behind the last character without a test of their
  // own.
  N = std::clamp(N, 0, int32_t(T.size()));
  if (N == 0 || !CanvasClass || !Font) return 0;
  THtTextStyle ts;
  return CanvasClass->MeasureString(T, Font, ts, 1, 1, N);
}

void TMathTextElement::HitTest(float X, float Y, TMathElement*& Target, int32_t& CharPos) {
  const rtl::TRectF& r = OuterRect;
  // Written as a negated conjunction, so that a NaN coordinate counts as outside.
  if (!(X >= r.Left && X <= r.Right && Y >= r.Top && Y <= r.Bottom)) return;
  Target = this;
  CharPos = 1;
  const String t = Text();
  const float lx = X - r.Left - MarginLeft;
  const int32_t n = int32_t(t.size());
  // The caret goes past character k while the point lies beyond the end of the first k
  // characters less half a character (the font's narrowest one where the font knows it, else
  // character k itself). That grows with k, so the first k it fails for is found by halving
  // rather than by measuring every prefix of a long text.
  auto past = [&](int32_t k) {
    const float w = TextWidth(t, k);
    // With characters 10 wide and a narrowest one of 6, half is 3. A point at 18 is past
    // characters 1 (7) and 2 (17) but not 3 (27), so the caret lands at 3, between the second and
    // the third.
    const float half = (Font && Font->MinCharWidth > 0 ? Font->MinCharWidth : w - TextWidth(t, k - 1)) / 2;
    return lx > w - half;
  };
  // The upper bound n + 1 is the stop behind the last character. Since mid stays below hi, past is
  // not asked about a character that does not exist, and an empty text gives 1 without measuring.
  int32_t lo = 1, hi = n + 1;  // the answer lies in [lo, hi]
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    if (past(mid)) lo = mid + 1;
    else hi = mid;
  }
  CharPos = lo;
}

// ---- Caret rectangles ----

rtl::TRectF TMathElement::CharRect(int32_t) {
  // A box without a narrower notion of its stops returns its whole content area, whatever the
  // position.
  rtl::TRectF r(0, 0, InnerWidth, InnerHeight);
  LocalToDocument(r);
  return r;
}

rtl::TRectF TMathMrowElement::CharRect(int32_t CharPos) {
  // The result has no width: the middle for an empty row, the left edge for position 1 and the
  // right edge for later ones.
  float x = ElementCount() == 0 ? InnerWidth / 2 : (CharPos <= 1 ? 0 : InnerWidth);
  rtl::TRectF r(x, 0, x, InnerHeight);
  LocalToDocument(r);
  return r;
}

rtl::TRectF TMathPlaceholderElement::CharRect(int32_t) {
  rtl::TRectF r(InnerWidth / 2, 0, InnerWidth / 2, InnerHeight);
  LocalToDocument(r);
  return r;
}

rtl::TRectF TMathTextElement::CharRect(int32_t CharPos) {
  const String t = Text();
  // The rectangle spans the character after the caret. With 3 characters of 10 each, position 2
  // gives 10 to 20, and position 4 gives 30 to 30, because TextWidth clamps the count.
  rtl::TRectF r(TextWidth(t, CharPos - 1), 0, TextWidth(t, CharPos), InnerHeight);
  LocalToDocument(r);
  return r;
}

}  // namespace qv
