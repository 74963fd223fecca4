/*
 * Converts between encoded pictures, 32-bit bitmaps and rendered HTML. The decoders bring their
 * input to straight blue, green, red, alpha rows, and the encoders start from such rows and swap
 * them back to red first. HTMLtoPNG lays out a document, scales it onto a bitmap and encodes that,
 * holding a lock because it keeps the current office document in a member. Metafiles go to a
 * renderer that has to be registered beforehand.
 */
#include "office/image_converter.h"

#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "canvas/canvas_fmx.h"
#include "canvas/fmx_images.h"
#include "canvas/gif_image.h"
#include "canvas/meta_canvas.h"
#include "canvas/svg_canvas.h"
#include "fmx/bitmap.h"
#include "fmx/bitmap_codecs.h"
#include "fmx/image_limits.h"
#include "fmx/png_writer.h"
#include "foundation/fast_string.h"
#include "layout/document.h"
#include "layout/document_pager.h"
#include "layout/element_paint.h"
#include "office/office_document.h"
#include "office/tiff_pages.h"
#include "rtl/numbers.h"

namespace qv {

namespace {

// Swaps the first and third byte of W four-byte pixels: red, green, blue, alpha to blue, green,
// red, alpha and back.
void SwapRedBlue(const uint8_t* S, uint8_t* D, int64_t W) {
  // S and D must be different buffers: in place, the first assignment would overwrite the red
  // value before it is copied to D[2].
  for (int64_t x = 0; x < W; ++x, S += 4, D += 4) {
    D[0] = S[2];
    D[1] = S[1];
    D[2] = S[0];
    D[3] = S[3];
  }
}

// Straight blue, green, red, alpha rows of a decoded picture.
void TakeRGBA(const fmx::codec::TRawImage& Img, THtBitmapData& Res) {
  const int32_t w = Img.Width, h = Img.Height;
  auto rows = MakeSharedBytes(size_t(int64_t(w) * h * 4));
  SwapRedBlue(Img.Pixels, rows->data(), int64_t(w) * h);
  Res.SetData(rows, w, h, 32);
}

// Straight blue, green, red, alpha rows of a premultiplied ARGB32 surface.
void TakeSurface(const uint8_t* Data, int32_t Pitch, int32_t W, int32_t H, THtBitmapData& Res) {
  // The size is computed in 64 bits, as 30000 by 30000 pixels already need 3.6 billion bytes.
  auto rows = MakeSharedBytes(size_t(int64_t(W) * H * 4));
  for (int32_t y = 0; y < H; ++y) {
    // Source rows are stepped by Pitch, which may exceed the width in bytes; the rows written are
    // packed without gaps.
    const uint32_t* s = reinterpret_cast<const uint32_t*>(Data + int64_t(y) * Pitch);
    uint8_t* d = rows->data() + int64_t(y) * W * 4;
    for (int32_t x = 0; x < W; ++x, d += 4) {
      const uint32_t p = s[x];
      PutStraight(d, (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF, p >> 24);
    }
  }
  Res.SetData(rows, W, H, 32);
}

// The raster as 32-bit rows; False when it cannot be.
bool Prepare32(THtBitmapData& B) {
  if (B.Width() <= 0 || B.Height() <= 0 || !B.Data()) return false;
  // This converts the caller's own bitmap, so an encoder may leave it in 32 bits.
  if (B.PixelBits() < 32) B.Convertto32(nullptr);
  if (B.PixelBits() != 32) return false;
  // Rows are read later by scan line without further checks, so a buffer shorter than its stated
  // size is refused here.
  return int64_t(B.Stride()) * B.Height() <= int64_t(B.Data()->size());
}

bool EncodeBitmapPNG(const fmx::TBitmap& Bmp, TBytes& Res) {
  try {
    rtl::TBytesStream s;
    Bmp.SaveToStream(s, u".png");
    Res = s.Bytes();
    // Cuts the buffer to the bytes actually written.
    Res.resize(size_t(s.Size()));
    return true;
  } catch (const rtl::Exception&) {
    Res.clear();
    return false;
  }
}

}  // namespace

// Undoes the premultiplication, rounding to nearest: a red of 64 at alpha 128 gives (16320 + 64) /
// 128 = 128. A colour above its alpha is capped, so 200 at alpha 100 gives 255 instead of 510.
// Alpha 0 skips the division, and at 255 the values are already straight.
void PutStraight(uint8_t* P, uint32_t R, uint32_t G, uint32_t B, uint32_t A) {
  if (A != 0 && A != 255) {
    R = std::min<uint32_t>(255, (R * 255 + A / 2) / A);
    G = std::min<uint32_t>(255, (G * 255 + A / 2) / A);
    B = std::min<uint32_t>(255, (B * 255 + A / 2) / A);
  }
  P[0] = uint8_t(B);
  P[1] = uint8_t(G);
  P[2] = uint8_t(R);
  P[3] = uint8_t(A);
}

// Only shrinks, and a limit of 0 or less means none. For 2000 by 1000 within 800 by 300, the width
// step gives 800 by 400 and the height step then 600 by 300. A very flat picture can round to a
// side of 0, which the caller has to reject.
void FitRenderSize(int32_t& W, int32_t& H, int32_t MaxWidth, int32_t MaxHeight) {
  if (MaxWidth > 0 && W > MaxWidth) {
    H = int32_t(rtl::Round(double(H) * MaxWidth / W));
    W = MaxWidth;
  }
  if (MaxHeight > 0 && H > MaxHeight) {
    W = int32_t(rtl::Round(double(W) * MaxHeight / H));
    H = MaxHeight;
  }
}

namespace {
// Atomic, so that one thread may set the renderer while another converts.
std::atomic<TMetafileRenderer> gMetafileRenderer{nullptr};
}  // namespace

void SetMetafileRenderer(TMetafileRenderer Renderer) { gMetafileRenderer.store(Renderer); }

String THtImageConverter::EMFtoSVG(TObject* Sender, TBytes& PictData, int32_t Width, int32_t Height,
                                   const String& AStyle, bool ATextOnly) {
  // Loaded once, so the test and the call see the same pointer even if it is replaced in between.
  // Without a renderer the result is empty.
  const TMetafileRenderer render = gMetafileRenderer.load();
  return render ? render(PictData, rtl::TRect(0, 0, Width, Height), AStyle, ATextOnly) : String();
}

bool THtImageConverter::DecodeJPEG(const TBytes& Data, THtBitmapData& Res) {
  if (Data.empty()) return false;
  cairo_surface_t* surface = nullptr;
  char msg[fmx::codec::MessageSize];
  if (!fmx::codec::DecodeJPEGToSurface(Data.data(), Data.size(), fmx::ImagePixelBudget(), &surface, msg))
    return false;
  const int32_t w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
  // Cairo requires a flush before the surface's memory is read directly. The pixels are copied out
  // before the surface is destroyed.
  cairo_surface_flush(surface);
  TakeSurface(cairo_image_surface_get_data(surface), cairo_image_surface_get_stride(surface), w, h, Res);
  cairo_surface_destroy(surface);
  return true;
}

bool THtImageConverter::DecodePNG(const TBytes& Data, THtBitmapData& Res) {
  if (Data.empty()) return false;
  fmx::codec::TRawImage img;
  char msg[fmx::codec::MessageSize];
  if (!fmx::codec::DecodePNG(Data.data(), Data.size(), fmx::ImagePixelBudget(), &img, msg)) return false;
  // Frees the decoder's pixels on every way out, including an exception while they are copied.
  struct TFree {
    uint8_t* P;
    ~TFree() { std::free(P); }
  } owner{img.Pixels};
  TakeRGBA(img, Res);
  return true;
}

bool THtImageConverter::DecodeGIF(const TBytes& Data, THtBitmapData& Res) {
  if (Data.empty()) return false;
  // Errors raised while loading or copying the frame become False, the same answer the other
  // decoders give for bad data.
  try {
    THtGifImage gif;
    rtl::TPointerStream s(Data.data(), int64_t(Data.size()));
    gif.LoadFromStream(s, 1);
    if (gif.FrameCount() < 1) return false;
    TGifBitmap* frame = gif.GetFrame(0)->Bitmap();
    if (!frame) return false;
    TFMXGIFBitmap bmp;
    bmp.Assign(frame);
    fmx::TBitmapData d;
    if (!bmp.B || !bmp.B->Map(fmx::TMapAccess::Read, d)) return false;
    TakeSurface(d.Data, d.Pitch, d.Width, d.Height, Res);
    bmp.B->Unmap(d);
    return true;
  } catch (const rtl::Exception&) {
    return false;
  }
}

bool THtImageConverter::EncodePNG(THtBitmapData& ABitmap, TBytes& Res) {
  Res.clear();
  try {
    if (!Prepare32(ABitmap)) return false;
    const int32_t w = ABitmap.Width(), h = ABitmap.Height();
    fmx::codec::TPngWriter png(w, h, 4);
    for (int32_t y = 0; y < h; ++y) {
      // Each row is swapped straight into the writer's row, so no full-size copy is made here,
      // unlike in EncodeJPEG.
      SwapRedBlue(ABitmap.GetScanLine(y), png.NextRow(), w);
      png.CommitRow();
    }
    Res = png.Finish();
    return true;
  } catch (const rtl::Exception&) {
    Res.clear();
    return false;
  }
}

bool THtImageConverter::EncodeJPEG(THtBitmapData& ABitmap, TBytes& Res) {
  Res.clear();
  if (!Prepare32(ABitmap)) return false;
  const int32_t w = ABitmap.Width(), h = ABitmap.Height();
  std::vector<uint8_t> rgba(size_t(int64_t(w) * h * 4));
  for (int32_t y = 0; y < h; ++y) SwapRedBlue(ABitmap.GetScanLine(y), rgba.data() + int64_t(y) * w * 4, w);
  fmx::codec::TRawImage img;
  // The image only borrows the vector's memory, so rgba must live until the encoder returns.
  img.Pixels = rgba.data();
  img.Width = w;
  img.Height = h;
  fmx::codec::TEncoded out;
  char msg[fmx::codec::MessageSize];
  if (!fmx::codec::EncodeJPEG(&img, 90, &out, msg)) return false;
  struct TFree {
    uint8_t* P;
    ~TFree() { std::free(P); }
  } owner{out.Bytes};
  Res.assign(out.Bytes, out.Bytes + out.Size);
  return true;
}

// Drops all before the question mark, then twice all up to the next equals sign:
// docimages?doc=5&name=a.png becomes 5&name=a.png and then a.png. With a single parameter the
// second pass finds nothing and its value remains. Other addresses give no bytes.
TBytes THtImageConverter::ResolveDocumentImage(THtOfficeDocument* Doc, const String& URL) {
  if (!Doc || URL.find(u"docimages") == String::npos) return TBytes();
  String s = URL;
  const size_t q = s.find(u'?');
  if (q != String::npos) s.erase(0, q);
  for (int i = 0; i < 2; ++i) {
    const size_t eq = s.find(u'=');
    if (eq != String::npos) s.erase(0, eq + 1);
  }
  return Doc->GetImage(s);
}

bool THtImageConverter::HTMLtoPNG(TObject* Sender, const String& HTML, int32_t MaxWidth, int32_t MaxHeight,
                                  int32_t PageWidth, int32_t PageHeight, const THtGetImageData& OnGetImage,
                                  TBytes& Res, bool PagedMedia) {
  // FOfficeDoc is shared by all calls on this object. The reset below is declared after the lock,
  // so it clears the member before the lock is released.
  std::lock_guard<std::mutex> lock(FLock);
  Res.clear();
  FOfficeDoc = dynamic_cast<THtOfficeDocument*>(Sender);
  struct TReset {
    THtOfficeDocument*& D;
    ~TReset() { D = nullptr; }
  } reset{FOfficeDoc};
  // A paged rendering takes its size from the document's first part.
  if (PagedMedia && (!FOfficeDoc || FOfficeDoc->PartCount() < 1)) return false;
  if (!RefCanvasClass) return false;

  THtDocument doc;
  if (FOfficeDoc) {
    THtOfficeDocument* office = FOfficeDoc;
    doc.OnGetImage = [office](THtDocument*, const String& Url, TElement*) { return ResolveDocumentImage(office, Url); };
  }
  doc.LazyImageLoading = true;
  doc.DefaultBackgroundColor = 0xFFFFFFFFu;
  doc.Parse(HTML);

  // Declared outside the branch because first points to a page that this canvas holds, and it is
  // still played near the end.
  std::unique_ptr<THtCanvas> pages;
  THtPageMeta* first = nullptr;
  int32_t w = 0, h = 0;
  float sourceWidth = 0;
  if (PagedMedia) {
    TOfficeObject* part = FOfficeDoc->Parts(0);
    sourceWidth = part->FPageWidth;
    w = int32_t(rtl::Round(double(part->FPageWidth)));
    h = int32_t(rtl::Round(double(part->FPageHeight)));
  } else {
    pages.reset(RefCanvasClass->PrintCanvasClass()->Create());
    if (!pages) return false;
    TDocumentPager pager(doc);
    // Only the first page is laid out.
    pager.OnNewPage = [](THtDocument*, int32_t Page) { return Page == 0; };
    pager.GeneratePagesForPrint(*pages, 0, 0, false, 0);
    if (pages->GetPageCount() < 1) return false;
    first = dynamic_cast<THtPageMeta*>(pages->GetPage(0));
    if (!first || !first->Meta) return false;
    sourceWidth = float(first->WidthPx);
    w = first->WidthPx;
    h = first->HeightPx;
  }
  // Fitting comes before the budget test, so a huge page passes once its limits make it small
  // enough. The negated comparison also refuses a width that is not a number.
  FitRenderSize(w, h, MaxWidth, MaxHeight);
  if (w <= 0 || h <= 0 || !(sourceWidth > 0)) return false;
  if (int64_t(w) * h > fmx::ImagePixelBudget()) return false;

  THtBitmapFMX bmp(w, h, false);
  THtCanvasScene scene;
  scene.Init(TRect(0, 0, w, h), nullptr);
  scene.Bitmap = &bmp;
  // A page 1200 wide drawn 600 wide gives 0.5.
  scene.Scale = float(w) / sourceWidth;
  THtCanvasFMX c;
  c.BeginScene(scene);
  c.Clear(0xFFFFFFFFu);
  if (PagedMedia) {
    // Layout works in unscaled units, so the height is divided back: 450 pixels at 0.5 lay out as
    // 900. Both sides are at least 1.
    doc.CalcSize(int32_t(std::max<float>(1, std::ceil(sourceWidth))), int32_t(std::max(1.0, std::ceil(double(h) / scene.Scale))));
    TPaintOptions opt;
    PaintDocument(doc, c, opt);
  } else {
    // Played at factor 1, since the scene already carries the scale.
    first->Meta->Play(c, 1.0f);
  }
  // Drawing has to be finished before the bitmap is encoded.
  c.EndScene();
  return EncodeBitmapPNG(*bmp.Bitmap, Res) && !Res.empty();
}

String THtImageConverter::HTMLtoSVG(const String& HTML, const String& Style, int32_t Width, int32_t Height,
                                    bool Paged) {
  THtDocument doc;
  doc.CanvasClass = THtSVGCanvas::ClassRef();
  doc.Parse(HTML);
  if (!Paged) return String();
  THtSVGCanvas svg;
  TDocumentPager pager(doc);
  pager.GeneratePagesForPrint(svg, 0, 0, false, 0);
  TFastString out(1048576);
  // The canvas's own rules follow the caller's, so they win where both are equally specific. The
  // white-space rule keeps runs of spaces in the SVG text.
  out.Add(u"<style>").Add(Style).Add(u"text {white-space:pre}\r\n").Add(svg.Style()).Add(u"</style><body>");
  for (int32_t i = 0; i < svg.GetPageCount(); ++i)
    if (THtPageSVG* p = svg.SVGPage(i)) out.Add(u"<div class=\"part\">").Add(p->SVG).Add(u"</div>");
  out.Add(u"</body>");
  String r;
  out.ToString(r);
  return r;
}

bool THtImageConverter::DecodeTiff(rtl::TStream& Data, std::vector<TBytes>& Res) {
  return DecodeTiffPages(Data, *this, Res);
}

// Registers a single object, so calls that meet on it share its lock and its current document.
void RegisterImageConverter() { THtDocumentConverter::RegisterImageConverter(MakeRef<THtImageConverter>()); }

}  // namespace qv
