// Recorded drawings: one record object per drawing call, holding the call's arguments and its own
// copies of the tools, able to replay the call on any canvas (converting tools of a foreign canvas
// family), and the list of the records of one page with its byte-stream form (meta_stream.cpp).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "canvas/canvas.h"
#include "canvas/drawing_tools.h"
#include "canvas/matrix.h"
#include "canvas/path.h"
#include "css/css_background_values.h"
#include "foundation/object_list.h"
#include "rtl/exceptions.h"
#include "rtl/stream.h"
#include "rtl/strings.h"

namespace qv {

class TMetaReader;

// Raised for a stream that ends inside a record or holds impossible lengths.
RTL_DECLARE_EXCEPTION(EHtMetaStreamError, rtl::Exception)

class THtMetaCanvasRec : public TObject {
 public:
  // Replays the call on Canvas.
  virtual void Draw(THtCanvas& Canvas, float AOpacity) = 0;
  // Detaches the record from objects of the recorded document.
  virtual void Unify() {}
  // Type code and payload; the base writes code 0 only.
  virtual void SavetoStream(TStream& ST);
};

class THtMetaTextRec : public THtMetaCanvasRec {
 public:
  THtMetaTextRec(const String& s, const TRectF& AR, THtFont* AFont, const THtTextStyle& ATextStyle);
  static THtMetaTextRec* LoadFromStream(TMetaReader& ST, const THtCanvasClass* CanvasClass,
                                        THtFontCollection* FontCollection);
  void Draw(THtCanvas& Canvas, float AOpacity) override;
  void SavetoStream(TStream& ST) override;

  String Text;
  THtFont* Font = nullptr;  // referenced
  THtFontStyles FontStyle;
  bool RTL = false, Ellipsis = false;
  TRectF R;
  uint32_t UnderlineColor = 0;
  float Opacity = 1;
  THtTextStyle TextStyle;

 protected:
  THtMetaTextRec() = default;
  // The font to draw with on Canvas (Font itself or the target collection's), nil when none.
  THtFont* PrepareFont(THtCanvas& Canvas, float AOpacity, bool& Converted);
};

class THtMetaTextExRec : public THtMetaTextRec {
 public:
  THtMetaTextExRec(const String& s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle,
                   const TSingleArray& ASpacing, THtBrush* AFill, THtPen* AStroke);
  void Draw(THtCanvas& Canvas, float AOpacity) override;

  bool HasFill = false, HasStroke = false;
  std::unique_ptr<THtBrush> Fill;
  std::unique_ptr<THtPen> Stroke;
  uint32_t FillColor = 0, StrokeColor = 0;
  float StrokeWidth = 0;
  TSingleArray Spacing;
};

class THtMetaPathRec : public THtMetaCanvasRec {
 public:
  THtMetaPathRec(const THtPath* APath, THtBrush* ABrush, THtPen* APen, bool AFill);
  static THtMetaPathRec* LoadFromStream(TMetaReader& ST, const THtCanvasClass* CanvasClass);
  void Draw(THtCanvas& Canvas, float AOpacity) override;
  void SavetoStream(TStream& ST) override;

  std::unique_ptr<THtPath> Path;
  std::unique_ptr<THtBrush> Brush;
  std::unique_ptr<THtPen> Pen;
  bool Fill = false;
  TRectF Bounds;

 private:
  THtMetaPathRec() = default;
};

class THtMetaLineRec : public THtMetaCanvasRec {
 public:
  THtMetaLineRec(THtPen* APen, float ax1, float ay1, float ax2, float ay2);
  static THtMetaLineRec* LoadFromStream(TMetaReader& ST, const THtCanvasClass* CanvasClass);
  void Draw(THtCanvas& Canvas, float AOpacity) override;
  void SavetoStream(TStream& ST) override;

  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  std::unique_ptr<THtPen> Pen;

 private:
  THtMetaLineRec() = default;
};

class THtMetaImageRec : public THtMetaCanvasRec {
 public:
  THtMetaImageRec(THtImage* AImage, const TRectF& ARSource, const TRectF& ARDest, float AOpacity);
  ~THtMetaImageRec() override;
  static THtMetaImageRec* LoadFromStream(TMetaReader& ST, const THtCanvasClass* CanvasClass);
  void Draw(THtCanvas& Canvas, float AOpacity) override;
  void Unify() override;
  void SavetoStream(TStream& ST) override;

  THtImage* Image = nullptr;  // referenced unless FImageSelfCreated
  TRectF RSource, RDest;
  TBytes ImageData;
  float Opacity = 1;
  bool FImageSelfCreated = false;

 protected:
  THtMetaImageRec() = default;
  // A temporary image of Canvas's image class made from the recorded bytes, or nil.
  THtImage* ConvertImage(THtCanvas& Canvas);
};

class THtMetaFillImageRec : public THtMetaImageRec {
 public:
  THtMetaFillImageRec(const TRectF& AR, THtImage* AImage, float AOriginDeltaX, float AOriginDeltaY,
                      const TElementBackground& ABackground, float AOpacity, float ARadius);
  void Draw(THtCanvas& Canvas, float AOpacity) override;

  float OriginDeltaX = 0, OriginDeltaY = 0, Radius = 0;
  std::unique_ptr<TElementBackground> Background;
};

class THtMetaMatrixRec : public THtMetaCanvasRec {
 public:
  explicit THtMetaMatrixRec(const THtMatrixData& AMatrix) : M(AMatrix) {}
  static THtMetaMatrixRec* LoadFromStream(TMetaReader& ST);
  void Draw(THtCanvas& Canvas, float AOpacity) override;
  void SavetoStream(TStream& ST) override;

  THtMatrixData M;
};

class THtMetaStateRec : public THtMetaCanvasRec {
 public:
  explicit THtMetaStateRec(bool ASave) : Save(ASave) {}
  static THtMetaStateRec* LoadFromStream(TMetaReader& ST);
  void Draw(THtCanvas& Canvas, float AOpacity) override;
  void SavetoStream(TStream& ST) override;

  bool Save;
};

class THtMetaClipRec : public THtMetaCanvasRec {
 public:
  THtMetaClipRec(const TRectF& AClip, const THtPath* APath);
  static THtMetaClipRec* LoadFromStream(TMetaReader& ST, const THtCanvasClass* CanvasClass);
  void Draw(THtCanvas& Canvas, float AOpacity) override;
  void SavetoStream(TStream& ST) override;

  TRectF Clip;
  std::unique_ptr<THtPath> Path;
};

class THtMetaEllipseRec : public THtMetaCanvasRec {
 public:
  THtMetaEllipseRec(float ax, float ay, float aw, float ah, THtBrush* ABrush, THtPen* APen);
  static THtMetaEllipseRec* LoadFromStream(TMetaReader& ST, const THtCanvasClass* CanvasClass);
  void Draw(THtCanvas& Canvas, float AOpacity) override;
  void SavetoStream(TStream& ST) override;

  float X = 0, Y = 0, w = 0, h = 0;
  std::unique_ptr<THtBrush> Brush;
  std::unique_ptr<THtPen> Pen;

 private:
  THtMetaEllipseRec() = default;
};

class THtMetaRectRec : public THtMetaCanvasRec {
 public:
  THtMetaRectRec(float AX, float AY, float AW, float AH, THtBrush* ABrush, THtPen* APen);
  static THtMetaRectRec* LoadFromStream(TMetaReader& ST, const THtCanvasClass* CanvasClass);
  void Draw(THtCanvas& Canvas, float AOpacity) override;
  void SavetoStream(TStream& ST) override;

  float X = 0, Y = 0, w = 0, h = 0, Rx = 0, Ry = 0;
  bool Rounded = false, Fill = false, Stroke = false;
  std::unique_ptr<THtPen> Pen;
  std::unique_ptr<THtBrush> Brush;
  uint32_t BrushColor = 0, PenColor = 0;
  float PenWidth = 0;

 private:
  THtMetaRectRec() = default;
};

class THtMetaLinkRec : public THtMetaCanvasRec {
 public:
  THtMetaLinkRec(const TRectF& AR, const String& AHRef, bool AIsAnchor) : R(AR), Href(AHRef), IsAnchor(AIsAnchor) {}
  void Draw(THtCanvas& Canvas, float AOpacity) override;

  TRectF R;
  String Href;
  bool IsAnchor;
};

class THtMetaShadowRec : public THtMetaCanvasRec {
 public:
  THtMetaShadowRec(const THtPath* APath, const THtShadowProps& AProps);
  void Draw(THtCanvas& Canvas, float AOpacity) override;

  String FPathData;
  THtShadowProps FProps;
};

// Called before every record is replayed; it cannot skip the record.
using THtMetaRecDrawEvent =
    std::function<void(THtMetaCanvasRec* Sender, const THtCanvas& Canvas, float AOpacity, int32_t APage)>;

class THtMetaList : public TObject {
 public:
  explicit THtMetaList(bool AOwnsObjects);
  ~THtMetaList() override;
  THtMetaList(const THtMetaList&) = delete;
  THtMetaList& operator=(const THtMetaList&) = delete;

  THtMetaCanvasRec* Add(THtMetaCanvasRec* ARec);
  void Play(THtCanvas& ACanvas, float AOpacity);
  int32_t Count() const { return FRecs.Count(); }
  THtMetaCanvasRec* GetRec(int32_t Index) const { return static_cast<THtMetaCanvasRec*>(FRecs.Get(Index)); }
  void Unify();
  void SavetoStream(TStream& ST);
  // Appends the records of a stream, rebuilding tools through ACanvasClass and fonts through
  // AFontCollection. A stream that ends inside a record raises EHtMetaStreamError after the
  // records completed so far were appended; a type code above 9 ends the reading quietly (the
  // rest of the stream cannot be read in step).
  void LoadfromStream(TStream& ST, const THtCanvasClass* ACanvasClass, THtFontCollection* AFontCollection);

  const THtMetaRecDrawEvent& OnDrawRecord() const { return FOnDrawRec; }
  void SetOnDrawRecord(THtMetaRecDrawEvent Value) { FOnDrawRec = std::move(Value); }
  THtObjectList& Recs() { return FRecs; }

  // A list may be shared by a page and the page's images: each holder takes a reference, and
  // the last Release frees the list. A new list holds one reference.
  void AddRef() { ++FRefCount; }
  void Release() {
    if (--FRefCount == 0) delete this;
  }

  int32_t Page = 0;

 private:
  int32_t FRefCount = 1;
  THtMetaRecDrawEvent FOnDrawRec;
  THtObjectList FRecs;
};

// Tool conversion for a canvas of another family. ConvertBrush answers a new gradient brush
// (Owned true, the caller frees it) or the canvas's shared solid brush; ConvertPen the
// canvas's shared pen.
THtBrush* ConvertBrush(const THtBrush* Brush, THtCanvas& Canvas, float Opacity, bool& Owned);
THtPen* ConvertPen(const THtPen* Pen, THtCanvas& Canvas);
// The target collection's font for Font (its RealName, style and height), nil without a
// collection.
THtFont* ConvertFont(const THtFont* Font, THtCanvas& Canvas);
// True when Path is an object of the class PathClass creates.
bool IsOfPathClass(const THtPath* Path, const THtPathClass* PathClass);
// Sets the clip flag of a path made by a path class.
void SetPathForClip(THtPath& Path, bool AForClip);

}  // namespace qv
