/*
 * Supplies font metrics and text widths computed from the font height alone, using one set of
 * proportions. The font class, the canvas class and EnsureFontMetrics share these constants, so
 * measured widths agree with the stored metrics.
 */
#include "layout/layout_font.h"

#include <cmath>

namespace qv {

namespace {
constexpr float kCharWidth = 0.5f, kAscent = 0.8f, kDescent = 0.2f, kLineHeight = 1.25f;
constexpr THtFontClass FixedFontClass = THtFontClass::Of<TFixedMetricsFont>(u"TFixedMetricsFont", nullptr);
const TFixedMetricsCanvasClass gFixedClass;
}  // namespace

TFixedMetricsFont::TFixedMetricsFont(THtFontCollection* AOwner, const String& AFamily, float AHeight,
                                     THtFontStyles AStyle)
    : THtFont(AOwner, AFamily, AHeight, AStyle) {
  // A negative or non-finite height counts as 0. Height 16 gives ascent 12.8, descent 3.2, line
  // height 20 and space width 8.
  float h = std::isfinite(AHeight) && AHeight > 0 ? AHeight : 0;
  Ascent = h * kAscent;
  Descent = h * kDescent;
  LineHeight = h * kLineHeight;
  SpaceWidth = h * kCharWidth;
  FixedCharWidth = MinCharWidth = SpaceWidth;
  Fixed = true;
}

const THtFontClass* TFixedMetricsFont::ClassRef() { return &FixedFontClass; }

float TFixedMetricsCanvasClass::MeasureString(const String&, THtFont* Font, const THtTextStyle& TextStyle,
                                              float Scale, int32_t, int32_t ALength) const {
  if (!Font || ALength <= 0) return 0;
  // Ten characters at height 16 with letter spacing 1 and scale 1 measure 10 * (8 + 1) = 90.
  return float(ALength) * (Font->Height() * kCharWidth + TextStyle.LetterSpacing) * Scale;
}

const THtCanvasClass* FixedMetricsCanvasClass() { return &gFixedClass; }

const THtCanvasClass* DefaultLayoutCanvasClass() { return RefCanvasClass ? RefCanvasClass : &gFixedClass; }

void EnsureFontMetrics(THtFont& F) {
  // A positive LineHeight marks metrics as already set, so repeated calls change nothing.
  if (F.LineHeight > 0 || F.Height() <= 0) return;
  float h = F.Height();
  F.Ascent = h * kAscent;
  F.Descent = h * kDescent;
  F.LineHeight = h * kLineHeight;
  if (F.SpaceWidth <= 0) F.SpaceWidth = h * kCharWidth;
}

}  // namespace qv
