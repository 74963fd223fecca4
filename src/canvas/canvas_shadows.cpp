// The canvas's default richer operations, written only in terms of its own primitives: form
// control glyphs, the wavy line, text and box shadows, vector images and CSS background
// images with their tiles.
#include <algorithm>
#include <cmath>
#include <memory>

#include "canvas/canvas.h"
#include "foundation/geometry_colour.h"
#include "rtl/length_limits.h"

namespace qv {

// ---------------------------------------------------------------------------------------
// Form-control glyphs

void THtCanvas::DrawCheck(const TRectF& R, int32_t DPI, bool Checked, bool Active, bool HOver, bool Disabled) {
  // Black is the normal colour; the disabled grey takes precedence over the hover colour.
  std::unique_ptr<THtPen> Pen(PenClass()->Create(0xFF000000, 1));
  if (Disabled)
    Pen->SetColor(0xFFAAAAAA);
  else if (HOver)
    Pen->SetColor(0xFF000050);
  // The frame is inset by one unit, so that half of the pen's width does not fall outside R.
  DrawRectangle(Pen.get(), R.Left + 1, R.Top + 1, R.Width() - 2, R.Height() - 2);
  if (Checked) {
    Pen->SetWidth(2);
    // The tick has fixed distances from the edges. In a box of 13 by 13 it runs from (4, 5) down
    // to (6, 8) and up to (11, 3).
    DrawLine(Pen.get(), R.Left + 4, R.Bottom - 8, R.Left + 6, R.Bottom - 5);
    DrawLine(Pen.get(), R.Left + 6, R.Bottom - 5, R.Left + 11, R.Top + 3);
  }
}

void THtCanvas::DrawRadio(const TRectF& R, int32_t DPI, bool Checked, bool Active, bool HOver, bool Disabled) {
  std::unique_ptr<THtPen> Pen(PenClass()->Create(0xFF000000, 1));
  if (Disabled)
    Pen->SetColor(0xFFAAAAAA);
  else if (HOver)
    Pen->SetColor(0xFF000050);
  std::unique_ptr<THtBrush> Brush(BrushClass()->Create(0xFF000000));
  // Ring and dot share a centre: for a width of 16 the ring spans 0 to 13 and the dot 3 to 10,
  // both centred on 6.5.
  DrawEllipse(Pen.get(), R.Left, R.Top, R.Width() - 3, R.Height() - 3);
  if (Checked) FillEllipse(Brush.get(), R.Left + 3, R.Top + 3, R.Width() - 9, R.Height() - 9);
}

void THtCanvas::DrawButton(const TRectF& R, int32_t DPI, bool Checked, bool Active, bool HOver, bool Disabled) {
  std::unique_ptr<THtPen> Pen(PenClass()->Create(Active ? 0xFF505090 : 0xFF909090, 1));
  std::unique_ptr<THtBrush> Brush(BrushClass()->CreateGradient(R, 0, 0, 1, R));
  TCardinalArray Colors;
  if (Active)
    Colors = {0xFFE3F9FF, 0xFFE3F9FF, 0xFFA5D0E5, 0xFFA5D0E5};
  else if (HOver)
    Colors = {0xFFE3F9FF, 0xFFE3F9FF, 0xFFBADFF0, 0xFFBADFF0};
  else
    Colors = {0xFFEEEEEE, 0xFFEEEEEE, 0xFFDDDDDD, 0xFFDDDDDD};
  // The two stops at 0.5 make a hard edge, so the button shows two flat bands instead of a smooth
  // blend. These colours replace the zeros the brush was created with.
  Brush->SetGradientColors(TSingleArray{0, 0.5f, 0.5f, 1}, Colors);
  FillRoundRect(Brush.get(), R, 5, 5);
  // The border comes after the fill, which would otherwise cover the inner half of its stroke.
  RoundRect(Pen.get(), R, 5, 5);
}

void THtCanvas::DrawWavyLine(float x1, float y1, float x2, float y2, THtPen* Pen) {
  std::unique_ptr<THtPath> P(NewPath());
  // The wave is a zigzag along y1, one unit to each side with a turn every 3 units. From 0 to 8 it
  // visits x = 0, 3, 6 and 8, the last one cut to x2.
  P->MoveTo(x1, y1 + 1);
  float x = x1;
  while (x < x2) {
    x += 3;
    P->LineTo(std::min(x, x2), y1 - 1);
    x += 3;
    if (x < x2) P->LineTo(std::min(x, x2), y1 + 1);
  }
  DrawPath(Pen, P.get());
}

// ---------------------------------------------------------------------------------------
// Shadows

void THtCanvas::DrawTextShadow(const String& s, const TRectF& R, const THtTextStyle& TextStyle, THtFont* Font,
                               float HOffset, float VOffset, float Blur, uint32_t ShadowColor) {
  THtTextStyle Shadow = TextStyle;
  Shadow.Color = ShadowColor;
  TRectF SR = R;
  SR.Offset(HOffset, VOffset);
  // The shadow is drawn first so that the text lies over it; this call paints both. Character
  // positions count from 1.
  DrawString(s, SR, Font, Shadow, 1, int32_t(s.size()));
  DrawString(s, R, Font, TextStyle, 1, int32_t(s.size()));
}

namespace {


// A second canvas of the same class painting into B for one pass.
std::unique_ptr<THtCanvas> BeginBitmapPass(const THtCanvasClass* Class, THtBitmap* B) {
  // B must outlive the returned canvas, and the caller has to end the scene before it uses the
  // pixels.
  THtCanvasScene S;
  S.Init(TRect(0, 0, B->Width(), B->Height()), B->Canvas());
  S.Bitmap = B;
  std::unique_ptr<THtCanvas> C(Class->Create());
  C->BeginScene(S);
  return C;
}

}  // namespace

void THtCanvas::FillShadowShape(const THtPath* Path, const THtShadowProps& Props, const TRectF& R, THtBrush* Brush) {
  // An exact path takes precedence; without one, the largest radius serves for all the corners,
  // and a radius of zero gives a plain rectangle.
  if (Path)
    FillPath(Brush, Path);
  else if (Props.MaxBorderRadius > 0)
    FillRoundRect(Brush, R, Props.MaxBorderRadius, Props.MaxBorderRadius);
  else
    FillRectangle(Brush, R);
}

void THtCanvas::DrawShadow(const THtPath* Path, const THtShadowProps& AProps) {
  // Works on a copy, because the values are cleaned here and may be reduced below. Infinite or NaN
  // lengths become 0, and a negative blur or radius is raised to 0.
  THtShadowProps Props = AProps;
  Props.Blur = std::max(0.0f, rtl::FiniteOr(Props.Blur, 0.0f));
  Props.HOffset = rtl::FiniteOr(Props.HOffset, 0.0f);
  Props.VOffset = rtl::FiniteOr(Props.VOffset, 0.0f);
  Props.MaxBorderRadius = std::max(0.0f, rtl::FiniteOr(Props.MaxBorderRadius, 0.0f));
  const TRectF& R = Props.R;
  // The negated comparisons also turn away NaN sizes, which a test with <= would let through.
  if (!(R.Width() > 0) || !(R.Height() > 0)) return;
  if (Props.Inset) {
    DrawInsetShadow(Path, Props);
    return;
  }
  double Area = double(R.Width()) * R.Height();
  const double Budget = double(std::max<int64_t>(MaxShadowPixels, 64));
  // A small box gets a bitmap of its own size and can follow any path. From 40000 square units on,
  // such as 200 by 200, a cached bitmap is stretched by slices, so its cost does not grow with the
  // box.
  if (Area < 40000) {
    // The bitmap is the box grown by the margin: a blur too wide for the budget is narrowed.
    double m = std::round(double(Props.Blur) * 3);
    double w = R.Width(), h = R.Height();
    // The formula solves (w + 2m)(h + 2m) = Budget for m. For a box of 100 by 100 and a budget of
    // 40000 it gives (400 - 200) / 4 = 50, and the blur becomes 50 / 3.
    if ((w + 2 * m) * (h + 2 * m) > Budget) {
      // Largest margin with (w + 2m)(h + 2m) <= Budget.
      double mm = (std::sqrt((w - h) * (w - h) + 4 * Budget) - (w + h)) / 4;
      m = std::max(0.0, std::floor(mm));
      Props.Blur = float(m / 3);
    }
    DrawSmallShadow(Path, Props, float(m));
  } else {
    // The cached bitmap is size x size, size growing with radius, blur and offsets.
    const double MaxSide = std::floor(std::sqrt(Budget));
    // Has to stay in step with the size computed in DrawLargeShadow, or the budget would be
    // checked against a different bitmap.
    auto SizeOf = [](const THtShadowProps& P) {
      double m = std::round(double(P.Blur) * 3);
      return std::round(2.0 * P.MaxBorderRadius) + 4 * m + 5 +
             std::round(std::max(std::fabs(P.HOffset), std::fabs(P.VOffset)));
    };
    // All four lengths shrink by one factor to keep the shadow's proportions. The constant 5 does
    // not shrink and is left out of the ratio: a limit of 1005 and a size of 2005 give 0.5 *
    // 0.999. Rounding can leave the size just above the limit, hence the repeats.
    for (int k = 0; k < 8 && SizeOf(Props) > MaxSide; ++k) {
      double f = (MaxSide - 5) / (SizeOf(Props) - 5) * 0.999;
      Props.Blur = float(Props.Blur * f);
      Props.HOffset = float(Props.HOffset * f);
      Props.VOffset = float(Props.VOffset * f);
      Props.MaxBorderRadius = float(Props.MaxBorderRadius * f);
    }
    if (SizeOf(Props) > MaxSide) return;
    // The margin is taken from the blur after any reduction, so that it matches the bitmap size
    // just checked.
    DrawLargeShadow(Props, float(std::round(double(Props.Blur) * 3)));
  }
}

void THtCanvas::DrawSmallShadow(const THtPath* Path, const THtShadowProps& Props, float Margin) {
  const TRectF& R = Props.R;
  TRectF SR = R;
  SR.Offset(Props.HOffset, Props.VOffset);
  SR.Inflate(Margin, Margin);
  if (HasView() && !DocumentRectInView(SR)) return;
  int32_t bw = RoundInt(SR.Width()), bh = RoundInt(SR.Height());
  if (bw <= 0 || bh <= 0) return;
  std::unique_ptr<THtBitmap> B(BitmapClass()->Create(bw, bh, true));
  B->FillRect(TRect(0, 0, B->Width(), B->Height()), 0);
  {
    std::unique_ptr<THtCanvas> C = BeginBitmapPass(ClassType(), B.get());
    C->SaveState();
    // Places the shape so that its moved copy starts exactly Margin inside the bitmap, leaving
    // room for the blur on each side.
    C->TranslateTransform(Props.HOffset - SR.Left, Props.VOffset - SR.Top);
    // The mask clears the lowest alpha bit, so an alpha of 0xFF is painted as 0xFE.
    THtBrush* Brush = C->GetBrush(Props.Color & 0xFEFFFFFF);
    C->SetSmoothingMode(false);
    C->FillShadowShape(Path, Props, R, Brush);
    // The translation must be gone before the blur, whose rectangle is given in bitmap pixels.
    C->RestoreState();
    C->BlurRect(TRectF(0, 0, float(B->Width()), float(B->Height())), nullptr, Props.Blur / 2);
    // An opaque background will hide what lies under the box. Otherwise the box's own area is cut
    // out of the shadow, or it would show through.
    if (!(Props.HasBackground && (Props.BackgroundColor >> 24) == 0xFF)) {
      // Puts the cut-out at the box's unshifted place. With VerticalInverted at 1 the two VOffset
      // terms cancel; at -1 they add up, for bitmaps whose rows run bottom-up.
      C->TranslateTransform(-SR.Left, Props.VOffset - SR.Top - float(B->VerticalInverted) * Props.VOffset);
      // With blending off, the transparent brush replaces pixels; with blending on it would leave
      // the shadow as it is.
      C->SetCompositingMode(false);
      Brush = C->GetBrush(0x00FFFFFF);
      if (Props.MaxBorderRadius > 0) C->SetSmoothingMode(true);
      C->FillShadowShape(Path, Props, R, Brush);
    }
    C->EndScene();
  }
  DrawBitmap(B.get(), SR, TRect(0, 0, B->Width(), B->Height()), float(Props.Opacity) / 255);
}

void THtCanvas::DrawLargeShadow(const THtShadowProps& Props, float Margin) {
  const float m = Margin;
  TRectF SR = Props.R;
  SR.Offset(Props.HOffset, Props.VOffset);
  SR.Inflate(m, m);
  if (HasView() && !DocumentRectInView(SR)) return;
  const int32_t size = RoundInt(2.0 * Props.MaxBorderRadius) + RoundInt(4.0 * m) + 5 +
                       RoundInt(std::max(std::fabs(Props.HOffset), std::fabs(Props.VOffset)));
  // R is not compared, because the bitmap's size and contents depend on the radius, blur, offsets,
  // colour and background flag alone. Boxes of different sizes can therefore share one bitmap.
  bool Valid = FShadowCache && FShadowCache->Props.Color == Props.Color &&
               SameSingle(FShadowCache->Props.MaxBorderRadius, Props.MaxBorderRadius) &&
               SameSingle(FShadowCache->Props.HOffset, Props.HOffset) &&
               SameSingle(FShadowCache->Props.VOffset, Props.VOffset) &&
               SameSingle(FShadowCache->Props.Blur, Props.Blur) &&
               FShadowCache->Props.HasBackground == Props.HasBackground;
  if (!FShadowCache) {
    auto Cache = std::make_unique<THtShadowCache>();
    Cache->B = BitmapClass()->Create(size, size, true);
    FShadowCache = std::move(Cache);
  }
  THtBitmap* B = FShadowCache->B;
  if (!Valid) {
    FShadowCache->Props = Props;
    if (B->Width() != size) B->SetSize(size, size);
    B->FillRect(TRect(0, 0, B->Width(), B->Height()), 0);
    std::unique_ptr<THtCanvas> C = BeginBitmapPass(ClassType(), B);
    THtBrush* Brush = C->GetBrush(Props.Color & 0xFEFFFFFF);
    C->SetSmoothingMode(false);
    const float W = float(B->Width()), H = float(B->Height());
    auto Fill = [&](const TRectF& FR) {
      if (Props.MaxBorderRadius > 0)
        C->FillRoundRect(Brush, FR, Props.MaxBorderRadius, Props.MaxBorderRadius);
      else
        C->FillRectangle(Brush, FR);
    };
    Fill(TRectF(m, m, W - m, H - m));
    C->BlurRect(TRectF(0, 0, W, H), nullptr, Props.Blur / 2);
    if (!Props.HasBackground) {
      C->SetCompositingMode(false);
      Brush = C->GetBrush(0x00FFFFFF);
      const float vi = float(B->VerticalInverted);
      // The bitmap holds the shadow at its margin, so the box itself lies back by the offsets;
      // that area is cleared.
      Fill(TRectF(m - Props.HOffset, m - vi * Props.VOffset, W - m - Props.HOffset, H - m - vi * Props.VOffset));
    }
    C->EndScene();
  }

  // The corner slice leaves 10 pixels in the middle, where the edge bands take their source.
  // Radius 10, margin 12 and offset 3 give size 76 and h = 33, and 76 - 2 * 33 = 10.
  const int32_t h = RoundInt((size - 10) / 2.0);
  int32_t hx = RoundInt(Props.HOffset), vy = RoundInt(Props.VOffset);
  int32_t h1 = h, hx1 = hx, vy1 = vy;
  const int32_t W = B->Width(), H = B->Height();
  TRect E;
  THtMatrixFlag f = FCurrentMatrix.Flags;
  bool Device = f == mfIdentity || f == mfTranslation || f == mfScale;
  // Under a plain shift or scale the slices are laid out in device pixels with the matrix set
  // aside. Edges are rounded once, so neighbouring slices share them without seams.
  if (Device) {
    h1 = RoundInt(h * FCurrentMatrix.XScale());
    hx1 = RoundInt(Props.HOffset * FCurrentMatrix.XScale());
    vy1 = RoundInt(Props.VOffset * FCurrentMatrix.YScale());
    E = RectFToRect(FCurrentMatrix.TransformRect(SR));
    SaveState();
    MatrixTransform(THtMatrixData::Identity(), false);
  } else {
    E = TRect(int32_t(SR.Left), int32_t(SR.Top), int32_t(SR.Right), int32_t(SR.Bottom));
  }
  auto Slice = [&](float x, float y, float w, float hh, const TRect& ASrc) {
    // A band the offsets or a sharp shadow leave without thickness is not drawn, and no
    // source reaches outside the bitmap (large offsets push the bands' sources past its edge).
    const TRect Src = IntersectRect(ASrc, TRect(0, 0, W, H));
    if (!(w > 0) || !(hh > 0) || Src.Width() <= 0 || Src.Height() <= 0) return;
    TRectF Dest = BoundsF(x, y, w, hh);
    if (DocumentRectInView(Dest)) DrawBitmap(B, Dest, Src, 1);
  };
  const float L = float(E.Left), T = float(E.Top), Rt = float(E.Right), Bt = float(E.Bottom);
  const float EW = float(E.Width()), EH = float(E.Height());
  // The four corners come first, scaled by the matrix alone and not stretched to the box.
  Slice(L, T, h1, h1, TRect(0, 0, h, h));
  Slice(Rt - h1, T, h1, h1, TRect(W - h, 0, W, h));
  Slice(L, Bt - h1, h1, h1, TRect(0, H - h, h, H));
  Slice(Rt - h1, Bt - h1, h1, h1, TRect(W - h, H - h, W, H));
  // Edge bands are one source pixel thick and stretched along the side. The offsets move their
  // inner edge: with h = 33 and vy = 3 the top band has 30 rows and the bottom one 36. The centre
  // is not drawn.
  Slice(L + h1, T, EW - 2 * h1, h1 - vy1, TRect(h, 0, h + 1, h - vy));
  Slice(L + h1, Bt - h1 - vy1, EW - 2 * h1, h1 + vy1, TRect(h, H - h - vy, h + 1, H));
  Slice(L, T + h1, h1 - hx1, EH - 2 * h1, TRect(0, h, h - hx, h + 1));
  Slice(Rt - h1 - hx1, T + h1, h1 + hx1, EH - 2 * h1, TRect(W - h - hx, h, W, h + 1));
  if (Device) RestoreState();
}

void THtCanvas::DrawInsetShadow(const THtPath* Path, const THtShadowProps& Props) {
  // The shadow falls inside the shape: everything but the shape moved by the offsets, blurred,
  // then clipped to the shape.
  const TRectF& R = Props.R;
  if (HasView() && !DocumentRectInView(R)) return;
  double m = std::round(double(Props.Blur) * 3);
  TRectF BR = R;
  BR.Inflate(float(m), float(m));
  // Only the part in view needs pixels.
  THtMatrixData Inv = FCurrentMatrix;
  // The view is taken back to document units and grown by the margin, so that the blur at its edge
  // still sees the true neighbouring pixels. If the matrix has no inverse, the full box is kept.
  if (HasView() && Inv.Inverse()) {
    TRectF V = Inv.TransformRect(RectToRectF(Scene.ClipRect));
    V.Inflate(float(m), float(m));
    BR = IntersectRectF(BR, V);
  }
  if (!(BR.Width() > 0) || !(BR.Height() > 0)) return;
  const double Budget = double(std::max<int64_t>(MaxShadowPixels, 64));
  // An inset shadow over the budget is left out, not narrowed as an outer one is.
  if (double(BR.Width()) * BR.Height() > Budget) return;
  int32_t bw = RoundInt(BR.Width()), bh = RoundInt(BR.Height());
  if (bw <= 0 || bh <= 0) return;
  std::unique_ptr<THtBitmap> B(BitmapClass()->Create(bw, bh, true));
  B->FillRect(TRect(0, 0, B->Width(), B->Height()), 0);
  {
    std::unique_ptr<THtCanvas> C = BeginBitmapPass(ClassType(), B.get());
    C->SaveState();
    C->TranslateTransform(-BR.Left, -BR.Top);
    C->SetSmoothingMode(false);
    // The whole bitmap is filled first, then the shape is punched out of it; what remains is the
    // rim that casts the shadow inwards.
    C->FillRectangle(C->GetBrush(Props.Color & 0xFEFFFFFF), BR);
    C->SetCompositingMode(false);
    if (Props.MaxBorderRadius > 0) C->SetSmoothingMode(true);
    // Adds to the earlier translation, so the hole moves by the offsets while the fill stays in
    // place.
    C->TranslateTransform(Props.HOffset, Props.VOffset);
    C->FillShadowShape(Path, Props, R, C->GetBrush(0x00FFFFFF));
    C->RestoreState();
    // RestoreState has ended the translation; normal blending is set again before the blur.
    C->SetCompositingMode(true);
    C->BlurRect(TRectF(0, 0, float(B->Width()), float(B->Height())), nullptr, Props.Blur / 2);
    C->EndScene();
  }
  std::unique_ptr<THtPath> Shape;
  const THtPath* Clip = Path;
  // Without a path, the clip follows the same choice as FillShadowShape, so that it matches the
  // hole. Shape owns a path made here, while Clip just points to it.
  if (!Clip) {
    Shape.reset(NewPath());
    if (Props.MaxBorderRadius > 0)
      Shape->AddRoundRect(R, Props.MaxBorderRadius, Props.MaxBorderRadius);
    else
      Shape->AddRectangle(R);
    Clip = Shape.get();
  }
  SaveState();
  IntersectClip(Clip);
  DrawBitmap(B.get(), BR, TRect(0, 0, B->Width(), B->Height()), float(Props.Opacity) / 255);
  RestoreState();
}

// ---------------------------------------------------------------------------------------
// Images

void THtCanvas::DrawImage(THtImage* Image, const TRectF& R, float Opacity) {
  // This default draws vector images; a bitmap image is left to canvases that override the method.
  if (!Image || !Image->IsMeta) return;
  SaveState();
  try {
    IntersectClip(R);
    if (R.Left != 0 || R.Top != 0) TranslateTransform(R.Left, R.Top);
    // One factor from the width serves both axes, so the picture keeps its proportions: 200 units
    // into 100 gives 0.5. A width that rounds to the image's own is played unscaled.
    if (RoundInt(R.Width()) != Image->Width && Image->Width != 0) {
      float k = R.Width() / float(Image->Width);
      ScaleTransform(k, k);
    }
    if (Image->Meta && MetaListOps.Play) MetaListOps.Play(Image->Meta, *this, Opacity);
  } catch (...) {
    // Playing the picture may throw; the saved state must still be taken off, or later drawing
    // would keep this clip and matrix.
    RestoreState();
    throw;
  }
  RestoreState();
}

namespace {

// Where a background-position measure puts the image: none, centre, the far edge or a length.
enum TPositionKind { pkNone, pkCenter, pkFar, pkLength };

TPositionKind PositionKind(const TMeasure& M, TMeasureFlag Far, int32_t& Px) {
  // The order decides when several flags are set: centre, then the far edge, then the near one. Px
  // is written for pkLength alone.
  if (M.Flags.Contains(mfCenter)) return pkCenter;
  if (M.Flags.Contains(Far)) return pkFar;
  if (M.GetAuto() || M.Flags.Contains(mfLeft) || M.Flags.Contains(mfTop)) return pkNone;
  TMeasure Copy = M;
  Px = Copy.ScaledPx();
  return pkLength;
}

}  // namespace

void THtCanvas::FillImage(const TRectF& R, THtImage* Image, float OriginDeltaX, float OriginDeltaY,
                          const TElementBackground& Background, float Opacity, float Radius) {
  // Sizes of zero or less would make the aspect ratio useless as a divisor.
  if (!Image || Image->Width <= 0 || Image->Height <= 0) return;
  const float aspect = float(Image->Width) / float(Image->Height);
  TRectF D = R;
  float w, h, ox = 0, oy = 0;
  const TBackgroundRepeat Rep = Background.Repeat;
  const bool TileX = Rep == brRepeat || Rep == brRepeatX;
  const bool TileY = Rep == brRepeat || Rep == brRepeatY;

  // Needs w and h to be set before it is called. On an axis that does not repeat it moves D; on a
  // repeating one it sets the tile origin, which has the opposite sign. An image of 40 centred in
  // 100 moves D.Left by 30, or gives ox = -30.
  auto Position = [&] {
    int32_t p = 0;
    switch (PositionKind(Background.PositionX, mfRight, p)) {
      case pkCenter:
        if (TileX)
          ox = (D.Right - D.Left - w) / -2;
        else
          D.Left += (D.Right - D.Left - w) / 2;
        break;
      case pkFar:
        if (TileX)
          ox = w - (D.Right - D.Left);
        else
          D.Left = D.Right - w;
        break;
      case pkLength:
        if (TileX)
          ox = -float(p);
        else
          D.Left += float(p);
        break;
      case pkNone:
        break;
    }
    switch (PositionKind(Background.PositionY, mfBottom, p)) {
      case pkCenter:
        if (TileY)
          oy = (D.Bottom - D.Top - h) / -2;
        else
          D.Top += (D.Bottom - D.Top - h) / 2;
        break;
      case pkFar:
        if (TileY)
          oy = h - (D.Bottom - D.Top);
        else
          D.Top = D.Bottom - h;
        break;
      case pkLength:
        if (TileY)
          oy = -float(p);
        else
          D.Top += float(p);
        break;
      case pkNone:
        break;
    }
  };

  if (Background.Size == bsCover || Background.Size == bsContain) {
    const float rw = R.Width(), rh = R.Height();
    const bool Contain = Background.Size == bsContain;
    // True when an image of the box's height would be wider than the box. For a square image in a
    // box of 200 by 100 it is false: contain gives 100 by 100, cover gives 200 by 200.
    if (rh * aspect > rw) {
      if (Contain) {
        w = rw;
        h = rw / aspect;
      } else {
        h = rh;
        w = rh * aspect;
      }
    } else if (Contain) {
      h = rh;
      w = rh * aspect;
    } else {
      w = rw;
      h = rw / aspect;
    }
    Position();
    DrawImage(Image, TRectF(D.Left, D.Top, D.Left + w, D.Top + h), Opacity);
    return;
  }
  w = float(Image->Width);
  h = float(Image->Height);
  if (!Background.SizeWidth.GetAuto()) {
    TMeasure M = Background.SizeWidth;
    w = float(M.ScaledPx());
  }
  if (!Background.SizeHeight.GetAuto()) {
    TMeasure M = Background.SizeHeight;
    h = float(M.ScaledPx());
  }
  Position();
  // A single image is moved back by the origin deltas here; tiles get the same shift through their
  // origin.
  if (Rep == brNoRepeat)
    DrawImage(Image, TRectF(D.Left - OriginDeltaX, D.Top - OriginDeltaY, D.Left + w - OriginDeltaX,
                            D.Top + h - OriginDeltaY),
              Opacity);
  else
    DrawTiledImage(Image, D, TPointF(OriginDeltaX + ox, OriginDeltaY + oy), TileX, TileY, w, h, Opacity, Radius);
}

void THtCanvas::DrawTiledImage(THtImage* Image, const TRectF& R, const TPointF& Origin, bool RepeatX, bool RepeatY,
                               float TileWidth, float TileHeight, float Opacity, float Radius) {
  // Tile sizes are divisors below, so zero, negative, NaN and infinite ones end the call.
  if (!(TileWidth > 0) || !(TileHeight > 0) || !std::isfinite(TileWidth) || !std::isfinite(TileHeight)) return;
  auto Phase = [](float O, float T) {
    // Brings the origin into the range from 0 to one tile: with a tile of 40, an origin of 50
    // gives 10, and -30 also gives 10. The first tile then starts that far before R.
    double f = double(O) - std::trunc(double(O) / T) * T;
    if (f < 0) f += T;
    return std::isfinite(f) ? f : 0.0;
  };
  const double fx = Phase(Origin.X, TileWidth), fy = Phase(Origin.Y, TileHeight);
  const double x0 = double(R.Left) - fx, y0 = double(R.Top) - fy;
  // The phase counts as extra width, since the first tile starts outside: a width of 100 with
  // phase 10 and tiles of 40 needs 3 columns.
  const double cols = RepeatX ? std::ceil((double(R.Right) - R.Left + fx) / TileWidth) : 1;
  const double rows = RepeatY ? std::ceil((double(R.Bottom) - R.Top + fy) / TileHeight) : 1;
  if (!(cols > 0) || !(rows > 0)) return;
  // Only the tiles that meet the area in view: the range of columns and rows is cut to it
  // before the tiles are tested one by one.
  double j0 = 0, j1 = cols - 1, i0 = 0, i1 = rows - 1;
  const bool Cull = HasView();
  if (Cull) {
    THtMatrixData Inv = FCurrentMatrix;
    if (!Inv.Inverse()) return;
    // A mirroring matrix can swap the edges, so they are put in order before the range is cut.
    TRectF V = NormalizeRect(Inv.TransformRect(RectToRectF(Scene.ClipRect)));
    // One spare tile on each side absorbs rounding; the exact test follows in the loop.
    j0 = std::max(j0, std::floor((double(V.Left) - x0) / TileWidth) - 1);
    j1 = std::min(j1, std::floor((double(V.Right) - x0) / TileWidth) + 1);
    i0 = std::max(i0, std::floor((double(V.Top) - y0) / TileHeight) - 1);
    i1 = std::min(i1, std::floor((double(V.Bottom) - y0) / TileHeight) + 1);
  }
  int64_t Drawn = 0, Tested = 0;
  const int64_t Cap = std::max<int64_t>(MaxTilesPerCall, 1);
  // Indices stay in double because the column and row counts can exceed an integer's range.
  for (double i = i0; i <= i1; ++i)
    for (double j = j0; j <= j1; ++j) {
      // Tested tiles are bounded as well as drawn ones, so a range in which few tiles meet the
      // view also comes to an end.
      if (++Tested > 4 * Cap || Drawn >= Cap) return;
      // Each position is computed from its index, so rounding errors do not add up along a row.
      float x = float(j * TileWidth + x0), y = float(i * TileHeight + y0);
      TRectF T(x, y, x + TileWidth, y + TileHeight);
      if (Cull && !DocumentRectInView(T)) continue;
      DrawImage(Image, T, Opacity);
      ++Drawn;
    }
}

}  // namespace qv
