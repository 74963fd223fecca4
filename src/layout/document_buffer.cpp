// Painting a document through its back buffer.
#include "layout/document_buffer.h"

#include <cmath>

#include "layout/document.h"

namespace qv {

namespace {

// Both the direct and the buffered route end here, so BeginScene and EndScene stay paired around
// the tree, and the two routes differ only in the scene they pass.
void PaintDirectly(THtDocument& Doc, THtCanvas& Surface, const THtCanvasScene& Scene, const TPaintOptions& Options) {
  Surface.BeginScene(Scene);
  PaintDocument(Doc, Surface, Options);
  Surface.EndScene();
}

TRect Shifted(const TRect& R, int32_t DX, int32_t DY) {
  return TRect(R.Left + DX, R.Top + DY, R.Right + DX, R.Bottom + DY);
}

}  // namespace

void PaintDocumentScene(THtDocument& Doc, THtCanvas& Surface, const THtCanvasScene& Scene,
                        const TPaintOptions& Options) {
  // Canvas wins over Bitmap. With neither, target is null and the direct pass is taken, because a
  // finished buffer would have nothing to be drawn onto.
  fmx::TCanvas* target = Scene.Canvas ? Scene.Canvas : (Scene.Bitmap ? Scene.Bitmap->Canvas() : nullptr);
  const bool buffered = Doc.DoubleBuffered && !Doc.Paged && !Options.Paged && target;
  if (!buffered) {
    PaintDirectly(Doc, Surface, Scene, Options);
    return;
  }
  // A clip rectangle without area stands for the whole viewport.
  const TRect clip = Scene.ClipRect.Width() > 0 && Scene.ClipRect.Height() > 0 ? Scene.ClipRect : Scene.ViewPort;
  const float scale = std::isfinite(Surface.ScreenScale()) && Surface.ScreenScale() > 0 ? Surface.ScreenScale() : 1;
  // The buffer is sized in device pixels: a clip 801 wide at scale 1.25 gives 1001.25, rounded to
  // 1001.
  const double w = std::round(double(clip.Width()) * scale), h = std::round(double(clip.Height()) * scale);
  if (!(w > 0 && h > 0)) return;  // nothing to paint
  // The comparison is made on the doubles, before the cast, so a huge clip is capped instead of
  // overflowing int32_t.
  const int32_t W = w < 32767 ? int32_t(w) : 32767, H = h < 32767 ? int32_t(h) : 32767;
  if (!Doc.B) {
    const THtBitmapClass* bc = Surface.BitmapClass();
    if (bc && bc->Create) Doc.B.reset(bc->Create(W, H, false));
  } else if (Doc.B->Width() != W || Doc.B->Height() != H) {
    Doc.B->SetSize(W, H);
  }
  // A buffer the surface cannot make (or one over the picture budget) leaves the plain pass.
  if (!Doc.B || Doc.B->Width() != W || Doc.B->Height() != H || !Doc.B->Canvas()) {
    PaintDirectly(Doc, Surface, Scene, Options);
    return;
  }
  // The buffer is painted whole each pass: what the last pass left must not show through.
  Doc.B->FillRect(TRect(0, 0, W, H), 0);
  THtCanvasScene local = Scene;
  local.Canvas = Doc.B->Canvas();
  local.Bitmap = Doc.B.get();
  // The buffer's origin is the clip's top left corner: with clip.Left 100, a viewport starting at
  // 0 starts at -100 here. The update rectangles need the same shift.
  local.ViewPort = Shifted(Scene.ViewPort, -clip.Left, -clip.Top);
  local.ClipRect = TRect(0, 0, clip.Width(), clip.Height());
  for (TRect& r : local.UpdateRects) r = Shifted(r, -clip.Left, -clip.Top);
  local.ScrollX = local.ScrollY = 0;
  PaintDirectly(Doc, Surface, local, Options);
  Doc.B->DrawOnCanvas(target, TRectF(float(clip.Left), float(clip.Top), float(clip.Right), float(clip.Bottom)), 255,
                      Doc.Transparent);
}

}  // namespace qv
