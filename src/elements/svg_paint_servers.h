// The parts of SVG that refer to other elements or to outside content: fills that name a
// gradient or a picture by id (paint servers), clip paths, the use element, the image element
// and foreignObject. References are looked up by id in the svg that holds the referring
// element; gradient stops named through href are looked up in the whole document.
#pragma once

#include <memory>

#include "elements/svg_shapes.h"

namespace qv {

class THtImage;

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
  bool ContainsPoint(float X, float Y) override;
};

// HTML inside SVG: styled as HTML; its box is placed at x and y of the svg's user space.
class TSVGForeignObject : public TElement {
  QV_NODE_CLASS(TSVGForeignObject)
  void ParseAttribute(const String& Param, const String& Value) override;
};

TSVGForeignObject* AsForeignObject(THtNode* E);

// Pictures of an image element are decoded only up to this many bytes of data.
inline constexpr size_t MaxSVGImageBytes = 64u << 20;

}  // namespace qv
