// Colour routines of the DrawingML and SpreadsheetML readers: RGB to hue/saturation/lightness
// and back on the integer scales 239/240/240, the tint, shade and saturation transforms, the
// SpreadsheetML tint, a byte blend, the CSS angle of a gradient fill, the crop rectangle of a
// picture fill, and millimetres to pixels. Colours are CSS colour text as ColorToHTML writes it.
//
// Text copied from a document into a colour is a colour token or nothing: "#" and six
// hexadecimal digits, or a name of letters only (IsColorToken), so that no quote, brace or
// angle bracket reaches the style attributes and chart markup the colours are written into.
#pragma once

#include <cstdint>

#include "rtl/geometry.h"
#include "rtl/strings.h"

namespace qv {

class THtXMLNode;

// The scales of RGBtoHSL's results.
extern const int32_t HLSMaxHue;         // 239
extern const int32_t HLSMaxSaturation;  // 240
extern const int32_t HLSMaxLightness;   // 240

// Six hexadecimal digits.
bool IsHexColorDigits(StringView S);
// A name of ASCII letters only (preset and system colour names).
bool IsColorName(StringView S);

// Whole numbers on the 239/240/240 scales.
void RGBtoHSL(uint32_t Color, double& Hue, double& Saturation, double& Lightness);
// One channel 0..255 from the lightness bounds and a hue fraction.
uint8_t HuetoRGB(double M1, double M2, double Hue);
// Fractions 0..1 to an RGB value with alpha 0.
uint32_t HSLtoRGB(double Hue, double Saturation, double Lightness);

// DrawingML tint and shade, saturation modulation and SpreadsheetML tint of a colour text.
String TintColor(const String& Color, double Factor);
String ShadeColor(const String& Color, double Factor);
String SaturateColor(const String& Color, double Factor);
String XLSXTintColor(const String& Color, double Factor);

// (A * Factor rounded + B * (1 - Factor) rounded) modulo 256.
uint8_t BlendComponent(float& Factor, uint8_t A, uint8_t B);

// The CSS linear-gradient angle of an a:gradFill node: 90 without an a:lin angle.
int32_t GradientAngle(const THtXMLNode* GradientFill);
// The crop insets of a picture fill's a:srcRect in per cent; False (Rect unchanged) without one.
bool SourceRect(const THtXMLNode* PictureFill, rtl::TRectF& Rect);

// Millimetres at 96 pixels per inch, rounded.
int32_t MMtoPixels(int32_t MM);

}  // namespace qv
