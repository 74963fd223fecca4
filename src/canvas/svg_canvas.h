// The SVG canvas: writes every drawing call as SVG markup, one complete svg document per page
// (THtPageSVG), with the text styles all pages share collected as CSS classes (Style).
// Measuring and tool classes come from the reference canvas class. Every value taken from a
// document is escaped for its place, links never carry script URLs, and each page's groups are
// closed at the end of its scene whatever the balance of SaveState and RestoreState.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "canvas/canvas.h"
#include "canvas/meta_canvas.h"
#include "canvas/svg_writer.h"
#include "css/css_style_indexer.h"

namespace qv {

class THtPageSVG : public THtPage {
 public:
  using THtPage::THtPage;
  static const THtPageClass* ClassRef();
  const THtPageClass* ClassType() const override { return ClassRef(); }

  String SVG;  // the page's complete SVG document
};

class THtSVGCanvasClass : public THtMetaCanvasClass {
 public:
  THtSVGCanvasClass() : THtMetaCanvasClass(u"THtSVGCanvas", THtCanvas::ClassRef()) {}
  THtCanvas* Create() const override;
  const THtPageClass* PageClass() const override { return THtPageSVG::ClassRef(); }
  THtCanvasFlags GetFlags() const override;
};

// Text for an XML text position (& < > escaped, control characters other than TAB, LF and CR
// left out, no-break spaces as plain blanks) and for an attribute value in double quotes.
String SVGEscapeText(const String& S);
String SVGEscapeAttr(const String& S);
// True for an href whose scheme runs code (javascript:, vbscript:; ASCII case, blanks and
// control characters ignored).
bool IsScriptHref(const String& Href);
// The media type of the image's encoded bytes.
String ImageMediaType(THtImage* Image, const TBytes& Bytes);

class THtSVGCanvas : public THtCanvas {
 public:
  THtSVGCanvas();
  ~THtSVGCanvas() override;

  static const THtCanvasClass* ClassRef();
  const THtCanvasClass* ClassType() const override { return ClassRef(); }

  void BeginScene(const THtCanvasScene& AScene) override;
  void EndScene() override;
  void SaveState() override;
  void RestoreState() override;
  void IntersectClip(const TRectF& R) override;
  void IntersectClip(const THtPath*) override {}
  void DrawPath(THtPen* Pen, const THtPath* Path) override;
  void FillPath(THtBrush* Brush, const THtPath* Path) override;
  void DrawLine(THtPen* Pen, float x1, float y1, float x2, float y2) override;
  void FillEllipse(THtBrush* Brush, float X, float Y, float w, float h) override;
  void DrawEllipse(THtPen* Pen, float X, float Y, float w, float h) override;
  void FillRectangle(THtBrush* Brush, float X, float Y, float w, float h) override;
  void DrawRectangle(THtPen* Pen, float X, float Y, float w, float h) override;
  void RoundRect(THtPen* Pen, const TRectF& R, float RadiusX, float RadiusY) override;
  void FillRoundRect(THtBrush* Brush, const TRectF& R, float RadiusX, float RadiusY) override;
  void DrawString(const String& s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle, int32_t AFirstChar,
                  int32_t ALength) override;
  void DrawLink(const TRectF& R, const String& Href, bool IsAnchor) override;
  void BeginLink(const String& Href, const String& Title) override;
  void EndLink() override;
  void MatrixTransform(const THtMatrixData& M, bool Add) override;
  void DrawShadow(const THtPath*, const THtShadowProps&) override {}
  void DrawImage(THtImage* Image, const TRectF& R, float Opacity) override;

  // The CSS of the text classes collected so far.
  String Style() const { return FIndexer->GetCSS(); }
  TStringList& CustomAttributes() { return *FCustomAttributes; }
  THtPageSVG* SVGPage(int32_t Index) const { return static_cast<THtPageSVG*>(GetPage(Index)); }
  // The markup of the current scene.
  const THtSVGWriter& Writer() const { return *FWriter; }

  THtCanvas* FCanvas = nullptr;  // not used by this class

 private:
  // Closes n groups of the current level (and any link opened inside them).
  void CloseGroups(int32_t n);
  void OpenGroup(const String& Attr);
  // The fill attribute value of a brush: its colour, or for a gradient a reference to a gradient
  // element written just before the shape that uses it.
  String FillPaint(THtBrush* Brush);

  std::unique_ptr<THtSVGWriter> FWriter;
  std::vector<int32_t> FGCounts;
  std::unique_ptr<TStyleIndexer> FIndexer;
  std::unique_ptr<TStringList> FCustomAttributes;
  int32_t FIds = 0;
  std::vector<char> FOpen;  // open elements of the scene: 'g' groups, 'a' links, innermost last
};

}  // namespace qv
