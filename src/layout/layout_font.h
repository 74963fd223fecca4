// How the layout engine measures text: through the canvas class of its document, the
// reference canvas (RefCanvasClass) unless the host gives another. Until a back end installs
// a reference canvas, the fixed-metrics class below measures: every character half an em
// wide, ascent 0.8 em, descent 0.2 em, runs 1.25 em tall. Tests use it on purpose, so that
// layout is checked independently of the machine's fonts.
#pragma once

#include "canvas/canvas.h"
#include "canvas/font_collection.h"

namespace qv {

// A font of the fixed-metrics class: its metrics follow from its height alone.
class TFixedMetricsFont : public THtFont {
 public:
  TFixedMetricsFont(THtFontCollection* AOwner, const String& AFamily, float AHeight, THtFontStyles AStyle);
  static const THtFontClass* ClassRef();
  const THtFontClass* ClassType() const override { return ClassRef(); }
};

class TFixedMetricsCanvasClass : public THtCanvasClass {
 public:
  TFixedMetricsCanvasClass() : THtCanvasClass(u"TFixedMetricsCanvas", nullptr) {}
  const THtFontClass* FontClass() const override { return TFixedMetricsFont::ClassRef(); }
  float MeasureString(const String& s, THtFont* Font, const THtTextStyle& TextStyle, float Scale,
                      int32_t AFirstChar, int32_t ALength) const override;
  bool HasFont(const String& FontName) const override { return true; }
  void DecodeFontFamily(String& Family) const override {}
};

const THtCanvasClass* FixedMetricsCanvasClass();
// The class a new document measures with: the reference canvas, else the fixed metrics.
const THtCanvasClass* DefaultLayoutCanvasClass();

// The metrics of a font as layout reads them: a font whose class leaves them unset gets the
// fixed proportions.
void EnsureFontMetrics(THtFont& F);

}  // namespace qv
