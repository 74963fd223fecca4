// TImageElement under the user's hands: the end of a resize (the new size written into the
// element's style, or, when the resize started with Shift held, the picture cropped to the
// frame), the preview painted while the pointer moves, and the cover of a selected picture.
#include <algorithm>
#include <cmath>
#include <memory>

#include "canvas/bitmap_data.h"
#include "canvas/document_converter.h"
#include "layout/document.h"
#include "layout/element_style.h"
#include "layout/replaced_elements.h"
#include "layout/selection.h"
#include "rtl/base64.h"
#include "rtl/numbers.h"

namespace qv {

namespace {

rtl::TRectF Moved(const rtl::TRectF& R, float dx, float dy) {
  return rtl::TRectF(R.Left + dx, R.Top + dy, R.Right + dx, R.Bottom + dy);
}

// The picture's pixels through the registered image converter; False for formats it does not
// decode here or when no converter is registered.
bool DecodePicture(THtImage& I, THtBitmapData& Out) {
  IHtImageConverterRef conv = THtDocumentConverter::ImageConverter();
  if (!conv) return false;
  TBytes bytes = GetImageBytes(&I);
  if (bytes.empty()) return false;
  switch (I.Format) {
    case hifBitmap: {
      rtl::TPointerStream S(bytes.data(), int64_t(bytes.size()));
      try {
        Out.LoadfromDIB(S, nullptr, 24, false);
      } catch (const rtl::Exception&) {
        return false;
      }
      return Out.Width() > 0 && Out.Height() > 0;
    }
    case hifJPEG:
      return conv->DecodeJPEG(bytes, Out);
    case hifPNG:
      return conv->DecodePNG(bytes, Out);
    case hifGIF:
      return conv->DecodeGIF(bytes, Out);
    default:
      return false;
  }
}

}  // namespace

bool TImageElement::CropToUserFrame() {
  if (!HI || !Document || HI->Width <= 0 || HI->Height <= 0) return false;
  // The picture fills the content box; the frame is the margin box with the user's size.
  const rtl::TRectF outer = InnerRect();
  const rtl::TRectF frame = DesignerFrameRect();
  rtl::TRectF crop(std::max(outer.Left, frame.Left), std::max(outer.Top, frame.Top),
                   std::min(outer.Right, frame.Right), std::min(outer.Bottom, frame.Bottom));
  if (!(crop.Width() > 0) || !(crop.Height() > 0) || !(outer.Width() > 0) || !(outer.Height() > 0)) return false;
  if (std::fabs(crop.Width() - outer.Width()) <= 1 && std::fabs(crop.Height() - outer.Height()) <= 1) return false;
  // The frame in picture pixels.
  const double kx = double(HI->Width) / outer.Width(), ky = double(HI->Height) / outer.Height();
  auto px = [](double v, int32_t Max) { return int32_t(std::clamp(std::lround(v), 0L, long(Max))); };
  TRect r(px((crop.Left - outer.Left) * kx, HI->Width), px((crop.Top - outer.Top) * ky, HI->Height),
          px((crop.Right - outer.Left) * kx, HI->Width), px((crop.Bottom - outer.Top) * ky, HI->Height));
  if (r.Right <= r.Left || r.Bottom <= r.Top) return false;
  THtBitmapData bmp;
  if (!DecodePicture(*HI, bmp)) return false;
  bmp.Crop(r);
  TBytes png;
  if (!THtDocumentConverter::ImageConverter()->EncodePNG(bmp, png) || png.empty()) return false;
  InlinePrefix = u"data:image/png;base64,";
  HI = Document->GetImage(InlinePrefix + rtl::EncodeBase64(png), this);
  FSized = false;
  Document->MarkChanged();
  Document->MarkNeedsLayout();
  return true;
}

void TImageElement::ApplyUserSize() {
  if (!FStyle || !Document) {
    EndSizing();
    return;
  }
  if (Document->FreeAspectSizing) {
    CropToUserFrame();
  } else {
    int32_t w = GetUserWidth(), h = GetUserHeight();
    if (w == 0 && FStyle->Width().GetAuto() && InnerWidth != 0) w = int32_t(std::lround(InnerWidth));
    if (h == 0 && FStyle->Height().GetAuto() && InnerHeight != 0) h = int32_t(std::lround(InnerHeight));
    String css;
    if (w > 0) css += u"width:" + rtl::IntToStr(w) + u"px;";
    if (h > 0) css += u"height:" + rtl::IntToStr(h) + u"px;";
    if (!css.empty()) {
      AddCSS(css, true, 0);
      if (w > 0) SetAttribute(u"width", rtl::IntToStr(w));
      if (h > 0) SetAttribute(u"height", rtl::IntToStr(h));
      Document->MarkChanged();
      Document->MarkNeedsLayout();
    }
  }
  SetUserWidth(0);
  SetUserHeight(0);
  EndSizing();
}

void TImageElement::DrawSizingPreview(THtCanvas& C, const THtDrawInfo& DI) {
  if (!Document || Document->SizingElement != this || !Prepared()) return;
  const float x = GetRealLeft() + DI.CX, y = GetRealTop() + DI.CY;
  const rtl::TRectF n = Moved(DesignerFrameRect(), x, y);
  if (!(n.Width() > 0) || !(n.Height() > 0)) return;
  if (Document->FreeAspectSizing) {
    // Cropping: the part of the box outside the frame is veiled.
    std::unique_ptr<THtPath> p(C.NewPath());
    p->SetFillModeWinding(false);
    p->AddRectangle(Moved(BorderRect(), x, y));
    p->AddRectangle(n);
    C.FillPath(C.GetBrush(0xBBFFFFFF), p.get());
  } else {
    C.DrawImage(HI, n, 0.5f);
  }
}

void TImageElement::DrawSelectionCover(THtCanvas& C, const rtl::TRectF& R, uint32_t Color) {
  if (!Document || !Document->Selection || Document->Selection->Empty() || !Document->Selection->InSelection(this))
    return;
  if (R.Width() > 0 && R.Height() > 0) C.FillRectangle(C.GetBrush(Color), R);
}

}  // namespace qv
