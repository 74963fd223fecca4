/*
 * Paints one turned run from back to front: the overlays under it, the glyphs with or without
 * their shadow, the decoration lines, then the overlays above. Which lines to draw is gathered
 * from the text style and a walk up the ancestors. Each line is placed as in horizontal text, by
 * its offset from the glyph tops, and then turned into a band running down the column.
 */
#include "layout/turned_text.h"

#include <algorithm>

#include "css/css_style_getters.h"
#include "layout/document.h"
#include "layout/line_block.h"
#include "layout/text_element.h"
#include "layout/text_overlays.h"
#include "layout/writing_mode.h"

namespace qv {

rtl::TRectF TurnedBand(const rtl::TRectF& R, float FontHeight, float Offset, float Thickness, bool TopsLeft) {
  if (TopsLeft) return rtl::TRectF(R.Left + Offset, R.Top, R.Left + Offset + Thickness, R.Bottom);
  // A point Offset below the glyph tops of horizontal text lies Offset left of them here.
  const float top = R.Left + FontHeight;
  // With R.Left 100, FontHeight 16, Offset 2 and Thickness 1 the tops stand at 116 and the band
  // spans 113 to 114; with TopsLeft it would span 102 to 103.
  return rtl::TRectF(top - Offset - Thickness, R.Top, top - Offset, R.Bottom);
}

TDecorationLines DecorationLinesOf(TTextElement* T) {
  TDecorationLines r;
  if (!T->FStyle) return r;
  const THtFontStyles fs = TextStyle(*T->FStyle);
  r.Under = fs.Contains(hfsUnderline);
  r.Through = fs.Contains(hfsStrikeOut);
  int32_t n = 0;
  for (TElement* e = T; e && e->FStyle && n <= MaxElementDepth; e = e->GetParent(), ++n) {
    const TCSSTextDecorationLine own = TextDecorationLine(*e->FStyle);
    r.Under = r.Under || own == tlUnderline;
    r.Over = r.Over || own == tlOverLine;
    r.Through = r.Through || own == tlLineThrough;
    // Tested after the merge, so the block's own overline still counts while one written beyond it
    // does not; T itself never ends the walk.
    if (e != T && e->DisplayOf() != dsInline) break;
  }
  return r;
}

void PaintTurnedTextRun(THtCanvas& C, TTextElement* T, int32_t Index, const String& Text, THtTextStyle TS, float X,
                        float Y, const TTurnedTextExtras& Extras) {
  if (Text.empty() || !T->Font || Index < 0 || Index >= T->LineBlocks.Count()) return;
  THtLineBlock* B = T->LineBlocks.GetBlock(Index);
  const rtl::TRectF r0 = B->R();
  const rtl::TRectF r(r0.Left + X, r0.Top + Y, r0.Right + X, r0.Bottom + Y);
  TS.WritingMode = WritingMode(*T->FStyle);
  DrawRunOverlaysUnder(C, T, Index, Index, X, Y);
  // Shadow offsets are offsets on the page, as for horizontal text; the canvas paints the
  // shadow and the text over it.
  if (Extras.Shadow)
    C.DrawTextShadow(Text, r, TS, T->Font, Extras.ShadowX, Extras.ShadowY, Extras.ShadowBlur, Extras.ShadowColor);
  else
    C.DrawString(Text, r, T->Font, TS, 1, int32_t(Text.size()));
  const TDecorationLines deco = DecorationLinesOf(T);
  const uint32_t col = TS.DecorationColor ? TS.DecorationColor : TS.Color;
  if ((deco.Under || deco.Over || deco.Through) && (col >> 24) != 0) {
    // The places of horizontal text, measured from the glyph tops, turned with them.
    const float h = T->Font->Height();
    // Without an ascent, 0.8 of the run's width stands in, since a turned run's width is its
    // thickness across the column.
    const float asc = B->Ascent > 0 ? B->Ascent : r.Width() * 0.8f;
    // At least 1: a font height of 32 gives 2, while 12 gives 1 instead of 0.75.
    const float th = std::max(1.0f, h / 16.0f);
    THtBrush* brush = C.GetBrush(col);
    const bool left = RunsUpward(B);
    if (deco.Under) C.FillRectangle(brush, TurnedBand(r, h, asc + th, th, left));
    if (deco.Over) C.FillRectangle(brush, TurnedBand(r, h, 0, th, left));
    if (deco.Through) C.FillRectangle(brush, TurnedBand(r, h, asc * 0.65f, th, left));
  }
  DrawRunOverlaysOver(C, T, Index, Index, X, Y);
}

}  // namespace qv
