#include "layout/element_background.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "css/css_style_getters.h"
#include "layout/document.h"
#include "layout/element_style.h"
#include "rtl/length_limits.h"

namespace qv {

namespace {

// The box the picture is positioned in and clipped to: background-origin's box of E.
rtl::TRectF OriginBox(TElement* E, const rtl::TRectF& BorderBox) {
  TBaseElementStyle& S = *E->FStyle;
  rtl::TRectF b = BorderBox;
  TBackgroundOrigin o = BackgroundOrigin(S);
  if (o == boBorderBox) return b;
  b.Left += E->BorderLeft;
  b.Top += E->BorderTop;
  b.Right -= E->BorderRight;
  b.Bottom -= E->BorderBottom;
  if (o == boContentBox) {
    b.Left += E->GetPaddingLeft();
    b.Top += E->PaddingTop;
    b.Right -= E->GetPaddingRight();
    b.Bottom -= E->PaddingBottom;
  }
  if (b.Right < b.Left) b.Right = b.Left;
  if (b.Bottom < b.Top) b.Bottom = b.Top;
  return b;
}

// The view on the canvas (the document rectangle painted), or an empty rectangle when the
// whole document is painted.
rtl::TRectF ViewOnCanvas(const TPaintOptions& O) {
  if (O.View.IsEmpty()) return rtl::TRectF();
  return rtl::TRectF(O.View.Left + O.OffsetX, O.View.Top + O.OffsetY, O.View.Right + O.OffsetX,
                     O.View.Bottom + O.OffsetY);
}

// Draws Picture positioned in Positioning and clipped to Clip (rounded by R when it has radii).
void DrawPicture(THtDocument& Doc, THtCanvas& C, TElement* E, THtImage* Picture, const rtl::TRectF& Clip,
                 const TCornerRadii& R, rtl::TRectF Positioning, float Opacity) {
  if (!(Clip.Width() > 0) || !(Clip.Height() > 0)) return;
  if (!(Positioning.Width() > 0) || !(Positioning.Height() > 0)) return;
  TBaseElementStyle& S = *E->FStyle;
  // A copy whose percent bases are the box (size) and the free space (position) while it is
  // read: the style's own measures keep their bases.
  TElementBackground bg;
  bg.Assign(S.Background());
  bg.Repeat = BackgroundRepeat(S);
  bg.Attachment = BackgroundAttachment(S);
  float boxW = Positioning.Width(), boxH = Positioning.Height();
  rtl::TPointF size = BackgroundTileSize(bg, float(Picture->Width), float(Picture->Height), boxW, boxH);
  if (!(size.X > 0) || !(size.Y > 0)) return;
  float freeX = std::max(0.0f, boxW - size.X), freeY = std::max(0.0f, boxH - size.Y);
  bg.PositionX.Parent = &freeX;
  bg.PositionY.Parent = &freeY;
  C.SaveState();
  if (R.Any()) {
    std::unique_ptr<THtPath> p(C.NewPath());
    AddRoundedBox(*p, Clip, LimitRadii(R, Clip));
    C.IntersectClip(p.get());
  } else {
    C.IntersectClip(Clip);
  }
  C.FillImage(Positioning, Picture, 0, 0, bg, Opacity, 0);
  C.RestoreState();
  if (Picture->Animated) Doc.Flags.Include(efHasAnimatedImages);
}

}  // namespace

rtl::TPointF BackgroundTileSize(TElementBackground& Background, float W, float H, float BoxW, float BoxH) {
  if (!(W > 0) || !(H > 0)) return rtl::TPointF(0, 0);
  const float aspect = W / H;
  if (Background.Size == bsCover || Background.Size == bsContain) {
    // The canvas scales to cover or fit the box itself; this is the size it arrives at.
    const bool wide = BoxH * aspect > BoxW;
    if (wide == (Background.Size == bsContain)) return rtl::TPointF(BoxW, BoxW / aspect);
    return rtl::TPointF(BoxH * aspect, BoxH);
  }
  TMeasure& mw = Background.SizeWidth;
  TMeasure& mh = Background.SizeHeight;
  mw.Parent = &BoxW;
  mh.Parent = &BoxH;
  const bool autoW = mw.GetAuto() || mw.Flags.Contains(mfInitial),
             autoH = mh.GetAuto() || mh.Flags.Contains(mfInitial);
  float w = W, h = H;
  if (!autoW) w = rtl::ClampLength(float(mw.ScaledPx()));
  if (!autoH) h = rtl::ClampLength(float(mh.ScaledPx()));
  if (!autoW && autoH) h = w / aspect;
  if (autoW && !autoH) w = h * aspect;
  // The canvas reads the size from the measures: both sides as plain device pixels.
  if (!autoW || !autoH) {
    mw.Style = mh.Style = nullptr;
    mw.Calc = mh.Calc = nullptr;
    mw.SetPx(w);
    mh.SetPx(h);
  }
  return rtl::TPointF(w, h);
}

THtImage* FetchBackgroundPicture(THtDocument& Doc, TElement* E) {
  if (!E->FStyle || !E->FStyle->HasProp(cspBackgroundImage)) return nullptr;
  TElementBackground& bg = E->FStyle->Background();
  if (bg.Image != E->BackgroundPictureURL()) {
    E->SetBackgroundPicture(bg.Image, nullptr);
    if (!bg.Image.empty()) {
      // A relative address in a linked sheet is relative to that sheet.
      String url = bg.Image;
      if (url.find(u':') == String::npos && !url.empty() && url[0] != u'/') {
        size_t slash = bg.SourceURL.find_last_of(u"/\\");
        if (slash != String::npos) url = bg.SourceURL.substr(0, slash + 1) + url;
      }
      bool ref = Doc.CanvasClass && Doc.CanvasClass->GetFlags().Contains(hcfSupportsImageRef);
      E->SetBackgroundPicture(bg.Image, Doc.GetImage(url, E, ref));
    }
  }
  return E->BackgroundPicture();
}

void PaintBackgroundPicture(THtDocument& Doc, THtCanvas& C, TElement* E, const rtl::TRectF& BorderBox,
                            const TCornerRadii& R, float Opacity, const TPaintOptions& O) {
  if (!Doc.ShowImages || !E->FStyle) return;
  THtImage* pic = FetchBackgroundPicture(Doc, E);
  if (!pic) return;
  rtl::TRectF box = OriginBox(E, BorderBox);
  rtl::TRectF positioning = box;
  if (BackgroundAttachment(*E->FStyle) == baFixed && !O.Paged) {
    rtl::TRectF view = ViewOnCanvas(O);
    if (!view.IsEmpty()) positioning = view;
  }
  DrawPicture(Doc, C, E, pic, box, R, positioning, Opacity);
}

void PaintCanvasBackgroundPicture(THtDocument& Doc, THtCanvas& C, TElement* E, const rtl::TRectF& Area,
                                  float Opacity, const TPaintOptions& O) {
  if (!Doc.ShowImages || !E->FStyle) return;
  THtImage* pic = FetchBackgroundPicture(Doc, E);
  if (!pic) return;
  // The picture belongs to the document's whole extent from its origin, not to the part painted.
  rtl::TRectF positioning(O.OffsetX, O.OffsetY,
                          O.OffsetX + std::max({float(Doc.DocumentWidth), Doc.OuterRect.Right, O.View.Right}),
                          O.OffsetY + std::max({float(Doc.DocumentHeight), Doc.OuterRect.Bottom, O.View.Bottom}));
  if (BackgroundAttachment(*E->FStyle) == baFixed && !O.Paged) {
    rtl::TRectF view = ViewOnCanvas(O);
    if (!view.IsEmpty()) positioning = view;
  }
  DrawPicture(Doc, C, E, pic, Area, TCornerRadii(), positioning, Opacity);
}

}  // namespace qv
