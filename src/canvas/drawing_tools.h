// The drawing tools every canvas call takes: brushes (solid, linear and radial gradients,
// image fills), pens with dash patterns, fonts with a cache of measured widths, the canvas
// image and a document's image list. Back ends derive their own tool classes and hand them
// out through the canvas's class factories (each class has a descriptor, ClassRef, and the
// object's own class, ClassType), so the bases keep the device-independent state.
#pragma once

#include <cstdint>
#include <vector>

#include "canvas/matrix.h"
#include "canvas/path.h"
#include "css/css_computed_style.h"  // THtFontStyles
#include "foundation/byte_strings.h"  // TCardinalArray
#include "foundation/geometry_colour.h"  // BoundsF
#include "foundation/object.h"
#include "foundation/robin_hood_dictionary.h"
#include "rtl/exceptions.h"
#include "rtl/geometry.h"
#include "rtl/list.h"
#include "rtl/stream.h"
#include "rtl/strings.h"

namespace qv {

class THtCanvas;
class THtFontCollection;
class THtMetaList;  // a recorded drawing, kept by the recording canvas unit
class THtBrush;
class THtPen;
class THtFont;
class THtImage;

// Raised when an operation a class leaves to its back ends is called on it.
RTL_DECLARE_EXCEPTION(EAbstractError, rtl::Exception)
inline constexpr const char16_t* SAbstractError = u"Abstract Error";
[[noreturn]] void AbstractError();

enum THtBrushKind : uint8_t { hbSolid, hbGradient, hbRadial, hbImage };
enum THtPenStyle : uint8_t { hpsSolid, hpsDash, hpsDot, hpsDashDot, hpsDashDotDot, hpsClear };
enum THtLineJoin : uint8_t { ljMiter, ljBevel, ljRound };
enum THtLineCap : uint8_t { lcFlat, lcSquare, lcRound };
enum THtLineDrawMode : uint8_t { ldmCopy, ldmXOR };
enum THtImageFormat : uint8_t { hifUnknown, hifMeta, hifBitmap, hifJPEG, hifPNG, hifGIF, hifSVG, hifIcon, hifTIFF };
enum THtImageState : uint8_t { hisNone, hisLoading, hisLoaded, hisFailed };

// Two singles are equal when they differ by at most the larger of 1e-4 and 1e-4 times the
// smaller magnitude (the tolerance of every "same value" test of the canvas).
bool SameSingle(float A, float B);
// The runtime's rounding (halves to even), clamped to the 32-bit range.
int32_t RoundInt(double V);

// A class descriptor for a tool class whose constructor takes Args: name, parent (for
// InheritsFrom) and a factory creating an object of that class.
template <typename Base, typename... Args>
struct THtToolClass {
  const char16_t* ClassName;
  const THtToolClass* Parent;
  Base* (*Create)(Args...);

  bool InheritsFrom(const THtToolClass* Other) const {
    for (const THtToolClass* c = this; c; c = c->Parent)
      if (c == Other) return true;
    return false;
  }
  // The descriptor of class T (derived from Base, with a constructor taking Args).
  template <typename T>
  static constexpr THtToolClass Of(const char16_t* AName, const THtToolClass* AParent) {
    return {AName, AParent, [](Args... a) -> Base* { return new T(a...); }};
  }
};

// ---------------------------------------------------------------------------------------
// Brushes

// The brush class: its three constructors.
struct THtBrushClass {
  const char16_t* ClassName;
  const THtBrushClass* Parent;
  THtBrush* (*Create)(uint32_t AColor);
  THtBrush* (*CreateGradient)(const TRectF& R, uint32_t StartColor, uint32_t EndColor, float AAngle,
                              const TRectF& AFillRect);
  THtBrush* (*CreateRadialGradient)(float AOffsetX, float AOffsetY, float ACx, float ACy, float AFX, float AFY,
                                    float ARadius, const THtMatrixData& AMatrix);

  bool InheritsFrom(const THtBrushClass* Other) const;
  // The descriptor of brush class T, which has the three constructors of THtBrush.
  template <typename T>
  static constexpr THtBrushClass Of(const char16_t* AName, const THtBrushClass* AParent);
};

class THtBrush : public TObject {
 public:
  // Create: a solid brush.
  explicit THtBrush(uint32_t AColor);
  // CreateGradient: a linear gradient; the two colours are not stored, the stops come from
  // SetGradientColors.
  THtBrush(const TRectF& R, uint32_t StartColor, uint32_t EndColor, float AAngle, const TRectF& AFillRect);
  // CreateRadialGradient.
  THtBrush(float AOffsetX, float AOffsetY, float ACx, float ACy, float AFX, float AFY, float ARadius,
           const THtMatrixData& AMatrix);

  static const THtBrushClass* ClassRef();
  virtual const THtBrushClass* ClassType() const { return ClassRef(); }

  virtual uint32_t GetColor() const { return FColor; }
  virtual void SetColor(uint32_t Value) { FColor = Value; }
  uint32_t Color() const { return GetColor(); }
  // Stores copies and extends the ends so that the stops run from 0 to 1.
  virtual void SetGradientColors(const TSingleArray& Positions, const TCardinalArray& Colors);
  // A brush of the same class with the same kind, geometry, angle and stops (Image not copied).
  virtual THtBrush* Clone() const;

  // The colour of a linear gradient at a point of FillRect.
  uint32_t CalcGradientColor(float X, float Y);
  // Start and end of the linear gradient's line, packed as (start x, start y, end x, end y).
  TRectF CalcGradientRect() const;

  THtBrushKind Kind = hbSolid;
  float OffsetX = 0, OffsetY = 0, CX = 0, CY = 0, FX = 0, FY = 0, Radius = 0;
  THtMatrixData Matrix = THtMatrixData::Identity();
  float Angle = 0;  // degrees, kept at 0 or above
  TRectF GradientRect;
  TRectF FillRect;
  TCardinalArray GradientColors;
  TSingleArray GradientPositions;
  THtImage* Image = nullptr;  // fill image of an hbImage brush, not owned

 protected:
  uint32_t FColor = 0;
};

template <typename T>
constexpr THtBrushClass THtBrushClass::Of(const char16_t* AName, const THtBrushClass* AParent) {
  return {AName, AParent, [](uint32_t c) -> THtBrush* { return new T(c); },
          [](const TRectF& R, uint32_t c1, uint32_t c2, float a, const TRectF& f) -> THtBrush* {
            return new T(R, c1, c2, a, f);
          },
          [](float ox, float oy, float cx, float cy, float fx, float fy, float r,
             const THtMatrixData& m) -> THtBrush* { return new T(ox, oy, cx, cy, fx, fy, r, m); }};
}

// ---------------------------------------------------------------------------------------
// Pens

using THtPenClass = THtToolClass<THtPen, uint32_t, float>;

class THtPen : public TObject {
 public:
  THtPen(uint32_t AColor, float AWidth);

  static const THtPenClass* ClassRef();
  virtual const THtPenClass* ClassType() const { return ClassRef(); }

  virtual uint32_t GetColor() const { return FColor; }
  virtual float GetWidth() const { return FWidth; }
  virtual bool GetAlignInset() const { return false; }
  virtual THtPenStyle GetStyle() const { return FPenStyle; }
  virtual THtLineJoin GetLineJoin() const { return FLineJoin; }
  virtual float GetDashOffset() const { return FDashOffset; }
  virtual THtLineCap GetLineCap() const { return FLineCap; }
  virtual void SetColor(uint32_t Value) { FColor = Value; }
  virtual void SetWidth(float Value) { FWidth = Value; }
  virtual void SetAlignInset(bool) {}
  virtual void SetStyle(THtPenStyle Value) { FPenStyle = Value; }
  virtual void SetLineJoin(THtLineJoin Value) { FLineJoin = Value; }
  virtual void SetDashOffset(float Value) { FDashOffset = Value; }
  virtual void SetLineCap(THtLineCap Value) { FLineCap = Value; }
  // Dash and gap lengths; stored in units of the pen width (a width of 0 counts as 1).
  virtual void SetDashes(const TSingleArray& ADashes);
  // Dashes already in units of the pen width, stored as they are. Back ends whose pens keep a
  // native stroke override it to update that stroke as well.
  virtual void SetDashUnits(const TSingleArray& AUnits) { Dashes = AUnits; }
  virtual THtPen* Clone() const;
  virtual void Assign(const THtPen& ASource);

  uint32_t Color() const { return GetColor(); }
  float Width() const { return GetWidth(); }
  bool AlignInset() const { return GetAlignInset(); }
  THtPenStyle Style() const { return GetStyle(); }
  THtLineJoin LineJoin() const { return GetLineJoin(); }
  THtLineCap LineCap() const { return GetLineCap(); }
  float DashOffset() const { return GetDashOffset(); }

  THtLineDrawMode Mode = ldmCopy;
  TSingleArray Dashes;  // in units of the pen width

 protected:
  THtLineJoin FLineJoin = ljMiter;
  THtLineCap FLineCap = lcFlat;
  uint32_t FColor = 0;
  float FWidth = 0;
  THtPenStyle FPenStyle = hpsSolid;
  float FDashOffset = 0;
};

// ---------------------------------------------------------------------------------------
// Fonts

// One entry of a font's width cache.
class THtFontWidthRec : public TObject {
 public:
  THtFontWidthRec(String As, float AWidth) : s(std::move(As)), width(AWidth) {}
  String s;
  float width;
};

using THtFontClass = THtToolClass<THtFont, THtFontCollection*, const String&, float, THtFontStyles>;

class THtFont : public TObject {
 public:
  // The family is mapped through the DecodeFontFamily of the owner's canvas class.
  THtFont(THtFontCollection* AOwner, const String& AFamily, float AHeight, THtFontStyles AStyle);
  ~THtFont() override;
  THtFont(const THtFont&) = delete;
  THtFont& operator=(const THtFont&) = delete;

  static const THtFontClass* ClassRef();
  virtual const THtFontClass* ClassType() const { return ClassRef(); }
  // Where FontKey lives in a font, for the collection's table.
  static int32_t FontKeyOffset();

  virtual void SetScale(float Value) { FScale = Value; }
  virtual void SetStyle(THtFontStyles Value) { FStyle = Value; }
  // The cached width of ALength characters of s from the 1-based AFirstChar; allocates nothing.
  virtual bool GetWidth(const String& s, int32_t AFirstChar, int32_t ALength, float& W) const;
  virtual void AddWidth(const String& s, float W);
  virtual void AddWidth(const String& s, int32_t AFirstChar, int32_t ALength, float W);

  const String& FontKey() const { return FFontKey; }
  void SetFontKey(const String& Value) { FFontKey = Value; }
  float Size() const { return FSize; }
  float Height() const { return FHeight; }
  const String& Family() const { return FFamily; }
  float Scale() const { return FScale; }
  THtFontStyles Style() const { return FStyle; }
  THtObjectDictionary& Widths() { return *FWidths; }
  THtFontCollection* Owner() const { return FOwner; }

  String RealName;  // the family after generic-family mapping
  std::vector<String> FontFeatureSettings;
  float FixedCharWidth = 0, MinCharWidth = 0, SpaceWidth = 0;
  bool Custom = false, Fixed = false;
  float Ascent = 0, Descent = 0, LineHeight = 0, UnderlinePosition = 0, UnderlineThikness = 0,
        StrikeoutPosition = 0;

 protected:
  String FFontKey;
  float FSize = 0;    // points
  float FHeight = 0;  // CSS pixels
  String FFamily;
  float FScale = 1;
  THtFontStyles FStyle;
  THtObjectDictionary* FWidths = nullptr;  // owned, owning its THtFontWidthRec entries
  THtFontCollection* FOwner = nullptr;
  // An empty width cache for 4,095 entries whose slots are allocated as entries arrive.
  static THtObjectDictionary* NewWidthCache();
};

// ---------------------------------------------------------------------------------------
// Images

// The image base the style layer knows images by.
class TBaseHtImage : public TObject {
 public:
  int32_t Width = 0, Height = 0;  // intrinsic size in pixels, 0 until loaded
  bool Loaded = false;
  bool Shared = false;  // owned elsewhere: the image list does not free it
};

using THtImageClass = THtToolClass<THtImage>;

// What frees and plays recorded drawings; the recording canvas unit fills it in when it
// starts. An image holding a recorded drawing can only exist once that unit is linked.
struct THtMetaListOps {
  void (*Free)(THtMetaList* Meta) = nullptr;
  void (*Play)(THtMetaList* Meta, THtCanvas& Canvas, float Opacity) = nullptr;
};
extern THtMetaListOps MetaListOps;

class THtImage : public TBaseHtImage {
 public:
  THtImage() = default;
  ~THtImage() override;
  THtImage(const THtImage&) = delete;
  THtImage& operator=(const THtImage&) = delete;

  static const THtImageClass* ClassRef();
  virtual const THtImageClass* ClassType() const { return ClassRef(); }

  // An image of class AClass loaded from SVG text (when s is not empty) or encoded bytes.
  static THtImage* CreateFromString(const String& s, const THtImageClass* AClass = ClassRef());
  static THtImage* CreateFromBytes(const TBytes& B, const THtImageClass* AClass = ClassRef());

  // The encoded bytes; none in the base.
  virtual TStream* DataStream() { return nullptr; }
  // Decodes what was loaded with delayed decoding; the base answers Loaded.
  virtual bool Prepare() { return Loaded; }
  // SVG text: converted to UTF-8 and loaded as bytes.
  virtual void LoadFromString(const String& s);
  // The base only detects the format; back ends decode.
  virtual void LoadFromBytes(const TBytes& B, bool Delayed);
  // Advances an animation; true when the visible frame changed.
  virtual bool Animate(int32_t ElapsedMs) { return false; }

  bool IsMeta = false;        // a recorded vector drawing (Meta)
  bool MetaBorrowed = false;  // Meta belongs to someone else
  THtMetaList* Meta = nullptr;
  bool Animated = false;
  THtImageFormat Format = hifUnknown;
  THtImageState State = hisNone;
  // The address the picture was made for (documents' picture caches).
  String Url;
};

// The encoded bytes of an image: empty without a data stream.
TBytes GetImageBytes(THtImage* Image);
// Sets Image's Format from the first bytes of B (at least 6); unchanged without a match.
void DetectImageFormat(THtImage& Image, const TBytes& B);
void DetectImageFormat(THtImage& Image, const uint8_t* B, size_t Len);
// True for data that starts like JPEG, PNG, GIF, BMP, TIFF or 01 00 00 01.
bool IsImageData(const TBytes& B);

// A document's images by URL (ASCII case ignored), sorted, owning what is not Shared.
class THtImages : public TStringList {
 public:
  THtImages();
  ~THtImages() override;
  THtImages(const THtImages&) = delete;
  THtImages& operator=(const THtImages&) = delete;

  THtImage* FindImage(const String& Url) const;
  // Stores Image under Url and answers its index; the list owns it unless it is Shared. When
  // Url is already listed the listed image stays, and Image is freed unless it is Shared.
  int32_t AddImage(const String& Url, THtImage* Image);
  THtImage* Images(int32_t Index) const { return static_cast<THtImage*>(Objects(Index)); }
};

// ---------------------------------------------------------------------------------------
// Shadows

// One box shadow.
struct THtShadowProps {
  TRectF R;  // the element's border box
  float MaxBorderRadius = 0;
  bool OneBorderRadius = false;
  float HOffset = 0, VOffset = 0, Blur = 0;
  uint32_t Color = 0, BackgroundColor = 0;
  uint8_t Opacity = 255;
  bool Inset = false, HasBackground = false;
};

THtShadowProps MakeShadowProps(const TRectF& R, float MaxBorderRadius, bool OneBorderRadius, float HOffset,
                               float VOffset, float Blur, uint32_t Color, uint8_t Opacity, bool Inset);

}  // namespace qv
