/*
 * Carries the state and the device-independent arithmetic of brushes, pens, fonts and images,
 * together with the URL-keyed image list. Brushes, pens and images have class records through
 * which Clone and the CreateFrom functions make objects of a requested class. Gradient stops are
 * normalised once, when set, and the colour calculation relies on that; dash lengths are likewise
 * stored in units of the pen width and copied in that form. Loading image data ends in a check of
 * its leading bytes that sets the format. The image list deletes the images it holds unless they
 * are marked Shared.
 */
#include "canvas/drawing_tools.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "canvas/canvas.h"
#include "canvas/font_collection.h"
#include "rtl/numbers.h"

namespace qv {

void AbstractError() { throw EAbstractError(String(SAbstractError)); }

// The tolerance is 0.0001 for small values and grows with the smaller magnitude above 1: 1000 and
// 1000.05 count as equal, because the tolerance there is 0.1.
bool SameSingle(float A, float B) {
  float eps = std::max(1e-4f, 1e-4f * std::min(std::fabs(A), std::fabs(B)));
  return std::fabs(A - B) <= eps;
}

int32_t RoundInt(double V) {
  int64_t r = rtl::Round(V);
  // The lower bound is -INT32_MAX rather than INT32_MIN, so the result can always be negated. A
  // value of 3e9 becomes 2147483647.
  return int32_t(std::clamp<int64_t>(r, -INT32_MAX, INT32_MAX));
}

// ---------------------------------------------------------------------------------------
// Brushes

bool THtBrushClass::InheritsFrom(const THtBrushClass* Other) const {
  // The walk starts at the class itself, so a class inherits from itself; a null Other gives
  // false.
  for (const THtBrushClass* c = this; c; c = c->Parent)
    if (c == Other) return true;
  return false;
}

static constexpr THtBrushClass HtBrushClass = THtBrushClass::Of<THtBrush>(u"THtBrush", nullptr);
const THtBrushClass* THtBrush::ClassRef() { return &HtBrushClass; }

THtBrush::THtBrush(uint32_t AColor) : FColor(AColor) {}

// Negative angles are brought up by whole turns, so -90 is stored as 270; the quadrant tests in
// CalcGradientColor count on an angle that is not negative.
THtBrush::THtBrush(const TRectF& R, uint32_t StartColor, uint32_t EndColor, float AAngle, const TRectF& AFillRect)
    : Kind(hbGradient), Angle(AAngle), GradientRect(R), FillRect(AFillRect) {
  while (Angle < 0) Angle += 360;
}

THtBrush::THtBrush(float AOffsetX, float AOffsetY, float ACx, float ACy, float AFX, float AFY, float ARadius,
                   const THtMatrixData& AMatrix)
    : Kind(hbRadial), OffsetX(AOffsetX), OffsetY(AOffsetY), CX(ACx), CY(ACy), FX(AFX), FY(AFY), Radius(ARadius),
      Matrix(AMatrix) {}

void THtBrush::SetGradientColors(const TSingleArray& Positions, const TCardinalArray& Colors) {
  GradientPositions = Positions;
  GradientColors = Colors;
  // The two arrays are the same length by contract; work on the common part so a mismatch
  // cannot read past either.
  size_t n = std::min(GradientPositions.size(), GradientColors.size());
  GradientPositions.resize(n);
  GradientColors.resize(n);
  if (n == 0) return;
  if (!SameSingle(GradientPositions.back(), 1)) {
    GradientPositions.push_back(1);
    GradientColors.push_back(GradientColors.back());
  }
  if (!SameSingle(GradientPositions.front(), 0)) {
    GradientPositions.insert(GradientPositions.begin(), 0.0f);
    GradientColors.insert(GradientColors.begin(), GradientColors.front());
  }
}

// ClassType makes the copy an object of the same derived class; the caller owns it. The
// constructors set only what their kind needs, so the shared fields are assigned again afterwards.
THtBrush* THtBrush::Clone() const {
  const THtBrushClass* C = ClassType();
  THtBrush* B;
  if (Kind == hbGradient)
    B = C->CreateGradient(GradientRect, 0, 0, Angle, FillRect);
  else if (Kind == hbRadial)
    B = C->CreateRadialGradient(OffsetX, OffsetY, CX, CY, FX, FY, Radius, Matrix);
  else
    B = C->Create(GetColor());
  B->Kind = Kind;
  B->OffsetX = OffsetX;
  B->OffsetY = OffsetY;
  B->CX = CX;
  B->CY = CY;
  B->FX = FX;
  B->FY = FY;
  B->Radius = Radius;
  B->Matrix = Matrix;
  B->Angle = Angle;
  B->GradientRect = GradientRect;
  // These stops already reach from 0 to 1, so passing them through SetGradientColors again adds
  // none.
  if (!GradientColors.empty()) B->SetGradientColors(GradientPositions, GradientColors);
  return B;
}

static uint8_t Channel(uint32_t c, int shift) { return uint8_t((c >> shift) & 0xFF); }

// Turns the point into a position t along the gradient and blends the two stops around it. With an
// angle of 90 there is no rotation: in a rectangle from 0 to 200, X = 50 gives t = 0.25.
uint32_t THtBrush::CalcGradientColor(float X, float Y) {
  size_t n = std::min(GradientColors.size(), GradientPositions.size());
  if (n < 2) return GradientColors.size() == 1 ? GradientColors[0] : GetColor();
  while (Angle < 0) Angle += 360;
  // Distances are taken from the corner where the gradient starts: bottom left up to 90 degrees,
  // top left up to 180, top right up to 270, then bottom right. Both are therefore non-negative
  // for a point inside the rectangle.
  float dx, dy;
  if (Angle <= 90) {
    dx = X - FillRect.Left;
    dy = FillRect.Bottom - Y;
  } else if (Angle <= 180) {
    dx = X - FillRect.Left;
    dy = Y - FillRect.Top;
  } else if (Angle <= 270) {
    dx = FillRect.Right - X;
    dy = Y - FillRect.Top;
  } else {
    dx = FillRect.Right - X;
    dy = FillRect.Bottom - Y;
  }
  THtMatrixData M = THtMatrixData::Identity();
  M.Rotate(Angle <= 180 ? 90 - Angle : Angle - 90);
  TPointF P = M.TransformPoint(TPointF(dx, dy));
  float w = std::fabs(FillRect.Width());
  // A rectangle without width would divide by zero; it takes the first colour instead.
  float t = w == 0 ? 0 : std::fabs(P.X) / w;
  if (GradientPositions[0] >= t) return GradientColors[0];
  size_t i = 0;
  // Finds the last stop at or before t, which needs ascending positions. Where two stops share a
  // position the later one wins, giving a hard edge: with 0, 0.5, 0.5, 1 and t = 0.5 the index is
  // 2.
  for (size_t k = 0; k + 1 < n; ++k)
    if (GradientPositions[k + 1] <= t) i = k + 1;
  if (i >= n - 1) return GradientColors[n - 1];
  float p0 = GradientPositions[i], p1 = GradientPositions[i + 1];
  // Stops that nearly coincide would make the divisor below almost zero.
  if (SameSingle(p0, p1)) return GradientColors[i];
  float f = (t - p0) / (p1 - p0);
  uint32_t c0 = GradientColors[i], c1 = GradientColors[i + 1], r = 0;
  // Each of the four bytes is blended separately, the top one included: from 0 to 200 at f = 0.25
  // gives 50.
  for (int shift = 24; shift >= 0; shift -= 8) {
    int v = int(Channel(c0, shift)) + int(rtl::Round(double((int(Channel(c1, shift)) - int(Channel(c0, shift))) * f)));
    v = std::clamp(v, 0, 255);
    r |= uint32_t(v) << shift;
  }
  return r;
}

// Returns the gradient line rather than an area: Left and Top hold its start, Right and Bottom its
// end, so width or height may be negative.
TRectF THtBrush::CalcGradientRect() const {
  float w = FillRect.Width(), h = FillRect.Height();
  TPointF centre = FillRect.CenterPoint();
  double r = std::hypot(w, h) / 2;
  double a = Angle + 270;
  while (a >= 360) a -= 360;
  // The angle of the rectangle's diagonal; e below is how far the gradient direction lies from the
  // diagonal of its quadrant.
  double d = std::atan2(h, w) * 180 / M_PI;
  if (d < 0) d += 360;
  double e;
  if (a <= 90)
    e = a - d;
  else if (a <= 180)
    e = a - (180 - d);
  else if (a <= 270)
    e = a - (d + 180);
  else
    e = a - (360 - d);
  // Projects half the diagonal onto the gradient direction, so that the line reaches level with
  // the corners. For 200 by 100 and an angle of 90, r is about 111.8, d about 26.6 degrees and len
  // 100, half the width; an angle of 0 gives 50, half the height.
  float len = float(std::fabs(std::cos(std::fabs(e) * M_PI / 180)) * r);
  TPointF s = THtPath::GetPositionForAngle(a + 180, centre, len, len);
  TPointF t = THtPath::GetPositionForAngle(a, centre, len, len);
  return TRectF(s.X, s.Y, t.X, t.Y);
}

// ---------------------------------------------------------------------------------------
// Pens

static constexpr THtPenClass HtPenClass = THtPenClass::Of<THtPen>(u"THtPen", nullptr);
const THtPenClass* THtPen::ClassRef() { return &HtPenClass; }

THtPen::THtPen(uint32_t AColor, float AWidth) : FColor(AColor), FWidth(AWidth) {}

// Converts lengths into multiples of the current width: 6 and 3 on a pen of width 3 are stored as
// 2 and 1. The width must therefore be set first.
void THtPen::SetDashes(const TSingleArray& ADashes) {
  float w = GetWidth();
  // Written as a negated comparison so that a NaN width falls back to 1 as well.
  if (!(w > 0)) w = 1;  // a hairline pen: the lengths are already in its units
  TSingleArray d(ADashes.size());
  for (size_t i = 0; i < ADashes.size(); ++i) d[i] = ADashes[i] / w;
  SetDashUnits(d);
}

THtPen* THtPen::Clone() const {
  THtPen* P = ClassType()->Create(GetColor(), GetWidth());
  P->SetLineJoin(GetLineJoin());
  P->SetLineCap(GetLineCap());
  P->SetStyle(GetStyle());
  P->SetDashOffset(GetDashOffset());
  P->Mode = Mode;
  // Dashes are in units of the width: carried over as they are, not divided again.
  if (!Dashes.empty()) P->SetDashUnits(Dashes);
  return P;
}

// Clone and Assign each list the properties by hand, so a property added to the pen has to be
// added in both.
void THtPen::Assign(const THtPen& ASource) {
  SetColor(ASource.GetColor());
  SetWidth(ASource.GetWidth());
  SetLineJoin(ASource.GetLineJoin());
  SetLineCap(ASource.GetLineCap());
  SetStyle(ASource.GetStyle());
  SetDashOffset(ASource.GetDashOffset());
  Mode = ASource.Mode;
  if (!ASource.Dashes.empty()) SetDashUnits(ASource.Dashes);
}

// ---------------------------------------------------------------------------------------
// Fonts

static constexpr THtFontClass HtFontClass = THtFontClass::Of<THtFont>(u"THtFont", nullptr);
const THtFontClass* THtFont::ClassRef() { return &HtFontClass; }

// The height is in pixels at 96 to the inch and the size in points at 72, so a height of 16 gives
// a size of 12. FFamily keeps the name as requested; only RealName goes through the canvas class's
// decoding.
THtFont::THtFont(THtFontCollection* AOwner, const String& AFamily, float AHeight, THtFontStyles AStyle)
    : RealName(AFamily), FSize(AHeight * 72 / 96), FHeight(AHeight), FFamily(AFamily), FStyle(AStyle),
      FOwner(AOwner) {
  if (AOwner && AOwner->CanvasClass()) AOwner->CanvasClass()->DecodeFontFamily(RealName);
  FWidths = NewWidthCache();
}

THtObjectDictionary* THtFont::NewWidthCache() {
  // The table doubles as it fills, so a font that measures a few words keeps a few hundred
  // bytes rather than the 8,192 slots of a table made for 4,095 entries at once; what a lookup
  // finds and what an entry of the same text replaces do not depend on the table's size.
  return new THtObjectDictionary(8, true, FieldOffset(&THtFontWidthRec::s));
}

THtFont::~THtFont() { delete FWidths; }

int32_t THtFont::FontKeyOffset() { return FieldOffset(&THtFont::FFontKey); }

// AFirstChar counts from 1. In a text of five characters, start 3 with length 3 just fits and
// length 4 is refused. The lookup works on the characters in place, without building a substring,
// and W is left untouched when false is returned.
bool THtFont::GetWidth(const String& s, int32_t AFirstChar, int32_t ALength, float& W) const {
  if (AFirstChar < 1 || ALength < 0 || size_t(AFirstChar - 1) + size_t(ALength) > s.size()) return false;
  const Char* p = s.data() + (AFirstChar - 1);
  int32_t slot = FWidths->IndexOfPChar(FWidths->Hash(StringView(p, size_t(ALength))), p, ALength);
  if (slot < 0) return false;
  W = static_cast<THtFontWidthRec*>(FWidths->Objects(slot))->width;
  return true;
}

void THtFont::AddWidth(const String& s, float W) { FWidths->AddObject(new THtFontWidthRec(s, W)); }

// Takes the same 1-based range as GetWidth and ignores one that does not fit.
void THtFont::AddWidth(const String& s, int32_t AFirstChar, int32_t ALength, float W) {
  if (AFirstChar < 1 || ALength < 0 || size_t(AFirstChar - 1) + size_t(ALength) > s.size()) return;
  AddWidth(s.substr(size_t(AFirstChar - 1), size_t(ALength)), W);
}

// ---------------------------------------------------------------------------------------
// Images

THtMetaListOps MetaListOps;

static constexpr THtImageClass HtImageClass = THtImageClass::Of<THtImage>(u"THtImage", nullptr);
const THtImageClass* THtImage::ClassRef() { return &HtImageClass; }

THtImage::~THtImage() {
  // A borrowed Meta belongs to someone else and must not be freed here.
  if (Meta && !MetaBorrowed && MetaListOps.Free) MetaListOps.Free(Meta);
}

// The caller owns the result. Empty input gives an image with nothing loaded, and a failed load
// deletes the half-made object before the exception goes on.
THtImage* THtImage::CreateFromString(const String& s, const THtImageClass* AClass) {
  THtImage* I = AClass->Create();
  if (!s.empty()) {
    try {
      I->LoadFromString(s);
    } catch (...) {
      delete I;
      throw;
    }
  }
  return I;
}

THtImage* THtImage::CreateFromBytes(const TBytes& B, const THtImageClass* AClass) {
  THtImage* I = AClass->Create();
  if (!B.empty()) {
    try {
      I->LoadFromBytes(B, false);
    } catch (...) {
      delete I;
      throw;
    }
  }
  return I;
}

void THtImage::LoadFromString(const String& s) {
  // SVG text is XML, whose default encoding is UTF-8: every character survives.
  RawByteString u = rtl::UTF16ToUTF8(s);
  LoadFromBytes(TBytes(u.begin(), u.end()), false);
}

// This version only sets the format; it does not keep the bytes.
void THtImage::LoadFromBytes(const TBytes& B, bool Delayed) { DetectImageFormat(*this, B); }

TBytes GetImageBytes(THtImage* Image) {
  if (!Image) return TBytes();
  TStream* S = Image->DataStream();
  if (!S) return TBytes();
  // A memory stream is copied whole without moving its position; any other stream is rewound and
  // read through to its end.
  if (auto* BS = dynamic_cast<TMemoryStream*>(S)) {
    int64_t n = BS->Size();
    return TBytes(BS->Memory(), BS->Memory() + n);
  }
  S->SetPosition(0);
  return S->ReadRemaining();
}

void DetectImageFormat(THtImage& Image, const TBytes& B) { DetectImageFormat(Image, B.data(), B.size()); }

void DetectImageFormat(THtImage& Image, const uint8_t* B, size_t Len) {
  // No signature below looks past the fifth byte, so this one check covers every read. Data that
  // is too short or matches nothing leaves Format as it was.
  if (Len < 6) return;
  auto is = [&](const char* sig, size_t n) { return std::memcmp(B, sig, n) == 0; };
  if (B[0] == 0xFF && B[1] == 0xD8)
    Image.Format = hifJPEG;
  else if (B[0] == 0x89 && is("\x89PNG\r", 5))
    Image.Format = hifPNG;
  else if (is("GIF", 3))
    Image.Format = hifGIF;
  else if (is("BM", 2))
    Image.Format = hifBitmap;
  else if ((B[0] == '<' && rtl::AsciiLower(B[1]) == 's' && rtl::AsciiLower(B[2]) == 'v' &&
            rtl::AsciiLower(B[3]) == 'g') ||
           is("<?xml", 5))
    Image.Format = hifSVG;
  else if (B[0] == 0 && B[1] == 0 && B[2] == 1 && B[3] == 0)
    Image.Format = hifIcon;
  else if (is("II", 2) || is("MM", 2))
    Image.Format = hifTIFF;
}

// Unlike DetectImageFormat, this answers false for SVG text and for icons.
bool IsImageData(const TBytes& B) {
  size_t n = B.size();
  if (n >= 6) {
    if (B[0] == 0xFF && B[1] == 0xD8) return true;
    if (std::memcmp(B.data(), "\x89PNG\r", 5) == 0) return true;
    if (std::memcmp(B.data(), "GIF", 3) == 0) return true;
    if (B[0] == 'B' && B[1] == 'M') return true;
  }
  if (n >= 10 && ((B[0] == 'I' && B[1] == 'I') || (B[0] == 'M' && B[1] == 'M')) && B[2] == '*') return true;
  if (n >= 11 && B[0] == 1 && B[1] == 0 && B[2] == 0 && B[3] == 1) return true;
  return false;
}

THtImages::THtImages() { SetSorted(true); }

// An unshared image must not be stored under two URLs, or it would be deleted twice.
THtImages::~THtImages() {
  for (int32_t i = 0; i < Count(); ++i) {
    THtImage* I = Images(i);
    if (I && !I->Shared) delete I;
  }
}

// Takes over the image even when the URL is already present: the stored one stays and an unshared
// newcomer is deleted. Callers should go on with the image at the returned index, not with their
// own pointer.
int32_t THtImages::AddImage(const String& Url, THtImage* Image) {
  int32_t i;
  if (Find(Url, i)) {
    if (Image && Image != Images(i) && !Image->Shared) delete Image;
    return i;
  }
  return AddObject(Url, Image);
}

// The image remains the list's; the caller must not delete it.
THtImage* THtImages::FindImage(const String& Url) const {
  int32_t i;
  if (!Find(Url, i)) return nullptr;
  return Images(i);
}

// ---------------------------------------------------------------------------------------

THtShadowProps MakeShadowProps(const TRectF& R, float MaxBorderRadius, bool OneBorderRadius, float HOffset,
                               float VOffset, float Blur, uint32_t Color, uint8_t Opacity, bool Inset) {
  THtShadowProps P;
  P.R = R;
  P.MaxBorderRadius = MaxBorderRadius;
  P.OneBorderRadius = OneBorderRadius;
  P.HOffset = HOffset;
  P.VOffset = VOffset;
  P.Blur = Blur;
  P.Color = Color;
  P.Opacity = Opacity;
  P.Inset = Inset;
  // No parameter supplies a background, so the result always starts without one.
  P.BackgroundColor = 0;
  P.HasBackground = false;
  return P;
}

}  // namespace qv
