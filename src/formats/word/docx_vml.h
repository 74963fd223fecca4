// Legacy VML shapes of a DOCX body ("w:pict" and the fallback branch of newer files): every VML
// element becomes a div whose CSS is its own "style" attribute, completed from its VML attributes
// (fill and stroke colours, stroke weight, rotation, centring on the page and, inside a shape
// group, the group's coordinate system mapped to CSS pixels). A text path becomes an SVG text,
// image data an img element or a metafile's SVG.
//
// Everything a file says reaches the output only as parsed values: colours as parsed colours,
// lengths and numbers as numbers, the style through the declaration set, and every style
// attribute escaped. A coordinate size or origin that is not a number leaves the identity
// mapping, an arc size that is not a number no radius.
#pragma once

#include <cstdint>

#include "canvas/matrix.h"
#include "formats/word/docx_node.h"
#include "formats/word/docx_pictures.h"

namespace qv {

class TDOCXVMLNode : public TDOCXNode {
  QV_NODE_CLASS(TDOCXVMLNode)
  TDOCXVMLNode() { VMLTransform.Reset(); }

  // The shape's CSS, filled by ApplyVMLStyle.
  TCSSStyleSet VMLStyle;
  // Maps the shape's child coordinates (its coordsize space) to CSS pixels; inside a group it is
  // combined with the group's matrix.
  THtMatrixData VMLTransform;

  // w10:wrap/@anchory, else mso-position-vertical-relative: page, margin or the paragraph.
  TShapeVPositionAnchor VerticalAnchor();
  // w10:wrap/@anchorx, else mso-position-horizontal-relative: page, margin or the column.
  TShapeHPositionAnchor HorizontalAnchor();
};

// Fills Node's VMLStyle and VMLTransform from its style, coordinate system, parent group, page
// centring, fill, stroke and rotation.
void ApplyVMLStyle(TDOCXVMLNode* Node);

class TDOCXVGroupNode : public TDOCXVMLNode {
  QV_NODE_CLASS(TDOCXVGroupNode)
  TDOCXVGroupNode() = default;
  void AsHTML(TFastString& Output) override;
};

class TDOCXRectNode : public TDOCXVMLNode {
  QV_NODE_CLASS(TDOCXRectNode)
  TDOCXRectNode() = default;
  void AsHTML(TFastString& Output) override;
};

class TDOCXRoundRectNode : public TDOCXVMLNode {
  QV_NODE_CLASS(TDOCXRoundRectNode)
  TDOCXRoundRectNode() = default;
  void AsHTML(TFastString& Output) override;
};

// A straight line: a box from its "from" to its "to" point holding an SVG line between them, in
// the stroke's colour and weight.
class TDOCXLineNode : public TDOCXVMLNode {
  QV_NODE_CLASS(TDOCXLineNode)
  TDOCXLineNode() = default;
  void AsHTML(TFastString& Output) override;
};

// A shape; with a text path (WordArt) its fill colour becomes the text colour.
class TDOCXVShapeNode : public TDOCXVMLNode {
  QV_NODE_CLASS(TDOCXVShapeNode)
  TDOCXVShapeNode() = default;
  void AsHTML(TFastString& Output) override;
};

// WordArt text: an SVG text scaled to the width of its box.
class TDOCXVTextPath : public TDOCXVMLNode {
  QV_NODE_CLASS(TDOCXVTextPath)
  TDOCXVTextPath() = default;
  void AsHTML(TFastString& Output) override;
};

// "w:pict": its children alone.
class TDOCXPictNode : public TDOCXVMLNode {
  QV_NODE_CLASS(TDOCXPictNode)
  TDOCXPictNode() = default;
};

// "v:imagedata": the picture of its relationship.
class TDOCXVImageNode : public TDOCXNode {
  QV_NODE_CLASS(TDOCXVImageNode)
  TDOCXVImageNode() = default;
  void AsHTML(TFastString& Output) override;
};

}  // namespace qv
