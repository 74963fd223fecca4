// Painting of vertical text: a run whose line was turned is drawn on its own, turned by the
// canvas (glyph tops face right, the text runs down the page). Its selection and highlight lie
// behind it across its column, its shadow is offset on the page as horizontal shadows are, and
// its underline, overline and line-through run along its turned baseline.
#pragma once

#include <cstdint>

#include "canvas/canvas.h"
#include "css/css_keyword_enums.h"
#include "rtl/geometry.h"

namespace qv {

class TTextElement;

// The shadow a text element paints under its glyphs.
struct TTurnedTextExtras {
  bool Shadow = false;
  float ShadowX = 0, ShadowY = 0, ShadowBlur = 0;
  uint32_t ShadowColor = 0;
};

// The band of a decoration line of a turned run whose rectangle on the canvas is R: the
// horizontal band (offset from the run's top by Offset, Thickness thick) turned with the glyphs,
// whose tops stand FontHeight right of R's left edge and face right, or (TopsLeft, text running
// up the page) stand at R's left edge and face left.
rtl::TRectF TurnedBand(const rtl::TRectF& R, float FontHeight, float Offset, float Thickness, bool TopsLeft = false);

// The decoration lines that cross T's text: underline and line-through from its text style
// (they carry over to descendants), overline written on T or an inline ancestor up to its
// block.
struct TDecorationLines {
  bool Under = false, Over = false, Through = false;
};
TDecorationLines DecorationLinesOf(TTextElement* T);

// Paints run Index of T (turned) with the text Text; X, Y: the canvas origin of T's runs. TS is
// the element's text style (colour, opacity) without the writing mode.
void PaintTurnedTextRun(THtCanvas& C, TTextElement* T, int32_t Index, const String& Text, THtTextStyle TS, float X,
                        float Y, const TTurnedTextExtras& Extras);

}  // namespace qv
