// TSVGElement, the element kind of the svg tag: a replaced box in the HTML flow whose natural
// size comes from its width, height and view box. It sets up the user coordinate system of
// its content (view box, preserveAspectRatio), styles and measures the content at its first
// paint, draws it on the document canvas and maps document points into user space.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "elements/svg_shapes.h"
#include "layout/element.h"

namespace qv {

enum TPreserveAspectRatio : uint8_t { paMeet, paSlice, paNone };

class TSVGElement : public TElement {
  QV_NODE_CLASS(TSVGElement)

  TSVGElement();
  ~TSVGElement() override;

  bool Nested = false;  // an svg inside SVG content
  bool HasViewBox = false;
  bool ChildrenPrepared = false;
  // A nested svg: set once it has been styled (its content may be styled then).
  bool Styled = false;
  rtl::TRectF ViewBox;
  float VXRatio = 1, VYRatio = 1;  // user units to CSS pixels
  TPreserveAspectRatio PreserveAspect = paMeet;
  // The viewport in user units: the percent base of lengths of the content.
  float ViewportWidth = 300, ViewportHeight = 150;
  // The content's place in the box after the view box mapping (the centring offsets).
  float OffsetX = 0, OffsetY = 0;

  // ---- Overrides ----
  THtNodeClass GetElementClass(const String& ATag, THtNode* ARoot) override;
  TElementStyleClass ElementStyleClass() override;
  void ParseAttribute(const String& Param, const String& Value) override;
  bool IsReplacedElement() override { return true; }
  bool CalcStyle(TCSSStyleSheet* Styles) override;
  bool HasIntrinsicSize(float& W, float& H, bool& KeepAspect) override;
  bool DrawContent(THtCanvas& C, const THtDrawInfo& DI) override;
  // Styles the content as its first paint does and marks what a paint draws of it.
  bool MarkContentDrawn(float Opacity) override;
  bool HitTest(float X, float Y) override;
  // The character boundary of the drawn text of the content nearest to the point (or under it).
  bool ContentTextAt(float X, float Y, bool Nearest, TElement*& E, int32_t& Pos) override;
  bool ContentCharPoint(TElement* Node, int32_t Pos, rtl::TPointF& P) override;
  bool ContentTextLine(TElement* Node, bool Down, float X, TElement*& E, int32_t& Pos) override;

  // ---- SVG operations ----
  // Styles the content and computes its geometry (done once, at the first paint).
  void PrepareChildren();
  // The user-space matrix of the content relative to the content box's top-left corner.
  THtMatrixData ContentMatrix();
  // Maps a document point into user space; False when the mapping is singular.
  bool InverseTransform(rtl::TPointF& P);
  // Draws the content in the current user space (the canvas already mapped).
  void DrawSVGContent(TSVGDrawContext& Ctx);
  void GetStats(TSVGStats& Stats);
  // The SVG content element with the id inside this svg, or null. The ids are indexed once
  // per paint.
  TElement* FindById(const String& Id);
  void InvalidateIds() { FIdsValid = false; }

 private:
  std::unordered_map<String, TElement*> FIds;
  bool FIdsValid = false;
  // The intrinsic size step of the view box ratios.
  void CalcRatios(float& W, float& H);
};

// Registers what the SVG unit needs at start-up (properties, then tags).
void RegisterSVGElementKinds();

class THtDocument;
// Reads a standalone SVG file into Doc: a document whose body holds the file's svg element as a
// block at its top-left corner, without margins. The file's folder is the base of its resources.
void LoadSVGDocument(THtDocument& Doc, const String& FileName);
// The same for the file's text: the page that holds it, and that page parsed into Doc.
String SVGDocumentHTML(const String& SVGText);
void ParseSVGDocument(THtDocument& Doc, const String& SVGText);
// The same, taking the text: a large picture's source is not held twice while it is parsed.
void ParseSVGDocument(THtDocument& Doc, String&& SVGText);
// The first svg element of the document (in document order), or null.
TSVGElement* FirstSVGElement(THtDocument& Doc);

}  // namespace qv
