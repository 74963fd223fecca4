// Shared by the painting fuzz targets: a canvas that checks every coordinate it is given, and
// the run of a document through the page by page pager onto it. Any fault aborts: a coordinate
// that is not finite, a page begun on the canvas without a run printed on it, paging that does
// not end within a bound found from the document's whole layout.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <algorithm>

#include "canvas/canvas.h"
#include "css/css_style_getters.h"
#include "layout/document.h"
#include "layout/document_pager.h"
#include "layout/element_paint.h"
#include "layout/layout_font.h"
#include "layout/table_interface.h"

namespace qv::fuzz {

inline void Check(float v) {
  if (!std::isfinite(v)) std::abort();
}
inline void Check(const TRectF& R) { Check(R.Left), Check(R.Top), Check(R.Right), Check(R.Bottom); }

// A bitmap of a size only: off-screen passes (shadows, opacity) paint on a check canvas too.
class TCheckBitmap : public THtBitmap {
 public:
  TCheckBitmap(int32_t AWidth, int32_t AHeight, bool DIB) : THtBitmap(AWidth, AHeight, DIB), W(AWidth), H(AHeight) {
    if (AWidth < 0 || AHeight < 0 || int64_t(AWidth) * AHeight > (int64_t(1) << 28)) std::abort();
  }
  static const THtBitmapClass* ClassRef() {
    static const THtBitmapClass C = THtBitmapClass::Of<TCheckBitmap>(u"TCheckBitmap", THtBitmap::ClassRef());
    return &C;
  }
  const THtBitmapClass* ClassType() const override { return ClassRef(); }
  int32_t GetHeight() const override { return H; }
  int32_t GetWidth() const override { return W; }
  fmx::TCanvas* GetCanvas() override { return nullptr; }
  void DrawOnCanvas(fmx::TCanvas*, const TRectF&, uint8_t, bool) override {}
  void SetSize(int32_t NewWidth, int32_t NewHeight) override {
    if (NewWidth < 0 || NewHeight < 0 || int64_t(NewWidth) * NewHeight > (int64_t(1) << 28)) std::abort();
    W = NewWidth, H = NewHeight;
  }
  int32_t W, H;
};

// Measures with the fixed metrics; its canvases are check canvases.
class TCheckCanvasClass : public THtCanvasClass {
 public:
  TCheckCanvasClass() : THtCanvasClass(u"TCheckCanvas", THtCanvas::ClassRef()) {}
  THtCanvas* Create() const override;
  THtStringList* AllFonts() const override {
    static THtStringList L(64, false);
    return &L;
  }
  const THtBitmapClass* BitmapClass() const override { return TCheckBitmap::ClassRef(); }
  const THtFontClass* FontClass() const override { return FixedMetricsCanvasClass()->FontClass(); }
  float MeasureString(const String& s, THtFont* Font, const THtTextStyle& TextStyle, float Scale, int32_t AFirstChar,
                      int32_t ALength) const override {
    return FixedMetricsCanvasClass()->MeasureString(s, Font, TextStyle, Scale, AFirstChar, ALength);
  }
};

class TCheckCanvas : public THtCanvas {
 public:
  int32_t Scenes = 0;  // the page scenes begun (off-screen passes not counted)

  static const THtCanvasClass* ClassRef() {
    static const TCheckCanvasClass C;
    return &C;
  }
  const THtCanvasClass* ClassType() const override { return ClassRef(); }

  void BeginScene(const THtCanvasScene& S) override {
    if (!S.Bitmap) ++Scenes;
    THtCanvas::BeginScene(S);
  }
  void DrawPath(THtPen*, const THtPath* P) override { Bounds(P); }
  void FillPath(THtBrush*, const THtPath* P) override { Bounds(P); }
  void DrawString(const String&, const TRectF& R, THtFont*, const THtTextStyle&, int32_t, int32_t) override {
    Check(R);
  }
  void IntersectClip(const TRectF& R) override { Check(R); }
  void IntersectClip(const THtPath* P) override { Bounds(P); }
  void DrawShadow(const THtPath*, const THtShadowProps& Props) override {
    Check(Props.R), Check(Props.HOffset), Check(Props.VOffset), Check(Props.Blur);
    if (std::fabs(Props.Blur) > 1000 || std::fabs(Props.HOffset) > 1000) std::abort();
  }
  void Bounds(const THtPath* P) {
    TRectF R;
    P->GetBounds(R, nullptr);
    Check(R);
  }
};

inline THtCanvas* TCheckCanvasClass::Create() const { return new TCheckCanvas(); }

// The runs stamped as printed on Page, over the whole tree.
inline int64_t RunsPrintedOn(THtDocument& Doc, int32_t Page) {
  int64_t n = 0;
  auto count = [&](TElement* e) {
    for (int32_t i = 0; i < e->LineBlocks.Count(); ++i) n += e->LineBlocks.GetBlock(i)->PrintedPage == Page;
  };
  for (THtNode* node = &Doc; node; node = node->NextNode())
    if (TElement* e = AsElement(node)) {
      count(e);
      for (TStyledHTMLNode* p : {e->Before, e->After})
        if (TElement* pe = AsElement(p)) count(pe);
    }
  return n;
}

// The elements that may cost a page of their own beyond their height: forced breaks, boxes
// that avoid breaks (moved to the next page), footnotes, sections, floats and tables.
inline int64_t PageMovers(THtDocument& Doc) {
  int64_t n = 0;
  for (THtNode* node = Doc.NextNode(); node; node = node->NextNode()) {
    TElement* e = AsElement(node);
    if (!e || e->IsText() || !e->FStyle) continue;
    TBaseElementStyle& s = *e->FStyle;
    if (PageBreakBefore(s) == pbAlways || PageBreakAfter(s) == pbAlways || PageBreakInside(s) == pbAvoid ||
        e->IsFloated() || Float(s) == fFootNote || AsTableElement(e) || e->FTag == u"doc-section" ||
        e->FTag == u"tr")
      ++n;
  }
  return n;
}

// The heights of Doc's footnotes: a note taller than the room a page keeps for notes (half its
// content, cut between lines: at least a quarter of the page) goes on over the next pages.
inline double FootnotesHeight(THtDocument& Doc) {
  double h = 0;
  for (THtNode* node = Doc.NextNode(); node; node = node->NextNode())
    if (TElement* e = AsElement(node); e && !e->IsText() && e->FStyle && Float(*e->FStyle) == fFootNote)
      if (const double b = e->BorderRect().Height(); std::isfinite(b) && b > 0) h += b;
  return h;
}

// The bottom of everything laid out in Doc (boxes and text runs, floats and overflow too).
inline double ContentBottom(THtDocument& Doc) {
  double bottom = 0;
  auto add = [&](double v) {
    if (std::isfinite(v)) bottom = std::max(bottom, v);
  };
  for (THtNode* node = Doc.NextNode(); node; node = node->NextNode()) {
    TElement* e = AsElement(node);
    if (!e || e->Hidden()) continue;
    const double y = e->GetRealTop();
    if (e->IsText())
      for (int32_t i = 0; i < e->LineBlocks.Count(); ++i) add(y + e->LineBlocks.GetBlock(i)->R().Bottom);
    else
      add(y + e->BorderRect().Bottom);
  }
  return bottom;
}

// Pages Doc (parsed, not laid out) on C: 80 x 30 mm pages (about 83 px of content under the
// margins). At most MaxCheckedPages pages are made; when the document's whole layout says far
// fewer must do, paging that goes on past that bound aborts.
inline void PageAndCheck(THtDocument& Doc, TCheckCanvas& C) {
  constexpr int32_t MaxCheckedPages = 300;
  TDocumentPager P(Doc);
  P.BeginPaging(C, 80, 30, false);
  // The whole layout the pager measured (at the pages' width): pages are at least half full
  // but for the boxes that move on, each costing at most two pages.
  const float room = std::max(1.0f, P.PageHeightPixels - P.PageMargins.Top - P.PageMargins.Bottom);
  const double height = ContentBottom(Doc);
  const double bound =
      4 * std::ceil(height / room) + 2 * double(PageMovers(Doc)) + 4 * std::ceil(FootnotesHeight(Doc) / room) + 32;
  const int32_t limit = int32_t(std::min<double>(bound, MaxCheckedPages));
  int32_t pages = 0;
  bool more = true;
  while (more && pages < limit) {
    const int32_t scenes = C.Scenes;
    more = P.NextPage(C);
    ++pages;
    if (C.Scenes != scenes && P.Page > 0 && RunsPrintedOn(Doc, P.Page) == 0) std::abort();
  }
  if (more && bound <= MaxCheckedPages) std::abort();
  P.EndPaging(C);
}

// One input of the paging targets: the bytes as UTF-8 HTML, laid out, painted whole, then paged.
inline int LayOutPaintAndPage(const uint8_t* Data, size_t Size) {
  if (Size > 1 << 16) return 0;
  String text = rtl::UTF8ToUTF16(Data, Size);
  THtDocument doc;
  doc.CanvasClass = FixedMetricsCanvasClass();
  doc.FontCollection.reset(doc.CanvasClass->CreateFontCollection());
  try {
    doc.Parse(text);
  } catch (const rtl::Exception&) {
    return 0;
  }
  doc.CalcSize(300, 200);
  TCheckCanvas C;
  PaintDocument(doc, C, TPaintOptions());
  PageAndCheck(doc, C);
  return 0;
}

}  // namespace qv::fuzz
