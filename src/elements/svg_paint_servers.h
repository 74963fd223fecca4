// The parts of SVG that refer to other elements or to outside content: fills that name a
// gradient or a picture by id (paint servers), clip paths, the use element, the image element
// and foreignObject. References are looked up by id in the svg that holds the referring
// element; gradient stops named through href are looked up in the whole document.
#pragma once

#include <memory>

#include "elements/svg_shapes.h"

namespace qv {

class THtImage;
class THtDocument;

// The brush of a url() fill for the rectangle R (the element's outer rectangle), or null when
// the id names nothing that paints. The caller owns the brush.
THtBrush* CreatePaintServerBrush(TSVGBaseElement& E, const rtl::TRectF& R, const String& FillUrl, THtCanvas& C);
// The clip-path element E's ClipId names, or null.
TSVGClipPathElement* ResolveClipPath(TSVGBaseElement& E, TSVGDrawContext& Ctx);
// The outermost svg around E, or null.
TSVGElement* OutermostSVG(const TElement* E);
// The element with the id in the svg around E, else anywhere in its document.
TElement* FindSVGReference(const TElement* E, const String& Id);

// The gradient stops as the brush takes them: offsets from 0 to 1 that never decrease, paired
// with colours by index. A stop without an offset stands at 0 with its own colour.
void GradientStops(TElement& Gradient, float Extent, float FillOpacity, TSingleArray& Positions,
                   TCardinalArray& Colors);

class TSVGUseElement : public TSVGBaseElement {
  QV_NODE_CLASS(TSVGUseElement)
  TSVGBaseElement* Ref = nullptr;  // not owned
  void ParseAttribute(const String& Param, const String& Value) override;
  // Looks the reference up: the first attribute whose name ends with ":href"; only SVG content
  // that is not an ancestor of the use element.
  TSVGBaseElement* ResolveUseRef();
  void DrawShape(TSVGDrawContext& Ctx, const TSVGPaint& P) override;
  void MarkShape(TSVGWalk& W, float Opacity) override;
  void AddToPath(THtPath& P, TSVGDrawContext& Ctx) override;
  bool ContainsPoint(float X, float Y) override;
};

class TSVGImageElement : public TSVGBaseElement {
  QV_NODE_CLASS(TSVGImageElement)
  ~TSVGImageElement() override;
  String Url;
  std::unique_ptr<THtImage> HI;
  bool Tried = false;
  void ParseAttribute(const String& Param, const String& Value) override;
  void CalcSVGBoxes() override;
  // Loads the picture; an address that yields none is cleared and not tried again.
  void LoadSVGImage(THtCanvas* C);
  void CalcSVGImageSize();
  void DrawShape(TSVGDrawContext& Ctx, const TSVGPaint& P) override;
  // The picture and its size, as its drawing takes them.
  void MarkShape(TSVGWalk& W, float Opacity) override;
  bool ContainsPoint(float X, float Y) override;
};

// HTML inside SVG: its content is laid out as a document of its own, width x height user
// units large, and painted at x and y of the svg's user space, clipped to that box.
class TSVGForeignObject : public TElement {
  QV_NODE_CLASS(TSVGForeignObject)
  TSVGForeignObject();
  ~TSVGForeignObject() override;
  void ParseAttribute(const String& Param, const String& Value) override;
  void DrawForeign(TSVGDrawContext& Ctx);
  // The document of the content, made at the first paint.
  std::unique_ptr<THtDocument> Content;
};

// Foreign content inside foreign content is painted this many levels deep at most.
inline constexpr int32_t MaxForeignNesting = 4;

TSVGForeignObject* AsForeignObject(THtNode* E);

// Pictures of an image element are decoded only up to this many bytes of data.
inline constexpr size_t MaxSVGImageBytes = 64u << 20;

}  // namespace qv
