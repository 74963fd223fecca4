// The screen canvas drawing straight onto a printer page. Only text differs: each run gets a
// layout of its own on the printer's canvas, with the font's family, size and style, in the
// text colour; opacity and writing modes do not apply on paper.
#pragma once

#include "canvas/canvas_fmx.h"

namespace qv {

class THtCanvasFMXPrint : public THtCanvasFMX {
 public:
  static const THtCanvasClass* ClassRef();
  const THtCanvasClass* ClassType() const override { return ClassRef(); }

  void DrawString(const String& s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle,
                  int32_t AFirstChar, int32_t ALength) override;
};

}  // namespace qv
