// TMSOShape: one DrawingML shape of a spreadsheet drawing or a presentation slide, as the context
// through which its text body becomes HTML (a div per paragraph, a span or link per run, inline
// CSS) and its common properties become CSS: the box relative to its group, the outline, the body
// insets and anchor, fills and gradients, and the flex box that holds the text. The virtual
// operations say what differs between sheets and slides: the namespace prefix of the part, how
// pictures are shown, inherited run styles, colours and the owning document.
// TXLSXShape is the spreadsheet's shape; the presentation's shape lives with its reader.
//
// Text from the document reaches the HTML only escaped: run text and bullets as HTML text,
// typefaces as CSS strings, links only for http, https, mailto and "#" targets.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "canvas/matrix.h"
#include "css/css_style_set.h"
#include "markup/xml_node.h"
#include "office/oo_relations.h"
#include "rtl/geometry.h"

namespace qv {

class TOODocument;
class TOfficeObject;
class TMSOShape;

// What the renderer knows of the shape it draws, handed to the text box and fill routines.
struct TShapeContext {
  TMSOShape* Shape = nullptr;
  // Custom geometry, or a preset other than "rect", "line" and "ellipse".
  bool DrawnAsSVG = false;
  THtMatrixData Matrix = THtMatrixData::Identity();
  bool HasMatrix = false;
  // Only shapes drawn with their own content write their paragraphs.
  bool OwnContent = true;
  TOORelations* Relations = nullptr;
};

class TMSOShape {
 public:
  TMSOShape() = default;
  virtual ~TMSOShape() = default;
  TMSOShape(const TMSOShape&) = delete;
  TMSOShape& operator=(const TMSOShape&) = delete;

  // Members of a group, owned.
  std::vector<std::unique_ptr<TMSOShape>> Children;
  TMSOShape* Parent = nullptr;
  THtXMLNode* Node = nullptr;
  TMSOShape* Placeholder = nullptr;
  TOfficeObject* Owner = nullptr;
  bool IsGroup = false;
  // A group's own box and its child coordinate box, in EMU.
  TRect Bounds;
  TRect ChildBounds;

  // ---- The virtual operations ----
  virtual String NamespacePrefix() = 0;
  virtual String ParagraphAsHTML(THtXMLNode* Paragraph, TOORelations* Relations, int32_t Number,
                                 const TCSSStyleSet* Extra);
  // The HTML of a picture fill at Width x Height.
  virtual String PictureAsHTML(THtXMLNode* Blip, TOORelations* Relations, int32_t Width, int32_t Height,
                               bool Flag) = 0;
  virtual void DefaultRunStyle(TCSSStyleSet& Style) {}
  // An embedded drawing part placed at a rectangle (pixels).
  virtual String DrawingPartAsHTML(const String& PartName, const TRectF& Rect) { return String(); }
  virtual String ColorfromNode(THtXMLNode* ColorNode, const String& PlaceholderColor, bool SkipReferences,
                               bool Gradient = false) = 0;
  virtual TOODocument* Document() = 0;
  // A descendant of Node by name or "/"-path; Relations, when given and the node comes from
  // another part, is set to that part's relations.
  virtual THtXMLNode* FindNode(const String& Name, TOORelations** Relations = nullptr) { return NodebyName(Name); }

  THtXMLNode* NodebyName(const String& Name) const { return Node ? Node->NodebyName(Name) : nullptr; }

  // ---- Text ----
  void RunStyle(TCSSStyleSet& Style, THtXMLNode* Properties);
  void ParagraphStyle(TCSSStyleSet& Style, THtXMLNode* Properties);
  // The bullet a paragraph's own properties ask for: the a:buChar character, or Number + "."
  // for an automatic number; False without one.
  static bool ParagraphBullet(const THtXMLNode* PPr, int32_t Number, String& Bullet);
  // The CSS shadow of an a:outerShdw: "Xpx Ypx Bpx " and its colour.
  String ShadowStyle(THtXMLNode* Shadow);
  String RunsAsHTML(THtXMLNode* Run, TOORelations* Relations, const TCSSStyleSet* Base, const TCSSStyleSet* Extra,
                    String& FontSize);

  // ---- Box, outline, fill ----
  // A rectangle in the child coordinates of the shape's group (EMU), made relative to the group's
  // own box; unchanged at top level or in a group without a child extent.
  static TRectF MapToGroup(TMSOShape* Shape, const TRectF& Rect);
  // The shape's box in pixels relative to its group.
  static TRectF ShapeRect(TMSOShape* Shape, THtXMLNode* Xfrm);
  // DashKind 0 solid, 1 dashed, 2 dotted.
  static void LineStyle(TMSOShape* Shape, String& Color, String& WidthText, float& Width, uint8_t& DashKind);
  static void BodyStyle(TMSOShape* Shape, TCSSStyleSet& Style, THtXMLNode* BodyProperties);
  static String FillColor(const TShapeContext& Context, THtXMLNode* Fill);
  static String CSSGradient(TMSOShape* Shape, THtXMLNode* GradientFill);
  // Id is the number that makes the gradient's id unique in the document.
  static String SVGGradient(TMSOShape* Shape, THtXMLNode* GradientFill, int32_t Id);
  static String TextBoxAsHTML(const TShapeContext& Context, const TRectF& Rect);

  // Nesting of groups drawn or mapped; members deeper than this are not drawn.
  static constexpr int32_t MaxGroupDepth = 64;

 private:
  // The body's auto-fit element and a text body's level-1 default run properties, asked for by
  // every run and paragraph: looked up once per node, so that bodies of many paragraphs cost
  // linear time.
  THtXMLNode* Autofit();
  THtXMLNode* ListRunProperties(const THtXMLNode* Body);
  const THtXMLNode* FAutofitNode = nullptr;
  THtXMLNode* FAutofit = nullptr;
  const THtXMLNode* FListBody = nullptr;
  THtXMLNode* FListRun = nullptr;
};

// The spreadsheet's shape: "xdr:" elements, colours through the workbook's theme, nodes looked up
// in the shape's own XML only, no pictures.
class TXLSXShape : public TMSOShape {
 public:
  explicit TXLSXShape(TOODocument* ADocument);
  String NamespacePrefix() override { return u"xdr:"; }
  String PictureAsHTML(THtXMLNode* Blip, TOORelations* Relations, int32_t Width, int32_t Height, bool Flag) override {
    return String();
  }
  String ColorfromNode(THtXMLNode* ColorNode, const String& PlaceholderColor, bool SkipReferences,
                       bool Gradient = false) override;
  TOODocument* Document() override;

 private:
  TOODocument* FDocument;
};

// Visit(child) for each element child of N in document order (text and comments skipped).
template <class F>
void ForEachChildElement(const THtXMLNode* N, F&& Visit) {
  if (!N) return;
  for (int32_t i = 0; i < N->GetCount(); ++i) {
    THtXMLNode* c = N->GetNode(i);
    if (c && !c->Tag().empty()) Visit(c);
  }
}

// A typeface as a CSS string in single quotes: quotes, backslashes, "<", ">", "&" and control
// characters written as CSS escapes, so that it ends neither the value nor the style attribute.
String DrawingCSSString(const String& Typeface);
// A link target fit for an href: http, https and mailto URLs and "#" anchors, else empty.
String SafeLinkTarget(const String& Target);
// At most two decimals, trailing zeros dropped; 0 for a value that is not finite.
String DrawingNumber(double Value);

}  // namespace qv
