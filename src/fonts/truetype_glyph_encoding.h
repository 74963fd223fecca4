// TrueType glyphs from outlines: the outline a charstring drew into a path becomes a simple
// glyph (quadratic contours of on- and off-curve points, bounding box, contour ends and the
// encoded flags and coordinates of the glyf table), and components are appended to composite
// glyphs for accented characters.
#pragma once

#include <cstdint>
#include <vector>

#include "canvas/path.h"
#include "fonts/opentype_tables.h"

namespace qv {

// Replaces the glyph's outline data with the encoding of Path. Coordinates are rounded (halves
// to even) and clamped to -16384 .. 16383, so that every delta between two points fits the
// signed 16 bits of the format. Each cubic becomes the two quadratics of CubicToQuadratic when
// they stay within Tolerance font units of it, else the quadratics of its halves, quarters ...
// (CubicSplitLevel).
void EncodeGlyphOutline(TOTFGlyph& Glyph, const THtCustomPath& Path, float Tolerance = 1.0f);
// Appends a point with X and Y rounded and clamped.
void AddGlyphPoint(std::vector<TOTFGlyphPoint>& Points, uint8_t OnCurve, uint8_t EndOfContour, float X, float Y);
// The halves of a cubic at t = 0.5 (seven points: the first half's four, then the second's
// last three), by de Casteljau subdivision in single precision.
void SplitCubic(const TPointF& P0, const TPointF& P1, const TPointF& P2, const TPointF& P3, TPointF (&Res)[7]);
// For one cubic half S, C1, C2, E: (3 (C1 + C2) - (S + E)) / 4.
TPointF QuadraticControlPoint(const TPointF* Half);
// Four points give five: start, the first half's control point, the split point, the second
// half's control point, end. Three or fewer points are returned unchanged.
TPointFArray CubicToQuadratic(const TPointFArray& Points);
// The deepest split of one cubic: 2^6 pieces, each of two quadratics.
constexpr int32_t kMaxCubicSplitLevel = 6;
// How often a cubic is halved so that the two quadratics of every piece stay within Tolerance
// of it: 1 (the two quadratics of CubicToQuadratic) to kMaxCubicSplitLevel.
int32_t CubicSplitLevel(const TPointF& P0, const TPointF& P1, const TPointF& P2, const TPointF& P3, float Tolerance);
// Appends the quadratics of a cubic from P0 (not added) split Level times: off-curve and
// on-curve points, two of each per piece.
void AddCubic(std::vector<TOTFGlyphPoint>& Points, const TPointF& P0, const TPointF& P1, const TPointF& P2,
              const TPointF& P3, int32_t Level);
// Makes Glyph composite and appends one component at (DX, DY) with word arguments.
void AddGlyphComponent(TOTFGlyph& Glyph, uint16_t GlyphIndex, int16_t DX, int16_t DY, bool Last);
// Sets EndOfContour on every point whose index is in the end-point list.
void MarkContourEnds(TOTFGlyph& Glyph);
// Swaps the byte order of the five header words (contour count and bounding box).
void SwapGlyphHeader(TOTFGlyph& Glyph);

}  // namespace qv
