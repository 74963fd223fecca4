// The recording canvas: every drawing call becomes a record appended to the current meta list;
// with paging there is one list per page (THtPageMeta). Measuring, fonts and tool classes come
// from the reference canvas class, so a recorded page has the layout of the screen. Recorded
// pages are handed to a paged exporter one page (or one combined sheet) at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "canvas/canvas.h"
#include "canvas/meta_records.h"
#include "canvas/paged_exporters.h"

namespace qv {

class THtMetaCanvas;

class THtPageMeta : public THtPage {
 public:
  THtPageMeta(float AWidthMM, float AHeightMM, int32_t ANumber, int32_t ADPI);
  ~THtPageMeta() override;
  THtPageMeta(const THtPageMeta&) = delete;
  THtPageMeta& operator=(const THtPageMeta&) = delete;

  static const THtPageClass* ClassRef();
  const THtPageClass* ClassType() const override { return ClassRef(); }

  // A vector image of the page at DPI (0: 96). The image shares the page's list: the list
  // lives until both the page and every such image are gone.
  THtImage* AsImage(int32_t AWidth, int32_t DPI) override;
  TBytes AsMetaFileBytes() override { return TBytes(); }
  virtual void ClearCache() {}

  THtMetaList* Meta;  // owned (shared with the page's images)
};

class THtMetaCanvasClass : public THtCanvasClass {
 public:
  THtMetaCanvasClass(const char16_t* AName = u"THtMetaCanvas", const THtCanvasClass* AParent = nullptr)
      : THtCanvasClass(AName, AParent ? AParent : THtCanvas::ClassRef()) {}
  THtCanvas* Create() const override;
  // The measuring canvas class: RefCanvasClass, else the unit's fallback.
  virtual const THtCanvasClass* RefCanvas() const;

  THtStringList* AllFonts() const override { return RefCanvas()->AllFonts(); }
  const THtBrushClass* BrushClass() const override { return RefCanvas()->BrushClass(); }
  const THtPenClass* PenClass() const override { return RefCanvas()->PenClass(); }
  const THtFontClass* FontClass() const override { return RefCanvas()->FontClass(); }
  const THtImageClass* ImageClass() const override { return RefCanvas()->ImageClass(); }
  const THtPathClass* PathClass() const override { return RefCanvas()->PathClass(); }
  const THtPageClass* PageClass() const override { return THtPageMeta::ClassRef(); }
  const THtBitmapClass* BitmapClass() const override { return RefCanvas()->BitmapClass(); }
  THtFontCollection* SharedFontCollection() const override { return RefCanvas()->SharedFontCollection(); }
  THtFontCollection* CreateFontCollection() const override { return RefCanvas()->CreateFontCollection(); }
  THtCanvasFlags GetFlags() const override;
  void GetFonts(TStringList& List) const override { RefCanvas()->GetFonts(List); }
  bool HasFont(const String& FontName) const override { return RefCanvas()->HasFont(FontName); }
  TBytes ImageListItemtoBytes(const TObject* ImageList, int32_t Index) const override {
    return RefCanvas()->ImageListItemtoBytes(ImageList, Index);
  }
  float MeasureString(const String& s, THtFont* Font, const THtTextStyle& TextStyle, float Scale,
                      int32_t AFirstChar, int32_t ALength) const override {
    return RefCanvas()->MeasureString(s, Font, TextStyle, Scale, AFirstChar, ALength);
  }
  bool PointInPath(float X, float Y, const THtPath* Path) const override {
    return RefCanvas()->PointInPath(X, Y, Path);
  }
  bool PointOnPath(float X, float Y, const THtPath* Path, float w) const override {
    return RefCanvas()->PointOnPath(X, Y, Path, w);
  }
};

// The measuring class used when RefCanvasClass is not set; nothing in the program sets it.
extern const THtCanvasClass* MetaRefCanvasClass;

class THtMetaCanvas : public THtCanvas {
 public:
  THtMetaCanvas() = default;
  ~THtMetaCanvas() override;

  static const THtCanvasClass* ClassRef();
  const THtCanvasClass* ClassType() const override { return ClassRef(); }

  void BeginScene(const THtCanvasScene& AScene) override;
  void SaveState() override;
  void RestoreState() override;
  void IntersectClip(const TRectF& R) override;
  void IntersectClip(const THtPath* ClipPath) override;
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
  void DrawStringEx(const String& s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle,
                    const TSingleArray& ASpacing, THtBrush* AFill, THtPen* AStroke, int32_t AFirstChar,
                    int32_t ALength) override;
  void DrawLink(const TRectF& R, const String& Href, bool IsAnchor) override;
  void MatrixTransform(const THtMatrixData& M, bool Add) override;
  void DrawShadow(const THtPath* Path, const THtShadowProps& Props) override;
  void DrawImage(THtImage* Image, const TRectF& R, float Opacity) override;
  void FillImage(const TRectF& R, THtImage* Image, float OriginDeltaX, float OriginDeltaY,
                 const TElementBackground& Background, float Opacity, float Radius) override;
  void EndPaging() override;
  void NewPage(TCSSOrientation Orientation) override;
  // Raises SPDFExporterNotRegistered when no "PDF" exporter is registered.
  void SavetoPDFStream(TStream& AStream) override;

  // Renders the pages (or the combined sheets) into the exporter.
  void ExportTo(THtPagedExporter& AExporter);
  // Moves every page of Source to the end of this canvas; their lists are unified first.
  void AddPages(THtMetaCanvas& Source);
  // Builds the combined sheets of HPages x VPages pages.
  void BuildMultipages();

  THtMetaList* Meta() const { return FList; }
  // The canvas never frees a list it was given.
  void SetMeta(THtMetaList* Value);
  THtPageMeta* MetaPage(int32_t Index) const { return static_cast<THtPageMeta*>(GetPage(Index)); }

  THtCanvas* FCanvas = nullptr;  // not used by this class
  // The combined sheets; they share the page records, and the state and matrix records made
  // for a sheet belong to that sheet (FSheetRecs).
  std::vector<std::unique_ptr<THtMetaList>> Multipages;
  std::vector<int32_t> PrintOrder;

 protected:
  THtMetaCanvasRec* AddRec(THtMetaCanvasRec* Rec);

  THtMetaList* FList = nullptr;
  std::unique_ptr<THtMetaList> FOwnList;  // the list the canvas made itself
  std::vector<std::unique_ptr<THtObjectList>> FSheetRecs;
};

}  // namespace qv
