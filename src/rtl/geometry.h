// Geometry records of the runtime: integer and float points, rectangles and sizes.
#pragma once

#include <cstdint>

namespace rtl {

struct TPoint {
  int32_t X = 0, Y = 0;
  constexpr TPoint() = default;
  constexpr TPoint(int32_t x, int32_t y) : X(x), Y(y) {}
  bool operator==(const TPoint&) const = default;
};

struct TPointF {
  float X = 0, Y = 0;
  constexpr TPointF() = default;
  constexpr TPointF(float x, float y) : X(x), Y(y) {}
  bool operator==(const TPointF&) const = default;
  TPointF operator+(const TPointF& o) const { return {X + o.X, Y + o.Y}; }
  TPointF operator-(const TPointF& o) const { return {X - o.X, Y - o.Y}; }
  TPointF operator*(float f) const { return {X * f, Y * f}; }
  float Length() const;
  float Distance(const TPointF& o) const;
};

struct TSize {
  int32_t cx = 0, cy = 0;
  bool operator==(const TSize&) const = default;
};

struct TSizeF {
  float cx = 0, cy = 0;
  constexpr TSizeF() = default;
  constexpr TSizeF(float w, float h) : cx(w), cy(h) {}
  float Width() const { return cx; }
  float Height() const { return cy; }
  bool operator==(const TSizeF&) const = default;
};

struct TRect {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  constexpr TRect() = default;
  constexpr TRect(int32_t l, int32_t t, int32_t r, int32_t b) : Left(l), Top(t), Right(r), Bottom(b) {}
  int32_t Width() const { return Right - Left; }
  int32_t Height() const { return Bottom - Top; }
  bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  bool Contains(const TPoint& p) const { return p.X >= Left && p.X < Right && p.Y >= Top && p.Y < Bottom; }
  void Offset(int32_t dx, int32_t dy) { Left += dx; Right += dx; Top += dy; Bottom += dy; }
  void Inflate(int32_t dx, int32_t dy) { Left -= dx; Right += dx; Top -= dy; Bottom += dy; }
  bool operator==(const TRect&) const = default;
};

struct TRectF {
  float Left = 0, Top = 0, Right = 0, Bottom = 0;
  constexpr TRectF() = default;
  constexpr TRectF(float l, float t, float r, float b) : Left(l), Top(t), Right(r), Bottom(b) {}
  float Width() const { return Right - Left; }
  float Height() const { return Bottom - Top; }
  void SetWidth(float w) { Right = Left + w; }
  void SetHeight(float h) { Bottom = Top + h; }
  TPointF TopLeft() const { return {Left, Top}; }
  TPointF BottomRight() const { return {Right, Bottom}; }
  TPointF CenterPoint() const { return {(Left + Right) / 2, (Top + Bottom) / 2}; }
  bool IsEmpty() const { return !(Right > Left) || !(Bottom > Top); }
  // Half-open on the right and bottom edges, like the platform's PtInRect.
  bool Contains(const TPointF& p) const { return p.X >= Left && p.X < Right && p.Y >= Top && p.Y < Bottom; }
  bool IntersectsWith(const TRectF& r) const;
  void Offset(float dx, float dy) { Left += dx; Right += dx; Top += dy; Bottom += dy; }
  void Inflate(float dx, float dy) { Left -= dx; Right += dx; Top -= dy; Bottom += dy; }
  // Rounds each edge to the nearest integer (halves away from zero).
  TRect Round() const;
  bool operator==(const TRectF&) const = default;
};

// Intersection and union; an empty result is the zero rectangle.
TRectF IntersectRect(const TRectF& a, const TRectF& b);
TRectF UnionRect(const TRectF& a, const TRectF& b);
TRect IntersectRect(const TRect& a, const TRect& b);
TRect UnionRect(const TRect& a, const TRect& b);
TRectF NormalizeRect(const TRectF& r);
TPointF PointF(float x, float y);
TRectF RectF(float l, float t, float r, float b);

}  // namespace rtl

namespace qv {
using rtl::TPoint;
using rtl::TPointF;
using rtl::TRect;
using rtl::TRectF;
using rtl::TSize;
using rtl::TSizeF;
}  // namespace qv
