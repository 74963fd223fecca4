/*
 * Four of the colour transforms run the same path: colour text is parsed to a packed value with
 * alpha in the top byte, split into whole-number hue, saturation and lightness, changed in one
 * component, then rebuilt and written as text. They differ only in the functions they hand to
 * Transform. The remaining helpers check colour tokens, blend bytes, convert lengths and read
 * gradient and crop settings from XML nodes. Nothing here keeps state between calls.
 */
#include "office/theme_colors.h"

#include <algorithm>
#include <cmath>

#include "markup/colour_values.h"
#include "markup/xml_node.h"
#include "rtl/numbers.h"

namespace qv {

const int32_t HLSMaxHue = 239;
const int32_t HLSMaxSaturation = 240;
const int32_t HLSMaxLightness = 240;

namespace {

// NaN is tested first because std::clamp would return it unchanged.
double Clamp01(double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0); }

// Alpha values 0..255 from a computed one.
uint32_t AlphaByte(double v) { return uint32_t(rtl::Round(std::clamp(std::isnan(v) ? 0.0 : v, 0.0, 255.0))); }

// Splits Color's text, changes one of lightness (0) or saturation (1) through Change, and writes
// the result with the alpha Alpha gives.
template <typename FChange, typename FAlpha>
String Transform(const String& Color, int Component, FChange Change, FAlpha Alpha) {
  const uint32_t c = ParseColor(Color);
  double h, s, l;
  RGBtoHSL(c, h, s, l);
  if (Component == 0) l = Change(l);
  else s = Change(s);
  // Clamping happens here, after Change, so a transform may overshoot its scale; hue is never
  // changed and already lies in 0..1.
  const uint32_t rgb = HSLtoRGB(h / HLSMaxHue, Clamp01(s / HLSMaxSaturation), Clamp01(l / HLSMaxLightness));
  // HSLtoRGB leaves the top byte zero, so the alpha can simply be OR-ed in.
  return ColorToHTML(rgb | Alpha(c >> 24) << 24);
}

uint32_t KeepAlpha(uint32_t A) { return A; }

}  // namespace

bool IsHexColorDigits(StringView S) {
  // The length test also turns away three-digit shorthand and text with a leading "#".
  if (S.size() != 6) return false;
  for (char16_t c : S)
    if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) return false;
  return true;
}

bool IsColorName(StringView S) {
  if (S.empty() || S.size() > 64) return false;
  for (char16_t c : S)
    if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))) return false;
  return true;
}

void RGBtoHSL(uint32_t Color, double& Hue, double& Saturation, double& Lightness) {
  const double r = ((Color >> 16) & 0xFF) / 255.0, g = ((Color >> 8) & 0xFF) / 255.0, b = (Color & 0xFF) / 255.0;
  const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
  double h = 0, s = 0;
  const double l = (mx + mn) / 2;
  // Greys skip this block, which would divide by zero; their hue and saturation stay 0.
  if (mx != mn) {
    const double d = mx - mn;
    s = l < 0.5 ? d / (mx + mn) : d / (2 - mx - mn);
    if (r == mx) h = (g - b) / d;
    else if (g == mx) h = (b - r) / d + 2;
    else h = (r - g) / d + 4;
    h /= 6;
    // Magenta has r = mx and g - b = -1, giving -1/6, which wraps to 5/6 and is stored as hue 199.
    if (h < 0) h += 1;
  }
  Hue = double(rtl::Round(HLSMaxHue * h));
  Saturation = double(rtl::Round(HLSMaxSaturation * s));
  Lightness = double(rtl::Round(HLSMaxLightness * l));
}

uint8_t HuetoRGB(double M1, double M2, double Hue) {
  // One wrap is enough, as HSLtoRGB shifts a hue of 0..1 by no more than a third.
  if (Hue < 0) Hue += 1;
  else if (Hue > 1) Hue -= 1;
  double v;
  // Round the hue circle a channel climbs from M1 to M2, holds M2, falls back and then rests at
  // M1.
  if (6 * Hue < 1) v = M1 + (M2 - M1) * 6 * Hue;
  else if (2 * Hue < 1) v = M2;
  else if (3 * Hue < 2) v = M1 + (M2 - M1) * (2.0 / 3.0 - Hue) * 6;
  else v = M1;
  return uint8_t(rtl::Round(v * 255) & 0xFF);
}

uint32_t HSLtoRGB(double Hue, double Saturation, double Lightness) {
  if (Saturation == 0) {
    const uint32_t v = uint32_t(rtl::Round(Lightness * 255) & 0xFF);
    return v << 16 | v << 8 | v;
  }
  // The channels range between m1 and m2, with Lightness midway. Lightness 0.5 and saturation 1
  // give 0 and 1, so hue 0 yields pure red.
  const double m2 = Lightness <= 0.5 ? Lightness * (1 + Saturation) : Lightness + Saturation - Lightness * Saturation;
  const double m1 = 2 * Lightness - m2;
  return uint32_t(HuetoRGB(m1, m2, Hue + 1.0 / 3)) << 16 | uint32_t(HuetoRGB(m1, m2, Hue)) << 8 |
         HuetoRGB(m1, m2, Hue - 1.0 / 3);
}

// For X from 0 up, X is the share of the colour kept: 1 leaves lightness alone, 0 ends at white
// after the clamp. Negative X darkens, reaching black at -1.
String TintColor(const String& Color, double X) {
  return Transform(
      Color, 0, [X](double L) { return X < 0 ? (1 + X) * L : X * L + (255 - 255 * X); }, KeepAlpha);
}

// Here a positive X runs the other way from TintColor: 0 keeps the colour and 1 gives white.
String XLSXTintColor(const String& Color, double X) {
  return Transform(
      Color, 0, [X](double L) { return X < 0 ? (1 + X) * L : (1 - X) * L + (255 - 255 * (1 - X)); }, KeepAlpha);
}

// X scales alpha as well as lightness: at 0.5, lightness 120 becomes 60 and alpha 255 becomes 128.
String ShadeColor(const String& Color, double X) {
  return Transform(
      Color, 0, [X](double L) { return X * L; }, [X](uint32_t A) { return AlphaByte(A * X); });
}

String SaturateColor(const String& Color, double X) {
  return Transform(
      Color, 1, [X](double S) { return X * S; }, KeepAlpha);
}

uint8_t BlendComponent(float& Factor, uint8_t A, uint8_t B) {
  const int64_t v = rtl::Round(double(A) * Factor) + rtl::Round(double(B) * (1 - double(Factor)));
  return uint8_t(v & 0xFF);
}

int32_t GradientAngle(const THtXMLNode* GradientFill) {
  const THtXMLNode* lin = GradientFill ? GradientFill->NodebyName(u"a:lin") : nullptr;
  if (!lin) return 90;
  const String ang = lin->GetAttribute(u"ang");
  if (ang.empty()) return 90;
  // The attribute counts 60000ths of a degree. 5400000 gives 90 and returns 180; 18000000 gives
  // 300, is lowered to -60 and returns 30.
  int32_t n = rtl::StrToIntDef(ang, 0) / 60000;
  while (n >= 270) n -= 360;
  return n + 90;
}

bool SourceRect(const THtXMLNode* PictureFill, rtl::TRectF& Rect) {
  const THtXMLNode* r = PictureFill ? PictureFill->NodebyName(u"a:srcRect") : nullptr;
  if (!r || !r->Attributes() || r->Attributes()->Count == 0) return false;
  // Values are thousandths of a per cent, so 25000 becomes 25; text that is no number counts as 0.
  auto side = [r](const char16_t* Name) { return float(rtl::StrToIntDef(r->GetAttribute(Name), 0)) / 1000.0f; };
  Rect.Left = side(u"l");
  Rect.Top = side(u"t");
  Rect.Right = side(u"r");
  Rect.Bottom = side(u"b");
  return true;
}

// 10 mm gives 37.8, hence 38 pixels.
int32_t MMtoPixels(int32_t MM) { return int32_t(rtl::Round(double(MM) / 25.4 * 96)); }

}  // namespace qv
