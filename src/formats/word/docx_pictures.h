// Drawing shapes and pictures of a DOCX body.
//
// TDOCXWordShapeNode holds the getters a drawing shape shares with a picture (its box, rotation,
// flips, geometry and outline); both read their properties below their own "spPr" element, whose
// namespace prefix the class names. A shape presents itself as one positioned div (docx_shapes.cpp):
// rectangles and ellipses in CSS, lines as a small SVG path, every other geometry as SVG with the
// shape's text inside.
// TDOCXPicNode ("pic:pic") writes a picture: a metafile as SVG, anything else as an img element
// with its box, flips or rotation and outline, inside a clipping div when the picture is cropped.
#pragma once

#include <cstdint>

#include "formats/word/docx_node.h"
#include "rtl/geometry.h"

namespace qv {

// The outline of a shape: Width in CSS pixels (0: no line), Dash 0 solid, 1 dashed, 2 dotted,
// 3 dash-dot, 4 dash-dot-dot, 5 none, and the CSS colour (empty: no line).
struct TShapeBorder {
  float Width = 0;
  uint8_t Dash = 0;
  String Color;
};

class TDOCXWordShapeNode : public TDOCXNode {
  QV_NODE_CLASS(TDOCXWordShapeNode)
  TDOCXWordShapeNode() = default;

  // The prefix of every property path the getters read.
  virtual String NamespacePrefix() { return u"wps:"; }
  // The box from spPr/a:xfrm in CSS pixels (offset, then offset plus extent), each length within
  // the engine's length limit; missing parts stay 0.
  rtl::TRectF ShapeRect();
  // Degrees from spPr/a:xfrm/@rot, rounded and brought into 0..359; 0 when absent.
  int32_t Rotation();
  bool FlipHorizontal();
  bool FlipVertical();
  // spPr/a:custGeom, or null.
  THtXMLNode* CustomGeometry();
  // The outline of spPr/a:ln, its colour and width from the theme's line styles for a style
  // reference.
  TShapeBorder BorderStyle();

  // ---- Geometry, fill and text of a drawn shape (docx_shapes.cpp) ----
  // spPr/a:prstGeom/@prst.
  String PresetGeometry();
  // The CSS colour of spPr/a:solidFill, else of the theme's fill style a style reference names;
  // empty for no fill.
  String SolidFill();
  // The CSS gradient of spPr/a:gradFill, else of the theme's fill style a style reference names;
  // empty for none.
  String GradientFill();
  // spPr/a:blipFill/a:blip, or null.
  THtXMLNode* ImageFill();
  // The text insets of bodyPr in pixels, 5 where the file gives none.
  rtl::TRectF PaddingRect();
  // 1 for vertical text (vert, eaVert), 2 for text turned left (vert270), else 0.
  uint8_t TextDirection();
  // Degrees of the text body's own rotation.
  int32_t TextRotation();
  // The shape belongs to a shape group.
  bool InGroup();
  void AsHTML(TFastString& Output) override;

 protected:
  THtXMLNode* Props(const String& Path);
  // The gradient element GradientFill reads and the placeholder colour of its stops; null for none.
  THtXMLNode* GradientElement(String& PlaceholderColor);
};

// A decimal integer of a drawing attribute (optional sign, digits only); 0 for anything else.
// Saturates far beyond any length a drawing holds.
int64_t DrawingInteger(StringView S);
// The same of the attribute Name of Node; 0 without the node or the attribute.
int64_t DrawingIntegerAttr(THtXMLNode* Node, const char16_t* Name);

bool IsNoBorder(const TShapeBorder& Border);
// "solid #FF0000 1.5px" and alike; empty for no border.
String ShapeBorderCSS(const TShapeBorder& Border);
// The stroke attributes of an SVG path for the outline; empty for no border.
String StrokeAttributes(const TShapeBorder& Border);
// The CSS gradient of an a:gradFill element: radial for a circle path, else linear at its angle;
// the stops' colours take Placeholder for a placeholder colour.
String GradientCSS(TDOCXWordShapeNode* Shape, THtXMLNode* GradFill, const String& PlaceholderColor);
// The picture of a picture fill, Width x Height pixels (0: the page's side), as an img element
// (inside a clipping div when cropped) or a metafile's SVG; empty when pictures are off or the
// relationship is missing. Style goes into a metafile's style.
String ImageFillHTML(TDOCXWordShapeNode* Shape, THtXMLNode* Blip, int32_t Width, int32_t Height, const String& Style);

class TDOCXPicNode : public TDOCXWordShapeNode {
  QV_NODE_CLASS(TDOCXPicNode)
  TDOCXPicNode() = default;
  String NamespacePrefix() override { return u"pic:"; }
  void AsHTML(TFastString& Output) override;
};

// The relationship id at pic:blipFill/a:blip/@r:embed.
String PictureEmbedId(THtXMLNode* Pic);
// The crop insets in percent (Left, Top, Right, Bottom) from pic:blipFill/a:srcRect; each inset
// is kept within 0..99 and the insets of one axis add up to 99 at most.
rtl::TRectF CropRect(THtXMLNode* Pic);

}  // namespace qv

namespace qv {

enum TShapeHPositionAnchor : uint8_t { haCharacter, haColumn, haInsideMargin, haLeftMargin, haMargin, haOutsizeMargin, haPage, haRightMargin };
enum TShapeVPositionAnchor : uint8_t { vaBottomMargin, vaInsideMargin, vaLine, vaMargin, vaOutsizeMargin, vaPage, vaParagraph, vaTopMargin };
enum TDOCXPositionAlign : uint8_t { paCenter, paInside, paLeft, paOutside, paRight, paBottom, paTop };
enum TOOTextWrap : uint8_t { twNone, twLeft, twRight, twAround, twTopBottom };

// A "w:drawing": the wrapping div of its content, inline or anchored, from the anchor, the wrap
// mode and the distances from the text.
class TDOCXDrawingNode : public TDOCXNode {
  QV_NODE_CLASS(TDOCXDrawingNode)
  TDOCXDrawingNode() = default;
  bool Floating() { return !IsInline(); }
  bool IsInline() { return NodebyName(u"wp:inline") != nullptr; }
  TShapeHPositionAnchor HPositionAnchor();
  TShapeVPositionAnchor VPositionAnchor();
  TDOCXPositionAlign HPositionAlign();
  bool FixedVerticalPosition();
  bool FixedHorizontalPosition();
  bool FloatLeft();
  bool FloatRight();
  bool FloatBottom();
  // The box in CSS pixels: the extent of an inline drawing, the placed box of an anchored one.
  rtl::TRectF ShapeRect();
  // The distances from the text (and the effect extents) in CSS pixels.
  rtl::TRectF MarginRect();
  TOOTextWrap WrapType();
  bool IsInHeader() { return HasAncestor(u"w:hdr"); }
  bool IsInFooter() { return HasAncestor(u"w:ftr"); }
  // 2 floated right, else 1 floated left, else 3 at the bottom, else 0.
  int32_t FloatKind();
  // Adds Data as the package part word/media/<Name> with an image relationship and builds the
  // picture's DrawingML (inline or anchored as the drawing already is) at Rect (CSS pixels).
  // Returns the pic:pic element (docx_node_edit.cpp).
  THtXMLNode* AddPicture(const String& Name, const TBytes& Data, const rtl::TRectF& Rect);
  void AsHTML(TFastString& Output) override;

 private:
  bool HasAncestor(const char16_t* Tag);
  // wp:anchor/<Name>, else the same below the anchor's alternate content fallback.
  THtXMLNode* Position(const char16_t* Name);
  // The relativeFrom of that position element; empty without one.
  String RelativeFrom(const char16_t* Name);
};

}  // namespace qv
