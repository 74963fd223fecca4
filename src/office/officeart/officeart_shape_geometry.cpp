// The geometry of OfficeArt shapes: preset shape types drawn from the DrawingML preset library,
// and a shape's own vertices and segments as an SVG path.
#include <algorithm>
#include <cmath>

#include "canvas/svg_writer.h"
#include "foundation/geometry_colour.h"
#include "foundation/number_routines.h"
#include "markup/attributes.h"
#include "office/drawing/oo_shape.h"
#include "office/drawing/shape_library.h"
#include "office/office_conversions.h"
#include "office/officeart/officeart_shape.h"
#include "rtl/numbers.h"

namespace qv {

namespace {

// The preset of every shape type up to 200; the empty name for types drawn otherwise.
const char16_t* const PresetNames[201] = {
    u"", u"", u"roundRect", u"ellipse", u"diamond", u"triangle", u"rtTriangle", u"parallelogram", u"trapezoid",
    u"hexagon", u"octagon", u"mathPlus", u"star5", u"rightArrow", u"", u"homePlate", u"cube",
    u"wedgeRoundRectCallout", u"star16", u"curvedConnector2", u"straightConnector1", u"plaque", u"can",
    u"donut", u"", u"", u"", u"", u"", u"", u"", u"", u"straightConnector1", u"bentConnector2",
    u"bentConnector3", u"bentConnector4", u"bentConnector5", u"curvedConnector2", u"curvedConnector3",
    u"curvedConnector4", u"curvedConnector5", u"callout1", u"callout2", u"callout3", u"accentCallout1",
    u"accentCallout2", u"accentCallout3", u"borderCallout1", u"borderCallout2", u"borderCallout3",
    u"accentBorderCallout1", u"accentBorderCallout2", u"accentBorderCallout3", u"ribbon", u"ribbon2",
    u"chevron", u"pentagon", u"noSmoking", u"star8", u"star16", u"star32", u"wedgeRectCallout",
    u"wedgeRoundRectCallout", u"wedgeEllipseCallout", u"wave", u"foldedCorner", u"leftArrow", u"downArrow",
    u"upArrow", u"leftRightArrow", u"upDownArrow", u"irregularSeal1", u"irregularSeal2", u"lightningBolt",
    u"heart", u"frame", u"quadArrow", u"leftArrowCallout", u"rightArrowCallout", u"upArrowCallout",
    u"downArrowCallout", u"leftRightArrowCallout", u"upDownArrowCallout", u"quadArrowCallout", u"bevel",
    u"leftBracket", u"rightBracket", u"leftBrace", u"rightBrace", u"leftUpArrow", u"bentUpArrow", u"bentArrow",
    u"star24", u"stripedRightArrow", u"notchedRightArrow", u"blockArc", u"smileyFace", u"verticalScroll",
    u"horizontalScroll", u"circularArrow", u"", u"uturnArrow", u"curvedRightArrow", u"curvedLeftArrow",
    u"curvedUpArrow", u"curvedDownArrow", u"cloudCallout", u"ellipseRibbon", u"ellipseRibbon2",
    u"flowChartProcess", u"flowChartDecision", u"flowChartInputOutput", u"flowChartPredefinedProcess",
    u"flowChartInternalStorage", u"flowChartDocument", u"flowChartMultidocument", u"flowChartTerminator",
    u"flowChartPreparation", u"flowChartManualInput", u"flowChartManualOperation", u"ellipse",
    u"flowChartPunchedCard", u"flowChartPunchedTape", u"flowChartSummingJunction", u"flowChartOr",
    u"flowChartCollate", u"flowChartSort", u"flowChartExtract", u"flowChartMerge", u"flowChartOfflineStorage",
    u"flowChartOnlineStorage", u"flowChartMagneticTape", u"flowChartMagneticDisk", u"flowChartMagneticDrum",
    u"flowChartDisplay", u"flowChartDelay", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"",
    u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"",
    u"", u"", u"", u"", u"", u"", u"flowChartAlternateProcess", u"flowChartOffpageConnector", u"accentCallout1",
    u"accentCallout2", u"borderCallout1", u"borderCallout2", u"leftRightUpArrow", u"sun", u"moon",
    u"bracketPair", u"bracePair", u"star4", u"doubleWave", u"actionButtonBlank", u"actionButtonHome",
    u"actionButtonHelp", u"actionButtonInformation", u"actionButtonForwardNext", u"actionButtonBackPrevious",
    u"actionButtonEnd", u"actionButtonBeginning", u"actionButtonReturn", u"actionButtonDocument",
    u"actionButtonSound", u"actionButtonMovie"};

}  // namespace

// The type is the index into the table: 13 gives rightArrow, while 1 gives an empty name. A type
// such as 202 lies beyond the table and is answered before it is touched.
String PresetShapeName(int32_t ShapeType) {
  if (ShapeType < 0 || ShapeType > 200) return String();
  return PresetNames[ShapeType];
}

// Each edge is replaced on its own. A Box of (0, 0, 200, 100) with 0x0142 and 0x0143 both 21600
// becomes (0, 0, 21600, 21600); with none of the four present the result equals Box, and
// CustomGeometrySVG then scales by 1.
TRect ReadGeometryRect(const TOfficeArtShape* Shape, const TRect& Box) {
  TRect r = Box;
  if (POfficeArtProperty p = Shape->Property(0x0140)) r.Left = p->Value;
  if (POfficeArtProperty p = Shape->Property(0x0141)) r.Top = p->Value;
  if (POfficeArtProperty p = Shape->Property(0x0142)) r.Right = p->Value;
  if (POfficeArtProperty p = Shape->Property(0x0143)) r.Bottom = p->Value;
  return r;
}

String PresetShapeSVG(TOfficeArtShape* Shape, const String& Name, const String& Fill, const String& Line, TRect& Box,
                      uint8_t DashKind, int32_t& ImageCounter) {
  // For a name without a definition the result is empty and Box stays as it was, so AsHTMLAtDepth
  // goes on to draw the shape as a plain box.
  THtXMLNode* def = GetShapeLibrary()->ShapeDefinition(Name);
  if (!def) return String();
  TOOShape S(def->Code(), String());
  const TRect R = RoundedShapeBounds(Shape);
  // The adjust values sit in consecutive properties: 0x0147 is adj1 and 0x014E is adj8. One that
  // is absent is not set, which leaves the definition's own value in force.
  for (int i = 1; i <= 8; ++i)
    if (POfficeArtProperty p = Shape->Property(uint16_t(0x0146 + i)))
      S.SetValue(u"adj" + rtl::IntToStr(i), String(), double(p->Value));
  String T;
  if (ShapeFlipH(Shape->FFSP) && ShapeFlipV(Shape->FFSP))
    T = u" scale(-1, -1)";
  else if (ShapeFlipH(Shape->FFSP))
    T = u"  scale(-1, 1)";
  else if (ShapeFlipV(Shape->FFSP))
    T = u" scale(1, -1)";
  // CSS applies a transform list from right to left, so the shape is turned first and mirrored
  // afterwards. AsHTMLAtDepth builds its list in the same order; the two must agree or the text
  // would turn differently from the outline.
  if (POfficeArtProperty r = Shape->Property(0x0004); r && r->Value != 0)
    T += u"rotate(" + FloatToShortStr(FixedtoFloat(r->Value), 1) + u"deg)";
  if (!T.empty()) T = u"transform: " + T + u";";
  // The svg is written beside the shape's div and not inside it, so it needs a position and a
  // transform of its own.
  const String Style = u"position: absolute; left: " + rtl::IntToStr(R.Left) + u"px; top: " + rtl::IntToStr(R.Top) +
                       u"px;" + T;
  // The crop of a picture fill belongs to the picture, not to the shape's box: a preset gets none.
  const String svg = S.AsSVG(0, 0, float(R.Width()), float(R.Height()), Fill, Line, u"1px", ImageCounter, 0, 0, 0, 0,
                             Style, String(), DashKind);
  // The text rectangle is relative to the svg's corner; the caller moves it by the anchor.
  Box = RectFToRect(TRectF(S.TextRect.Left, S.TextRect.Top, S.TextRect.Right, S.TextRect.Bottom));
  return svg;
}

String CustomGeometrySVG(TOfficeArtShape* Shape, const TBytes& Vertices, const TRect& Box, const TRect& GeoRect,
                         const String& AFill, const String& ALine, int32_t PictureWidth, int32_t PictureHeight,
                         int32_t& ImageCounter, bool& HasContent, bool PictureLink) {
  // Set before anything is decoded, so a shape with a vertices property is kept even if no point
  // can be read from it.
  HasContent = true;
  // The word none has to be written out, because SVG paints a path black when it has no valid
  // fill.
  String Fill = AFill.empty() ? String(u"none") : AFill;
  const String Line = ALine.empty() ? String(u"none") : ALine;
  std::vector<uint16_t> segments;
  // The array is a 6-byte header followed by 16-bit words, so 12 bytes hold 3 segments and an odd
  // last byte is dropped. The size test keeps the unsigned subtraction below from wrapping.
  if (POfficeArtProperty seg = Shape->Property(0x0146); seg && seg->Complex.size() >= 6) {
    const TBytes& d = seg->Complex;
    segments.resize((d.size() - 6) / 2);
    for (size_t i = 0; i < segments.size(); ++i) segments[i] = uint16_t(d[6 + 2 * i] | (d[7 + 2 * i] << 8));
  }
  // The edges are widened before subtracting, as stored geometry edges can lie anywhere in the
  // 32-bit range.
  const int64_t W = int64_t(Box.Right) - Box.Left, H = int64_t(Box.Bottom) - Box.Top;
  const int64_t GW = int64_t(GeoRect.Right) - GeoRect.Left, GH = int64_t(GeoRect.Bottom) - GeoRect.Top;
  String r = u"<svg width=\"" + rtl::IntToStr(W) + u"\" height=\"" + rtl::IntToStr(H) + u"\" style=\"position: absolute\">";
  // A picture link looks like any other text, so the caller has to announce it with PictureLink; a
  // data URL is known by its prefix.
  if (Fill != u"none" && (PictureLink || Fill.starts_with(u"data:"))) {
    // Pattern ids count with the document's picture counter, so no two shapes share one.
    const String id = rtl::IntToStr(++ImageCounter);
    r += u"<defs><pattern id=\"img" + id + u"\" patternUnits=\"userSpaceOnUse\" width=\"" + rtl::IntToStr(PictureWidth) +
         u"\" height=\"" + rtl::IntToStr(PictureHeight) + u"\"><image xlink:href=\"" + EscapeAttributeValue(Fill) +
         u"\"/></pattern></defs>";
    // Fill is replaced only after its old value has gone into the image element. From here on it
    // is a reference that the path's fill attribute can hold.
    Fill = u"url(#img" + id + u")";
  } else if (Fill.starts_with(u"<")) {
    // A gradient definition: the path refers to it by its id.
    const size_t at = Fill.find(u"id=\"");
    // In <linearGradient id="oagrad5" the match is at 16, the name starts at 20 and the closing
    // quote is at 27, so 27 - 16 - 4 = 7 characters are taken.
    const size_t end = at == String::npos ? at : Fill.find(u'"', at + 4);
    const String id = end == String::npos ? String() : Fill.substr(at + 4, end - at - 4);
    r += u"<defs>" + Fill + u"</defs>";
    Fill = u"url(#" + id + u")";
  }
  r += u"<path stroke=\"" + EscapeAttributeValue(Line) + u"\"  fill=\"" + EscapeAttributeValue(Fill) + u"\"";
  // Without this property no stroke width is written and SVG's default of 1 applies.
  if (POfficeArtProperty lw = Shape->Property(0x01CB))
    r += u" stroke-width=\"" + FloatToShortStr(EMUtoPixelsF(float(lw->Value)), 2) + u"\"";
  r += u" d=\"";
  // The points that are stored, whatever the array header claims.
  std::vector<TPointF> pts;
  if (Vertices.size() >= 6) {
    const size_t nElems = size_t(Vertices[0] | (Vertices[1] << 8));
    const bool small = (Vertices[4] | (Vertices[5] << 8)) == 0xFFF0;
    // Points take 4 bytes when the size code is 0xFFF0 and 8 bytes otherwise. An array of 30 bytes
    // that claims 10 small points holds (30 - 6) / 4 = 6, and only those are read.
    const size_t n = std::min(nElems, (Vertices.size() - 6) / (small ? 4 : 8));
    pts.resize(n);
    const uint8_t* d = Vertices.data() + 6;
    for (size_t i = 0; i < n; ++i) {
      int32_t x, y;
      if (small) {
        // The cast through uint16_t to int16_t restores the sign: FE FF is -2.
        x = int16_t(uint16_t(d[4 * i] | (d[4 * i + 1] << 8)));
        y = int16_t(uint16_t(d[4 * i + 2] | (d[4 * i + 3] << 8)));
      } else {
        auto V = [&](size_t at) {
          return int32_t(uint32_t(d[at]) | (uint32_t(d[at + 1]) << 8) | (uint32_t(d[at + 2]) << 16) |
                         (uint32_t(d[at + 3]) << 24));
        };
        x = V(8 * i);
        y = V(8 * i + 4);
      }
      // Geometry units are scaled to pixels: x = 10800 with W = 200 and GW = 21600 gives 100. A
      // geometry rectangle without width or height puts its points at 0 instead of dividing by
      // zero.
      pts[i].X = GW != 0 ? float(x) * float(W) / float(GW) : 0.0f;
      pts[i].Y = GH != 0 ? float(y) * float(H) / float(GH) : 0.0f;
    }
  }
  if (!pts.empty()) {
    THtSVGWriter w;
    // With no segment list the points form one open line in stored order.
    if (segments.empty()) {
      w.Move(pts[0].X, pts[0].Y);
      for (size_t i = 1; i < pts.size(); ++i) w.LineTo(pts[i].X, pts[i].Y);
    } else {
      // K is the next unused point. It runs on across all segments, so each segment starts where
      // the previous one stopped.
      size_t K = 0;
      // Segments that ask for more points than are stored stop at the last one.
      for (uint16_t word : segments) {
        // The top 3 bits are the kind and the low 13 the count: 0x0003 is three lines, 0x2001 one
        // curve and 0x4000 a move.
        const int t = word >> 13, n = word & 0x1FFF;
        if (t == 0) {
          for (int i = 0; i < n && K < pts.size(); ++i, ++K) w.LineTo(pts[K].X, pts[K].Y);
        } else if (t == 1) {
          // A curve takes two control points and an end point. It is begun only if all three are
          // stored: with 4 points and K = 2 the test 4 < 4 fails and nothing is written.
          for (int i = 0; i < n && K + 2 < pts.size(); ++i, K += 3) {
            // The command goes through the writer, so that a line after the curve names its own.
            w.s(u"C ");
            w.Add(double(pts[K].X), 4, true);
            w.s(u" ").F(pts[K].Y).s(u",");
            w.Add(double(pts[K + 1].X), 4, true);
            w.s(u" ").F(pts[K + 1].Y).s(u",");
            w.Add(double(pts[K + 2].X), 4, true);
            w.s(u" ");
            w.Add(double(pts[K + 2].Y), 4, true);
            w.s(u" ");
          }
        } else if (t == 2) {
          if (K < pts.size()) {
            w.Move(pts[K].X, pts[K].Y);
            ++K;
          }
        }
      }
    }
    r += w.AsString();
  }
  // This closes the d attribute that was opened before the points were read. Without points the
  // path is empty but the markup stays well formed.
  return r + u"\"/></svg>";
}

}  // namespace qv
