// Rectangle, point and colour routines for layout, canvases and the Office converters.
// Rectangles are never normalised: the comparisons below hold as stated for any input.
// Colours are 0xAARRGGBB.
#pragma once

#include <cstdint>

#include "rtl/geometry.h"

namespace qv {

// Strict overlap: rectangles that only touch do not intersect.
bool RectsIntersect(const TRectF& A, const TRectF& B);
bool RectsIntersect(const TRect& A, const TRect& B);
bool RectsIntersect(const TRectF& A, const TRect& B);
// A inside B, edges may touch.
bool RectInRect(const TRect& A, const TRect& B);
// Larger Left/Top, smaller Right/Bottom; an empty or inverted result comes back as it is.
TRectF IntersectRectF(const TRectF& A, const TRectF& B);
// Left <= X < Right and Top <= Y < Bottom.
bool PtInRectF(const TRectF& R, const TPoint& P);
bool PtInRectF(const TRectF& R, const TPointF& P);
// Coordinates rounded to the nearest integer, halves to even.
TRect RectFToRect(const TRectF& R);
TPoint PointFToPoint(const TPointF& P);
TRectF RectToRectF(const TRect& R);
TPointF PointToPointF(const TPoint& P);
// The rectangle (X, Y, X + W, Y + H).
TRectF BoundsF(float X, float Y, float W, float H);

struct THSBColor {
  double Hue;         // degrees 0..360
  double Saturation;  // per cent 0..100
  double Brightness;  // per cent 0..100
};

// (R << 16) | (G << 8) | B, alpha 0.
uint32_t RGBToColor(uint8_t R, uint8_t G, uint8_t B);
// Red, green and blue move Percent per cent of the way to 255 (LightenColor) or to 0
// (DarkenColor); alpha stays.
uint32_t LightenColor(uint32_t Color, int32_t Percent);
uint32_t DarkenColor(uint32_t Color, int32_t Percent);
// Alpha is ignored. A colour without saturation gets Hue 300.
THSBColor ColorToHSB(uint32_t Color);
// 0x00RRGGBB.
uint32_t HSBToColor(const THSBColor& HSB);
uint32_t HSBToColor(double Hue, double Saturation, double Brightness);
// The name the report script engine calls it by.
uint32_t HSBtoRGBColor(double Hue, double Saturation, double Brightness);
// Alpha multiplied by Opacity (0..1), halves to even; an Opacity of 1 returns Color as it is.
uint32_t ApplyOpacity(uint32_t Color, float Opacity);
// Exchanges bits 0..7 and 16..23, keeps green, clears alpha.
uint32_t SwapRedBlue(uint32_t Color);
// A 0x00BBGGRR colour reference as an opaque 0xFFRRGGBB colour.
uint32_t ColorRefToAlphaColor(uint32_t Color);

}  // namespace qv
