#include "layout/element_style.h"

#include <cmath>
#include <vector>

#include "css/css_length.h"
#include "css/css_style_getters.h"
#include "layout/layout_font.h"

namespace qv {

const TElementStyleClassRef TElementStyle::ClassRef{
    u"TElementStyle", &TBaseElementStyle::ClassRef,
    []() -> TBaseElementStyle* { return new TElementStyle(); }};

namespace {
// Lengths from a file are clamped before they size anything.
constexpr float kMaxLength = 1073741824.0f;  // 2^30
float Clamp(float v) {
  if (!std::isfinite(v)) return 0;
  return v > kMaxLength ? kMaxLength : (v < -kMaxLength ? -kMaxLength : v);
}
}  // namespace

float TElementStyle::FontSizePx() {
  float size = Clamp(FontSize(*this).Px());
  return size < 0 ? 0 : size;
}

THtFont* TElementStyle::GetFont(THtFontCollection& Fonts) {
  if (FFont) return FFont;
  static const std::vector<String> kNoFeatures;
  FFont = Fonts.GetFont(FontFamily(), FontStyle(*this), kNoFeatures, FontSizePx());
  if (FFont) EnsureFontMetrics(*FFont);
  return FFont;
}

float TElementStyle::LineHeightPx() {
  TMeasure m = LineHeight(*this);
  if (m.GetAuto()) return -1;
  return Clamp(m.Px());
}

void TElementStyle::Reset(bool ClearLastProps) {
  FFont = nullptr;
  TBaseElementStyle::Reset(ClearLastProps);
}

}  // namespace qv
