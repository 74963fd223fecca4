// The output page of a paged canvas, the abstract off-screen bitmap that shadows and back ends
// paint into, and the stripe cache that paints a large document from pre-rendered bands.
#pragma once

#include <cstdint>
#include <vector>

#include "canvas/drawing_tools.h"
#include "css/css_values.h"  // TCSSOrientation
#include "foundation/object.h"
#include "rtl/geometry.h"
#include "rtl/strings.h"

namespace fmx {
class TCanvas;  // the platform drawing surface
}

namespace qv {

class THtPage;
class THtBitmap;
class THtBitmapData;  // a raw raster buffer, kept by the raster unit

using THtPageClass = THtToolClass<THtPage, float, float, int32_t, int32_t>;
using THtBitmapClass = THtToolClass<THtBitmap, int32_t, int32_t, bool>;

inline constexpr const char16_t* SMetafileNotImplemented = u"Metafile is not implemented for class ";

class THtPage : public TObject {
 public:
  // Orientation from the size (landscape when wider than high), pixel sizes at ADPI.
  THtPage(float AWidthMM, float AHeightMM, int32_t ANumber, int32_t ADPI);

  static const THtPageClass* ClassRef();
  virtual const THtPageClass* ClassType() const { return ClassRef(); }

  // The page's drawing as a vector image; none in the base.
  virtual THtImage* AsImage(int32_t AWidth, int32_t DPI) { return nullptr; }
  // Both raise "Metafile is not implemented for class " plus the class name in the base.
  virtual TBytes AsMetaFileBytes();
  virtual TObject* AsMetaFile();

  int32_t Number = 0;  // 1-based
  float WidthMM = 0, HeightMM = 0;
  int32_t WidthPx = 0, HeightPx = 0;
  int32_t DPI = 96;
  TCSSOrientation Orientation = coPortrait;
  bool Disabled = false;
};

// An off-screen bitmap; the device side is the back end's.
class THtBitmap : public TObject {
 public:
  THtBitmap(int32_t AWidth, int32_t AHeight, bool DIB) {}

  // The base class is abstract: its descriptor's factory raises the abstract-call error.
  static const THtBitmapClass* ClassRef();
  virtual const THtBitmapClass* ClassType() const { return ClassRef(); }

  virtual int32_t GetHeight() const = 0;
  virtual int32_t GetWidth() const = 0;
  // The platform drawing surface of the bitmap (what a scene's Canvas holds).
  virtual fmx::TCanvas* GetCanvas() = 0;
  virtual void FillRect(const TRect& R, uint32_t Color) {}
  virtual void CopyFromCanvas(const fmx::TCanvas* Canvas, const TRect& R) {}
  virtual void DrawOnCanvas(fmx::TCanvas* Canvas, const TRectF& R, uint8_t Alpha, bool AlphaBlend) = 0;
  virtual void SetSize(int32_t NewWidth, int32_t NewHeight) = 0;

  int32_t Width() const { return GetWidth(); }
  int32_t Height() const { return GetHeight(); }
  fmx::TCanvas* Canvas() { return GetCanvas(); }

  // 1, or -1 for back ends whose pixel rows run bottom-up.
  int32_t VerticalInverted = 1;
};

class THtCache : public TObject {};

// A document painted from a ring of horizontal bands rendered ahead. Abstract: subclasses
// create, resize, fill and paint the bands.
class THtStripeCache : public THtCache {
 public:
  ~THtStripeCache() override;

  virtual void Init(int32_t AScreenWidth, int32_t AScreenHeight, int32_t AStripeHeight, int32_t ADocWidth,
                    int32_t ADocHeight, float ADocScale);
  virtual TObject* CreateStripe() = 0;
  virtual void UpdateStripeSize(int32_t Index) = 0;
  virtual void PaintStripe(int32_t StartIndex, int32_t EndIndex, TObject* ACanvas, float CanvasLeft,
                           float CanvasTop) = 0;
  virtual void PaintOnCanvas(TObject* ACanvas, float ScreenX, float ScreenY, float DocOffsetX, float DocOffsetY);
  virtual void FillStripes(TObject* Source, int32_t StartIndex, int32_t EndIndex) = 0;
  virtual void CheckStripes(TObject* Source, int32_t StartIndex, int32_t EndIndex) {}

  // Forces the next Update to rebuild.
  void Reset() { ScreenWidth = 0; }
  void Update(TObject* Source, int32_t AScreenWidth, int32_t AScreenHeight, int32_t AStripeHeight,
              int32_t ADocWidth, int32_t ADocHeight, float ADocScale, float ADocOffsetX, float ADocOffsetY);

  std::vector<TObject*> Stripes;  // owned
  int32_t ScreenHeight = 0, ScreenWidth = 0, StripeWidth = 0, StripeHeight = 0, DocWidth = 0, DocHeight = 0,
          TotalStripeHeight = 0;
  float StripesDocTop = 0, StripesDocLeft = 0;
  float DocScale = 1, StripeScale = 1;
  uint32_t BackgroundColor = 0;

 protected:
  void Rebuild(TObject* Source, int32_t AScreenWidth, int32_t AScreenHeight, int32_t AStripeHeight,
               int32_t ADocWidth, int32_t ADocHeight, float ADocScale, float ADocOffsetX, float ADocOffsetY);
};

}  // namespace qv
