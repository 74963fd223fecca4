// The element kinds of SVG content: the common base TSVGBaseElement (its svg container,
// transform, clip, paint and statistics), the containers that never draw (defs, gradients,
// clip paths, symbols), groups and the basic shapes rect, ellipse, circle, line, path,
// polyline and polygon. Shapes draw in the user space their svg element sets up on the canvas,
// with the brush and pen of their style.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "canvas/matrix.h"
#include "canvas/path.h"
#include "elements/svg_style.h"
#include "layout/element.h"

namespace qv {

class TSVGElement;
class TSVGBaseElement;
class TSVGClipPathElement;
class THtCanvasClass;

// Counts of SVG content: elements, polylines and polygons, paths, texts and path points.
struct TSVGStats {
  int32_t Elements = 0, Polylines = 0, Paths = 0, Texts = 0, Points = 0;
};

// One walk over an svg's content: a paint, or the marking of what a paint draws. Every element
// visited (through use elements too) takes one unit of Budget, and the walk stops when it runs
// out; Chain holds the elements being visited, so that no element is visited inside itself.
struct TSVGWalk {
  TSVGElement* Root = nullptr;
  int64_t Budget = 0;
  std::vector<const TElement*> Chain;
  // Takes one unit of the budget; False when none is left.
  bool Take() { return Budget-- > 0; }
  bool InChain(const TElement* E) const;
};

// One paint of an svg's content.
struct TSVGDrawContext : TSVGWalk {
  THtCanvas& C;
  // The fill and stroke colours the drawing parent passes on, and its opacity.
  TSVGPaint Parent;
  explicit TSVGDrawContext(THtCanvas& AC) : C(AC) {}
};

// Elements drawn per paint of one svg at most, and the depth of nested drawing (groups and
// use elements together).
inline constexpr int64_t MaxSVGDrawnElements = 1000000;
inline constexpr int32_t MaxSVGDrawDepth = 256;

class TSVGBaseElement : public TElement {
  QV_NODE_CLASS(TSVGBaseElement)

  TSVGBaseElement();
  ~TSVGBaseElement() override;

  TSVGClipPathElement* ClipElement = nullptr;  // not owned
  String ClipId;
  // The clip-rule attribute said evenodd: as a child of a clip path, the element clips by it.
  bool ClipEvenOdd = false;
  String FilterId;  // stored only: no filter is applied
  std::unique_ptr<THtBrush> FillBrush;  // the paint-server brush of a url() fill
  bool FillBrushTried = false;
  // The own transform (the transform attribute) and whether the element has one.
  THtMatrixData Matrix = THtMatrixData::Identity();
  bool HasTransform = false;

  // ---- Overrides ----
  THtNodeClass GetElementClass(const String& ATag, THtNode* ARoot) override;
  TElementStyleClass ElementStyleClass() override;
  void ParseAttribute(const String& Param, const String& Value) override;
  bool IsReplacedElement() override { return true; }
  // Whether text directly in the element belongs to it (text, tspan and links): other SVG
  // content makes no text nodes.
  virtual bool HoldsText() const { return false; }
  // Styles the element only once its svg has been painted; then refreshes the cached stroke
  // values, the clip and filter ids.
  bool CalcStyle(TCSSStyleSheet* Styles) override;
  bool HitTest(float X, float Y) override;

  // ---- SVG operations ----
  // Computes the geometry (the outer rectangle in user units) after styling.
  virtual void CalcSVGBoxes() {}
  // Draws the element: transform, clip, then DrawShape (or the children of containers).
  virtual void DrawSVG(TSVGDrawContext& Ctx);
  virtual void DrawShape(TSVGDrawContext& Ctx, const TSVGPaint& P) { DrawChildren(Ctx, P); }
  // Marks what DrawSVG draws (efDrawn) without a canvas, under the drawing parent's Opacity.
  virtual void MarkSVG(TSVGWalk& W, float Opacity);
  // What DrawShape marks beyond the element: a container's children; a shape nothing.
  virtual void MarkShape(TSVGWalk& W, float Opacity);
  // Appends the element's geometry to P (clip paths), in the user space of its parent.
  virtual void AddToPath(THtPath& P, TSVGDrawContext& Ctx);
  virtual void GetStats(TSVGStats& Stats);
  // Whether the point, in the user space of the element's parent, hits the element.
  virtual bool ContainsPoint(float X, float Y);

  // ---- Helpers ----
  // Set once the element has been styled: its children may be styled too.
  bool Styled = false;
  // The svg around the element, found when it is styled.
  TSVGElement* FOwner = nullptr;
  // A size attribute (width, height) in user units, else the style's property of that name.
  float SizeLen(bool Horizontal) const;
  TSVGElementStyle* SVG() const;
  // The svg element whose content this is (the nearest svg ancestor), or null.
  TSVGElement* OwnerSVG() const;
  // A length in user units: percentages of the svg's view box width (Horizontal) or height.
  float LenPx(TMeasure M, bool Horizontal) const;
  // The geometry attribute as a length in user units, or Default when it is absent.
  float AttrLen(const String& Name, bool Horizontal, float Default = 0) const;
  // The paint this element draws with, from its own style or the drawing parent's.
  TSVGPaint PaintFor(const TSVGDrawContext& Ctx) const;
  // The fill brush for the rectangle (a gradient or picture for a url() fill), or null.
  THtBrush* GetFillBrush(THtCanvas& C, const TSVGPaint& P, const rtl::TRectF& R);
  THtPen* GetStrokePen(THtCanvas& C, const TSVGPaint& P);
  // Applies the clip path; True when the canvas state was saved for it.
  bool ApplyClipPath(TSVGDrawContext& Ctx);
  // Draws every SVG child.
  void DrawChildren(TSVGDrawContext& Ctx, const TSVGPaint& P);
  // The point mapped through the inverse of the own transform; False when it has none.
  bool UntransformPoint(float& X, float& Y) const;
  bool Displayed() const;
};

// defs, linearGradient, radialGradient, stop, symbol: never drawn in place.
class TSVGDefsElement : public TSVGBaseElement {
  QV_NODE_CLASS(TSVGDefsElement)
  void DrawSVG(TSVGDrawContext&) override {}
  void MarkSVG(TSVGWalk&, float) override {}
  bool ContainsPoint(float, float) override { return false; }
};

class TSVGClipPathElement : public TSVGBaseElement {
  QV_NODE_CLASS(TSVGClipPathElement)
  void DrawSVG(TSVGDrawContext&) override {}
  void MarkSVG(TSVGWalk&, float) override {}
  bool ContainsPoint(float, float) override { return false; }
};

// A symbol draws only through a use element.
class TSVGSymbolElement : public TSVGBaseElement {
  QV_NODE_CLASS(TSVGSymbolElement)
  void DrawSVG(TSVGDrawContext&) override {}
  void MarkSVG(TSVGWalk&, float) override {}
  bool ContainsPoint(float, float) override { return false; }
};

class TSVGAElement : public TSVGBaseElement {
  QV_NODE_CLASS(TSVGAElement)
  bool HoldsText() const override { return true; }
};

class TSVGGElement : public TSVGBaseElement {
  QV_NODE_CLASS(TSVGGElement)
  bool IsReplacedElement() override { return false; }
  bool ContainsPoint(float X, float Y) override;
};

class TSVGRectElement : public TSVGBaseElement {
  QV_NODE_CLASS(TSVGRectElement)
  float RX = 0, RY = 0;
  void CalcSVGBoxes() override;
  void DrawShape(TSVGDrawContext& Ctx, const TSVGPaint& P) override;
  void MarkShape(TSVGWalk&, float) override {}
  void AddToPath(THtPath& P, TSVGDrawContext& Ctx) override;
  bool ContainsPoint(float X, float Y) override;
};

class TSVGEllipseElement : public TSVGBaseElement {
  QV_NODE_CLASS(TSVGEllipseElement)
  float RX = 0, RY = 0, CX = 0, CY = 0;
  void CalcSVGBoxes() override;
  void DrawShape(TSVGDrawContext& Ctx, const TSVGPaint& P) override;
  void MarkShape(TSVGWalk&, float) override {}
  void AddToPath(THtPath& P, TSVGDrawContext& Ctx) override;
  bool ContainsPoint(float X, float Y) override;
};

class TSVGCircleElement : public TSVGEllipseElement {
  QV_NODE_CLASS(TSVGCircleElement)
  void CalcSVGBoxes() override;
};

class TSVGLineElement : public TSVGBaseElement {
  QV_NODE_CLASS(TSVGLineElement)
  float X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  void CalcSVGBoxes() override;
  void DrawShape(TSVGDrawContext& Ctx, const TSVGPaint& P) override;
  void MarkShape(TSVGWalk&, float) override {}
  void AddToPath(THtPath&, TSVGDrawContext&) override {}
  bool ContainsPoint(float X, float Y) override;
};

class TSVGPathElement : public TSVGBaseElement {
  QV_NODE_CLASS(TSVGPathElement)
  ~TSVGPathElement() override;
  std::unique_ptr<THtCustomPath> BasePath;
  float LastHitX = 0, LastHitY = 0;
  bool LastHit = false, HasLastHit = false;
  THtFillRule ParsedFillRule = frNonZero;
  bool IsRect = false;

  void ParseAttribute(const String& Param, const String& Value) override;
  // Builds BasePath from the path data.
  virtual void BuildPath();
  void ParsePath(String Data);
  void CalcSVGBoxes() override;
  void DrawShape(TSVGDrawContext& Ctx, const TSVGPaint& P) override;
  void MarkShape(TSVGWalk&, float) override {}
  void AddToPath(THtPath& P, TSVGDrawContext& Ctx) override;
  void GetStats(TSVGStats& Stats) override;
  bool ContainsPoint(float X, float Y) override;
};

// polyline and polygon: a path from the points attribute.
class TSVGPolyLineElement : public TSVGPathElement {
  QV_NODE_CLASS(TSVGPolyLineElement)
  void BuildPath() override;
};


// E as SVG content, or null: a walk up the class references.
TSVGBaseElement* AsSVGBase(THtNode* E);
// E as an svg element, or null (a walk up the class references).
TSVGElement* AsSVGRoot(THtNode* E);
// Whether the content E belongs to may be styled: its outermost svg has been painted once
// (content outside any svg is styled as usual).
bool SVGContentReady(const TElement* E);
// Whether R (in the canvas's current user space) may show: always on paged output and on a
// canvas painted without a view.
bool SVGInView(THtCanvas& C, const rtl::TRectF& R);
// Draws an svg inside SVG content at its x and y, in its own viewport.
void DrawNestedSVG(TSVGElement& N, TSVGDrawContext& Ctx);
// Marks what DrawNestedSVG draws, under the drawing parent's Opacity.
void MarkNestedSVG(TSVGElement& N, TSVGWalk& W, float Opacity);
// Marks what drawing the SVG children of E (content, nested svg elements, foreign HTML) draws.
void MarkSVGChildren(TElement& E, TSVGWalk& W, float Opacity);
// Path data is cut after this many numbers (two million points).
inline constexpr size_t MaxSVGPathNumbers = 4000000;

}  // namespace qv
