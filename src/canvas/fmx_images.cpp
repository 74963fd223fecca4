/*
 * Turns encoded picture bytes into framework bitmaps and steps GIF animations. A load keeps the
 * bytes and detects the format, then decodes at once or leaves that to the first Prepare. Still
 * pictures become a bitmap the image owns; for a GIF the image pointer refers to the bitmap inside
 * the frame bitmap. Animate only moves an atomic frame counter, and UpdateFrameBitmap later
 * composes that frame and copies its pixels across, so a new frame shows only after both have run.
 */
#include "canvas/fmx_images.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "fmx/image_limits.h"

namespace qv {

// ---------------------------------------------------------------------------------------
// TFMXGIFBitmap

void TFMXGIFBitmap::Assign(TGIFPersistent* Source) {
  // The bitmap is made before the source is looked at, so a null or unrecognised source still
  // leaves a 1 by 1 bitmap rather than none.
  if (!B) B = std::make_unique<fmx::TBitmap>(1, 1);
  bool BGRA = B->PixelFormat() == fmx::TPixelFormat::BGRA;
  if (auto* F = dynamic_cast<TFMXGIFBitmap*>(Source)) {
    B->Assign(F->B.get());
    return;
  }
  auto* S = dynamic_cast<TGifBitmap*>(Source);
  if (!S) return;
  int32_t W = S->Width(), H = S->Height();
  B->SetSize(W, H);
  FWidth = W;
  FHeight = H;
  fmx::TBitmapData D;
  if (W <= 0 || H <= 0 || !B->Map(fmx::TMapAccess::ReadWrite, D)) return;
  std::vector<uint32_t> Row(static_cast<size_t>(W));
  const TGIFPalette& Pal = S->Palette();
  size_t PalLen = PaletteLength(Pal);
  for (int32_t y = 0; y < H; ++y) {
    // A missing row ends the copy early but still reaches Unmap; the rows below it are not
    // written.
    const uint8_t* Src = S->GetScanLine(y);
    if (!Src) break;
    if (S->PixelFormat() == gpf8bit) {
      for (int32_t x = 0; x < W; ++x) {
        uint8_t i = Src[x];
        // An index past the palette's end is treated as transparent, which also keeps the palette
        // lookup below in range.
        if ((S->Transparent() && i == S->TransparentIndex()) || i >= PalLen) {
          Row[size_t(x)] = 0;
          continue;
        }
        const TGIFColor& c = (*Pal)[i];
        uint32_t r = c.Red, b = c.Blue;
        if (BGRA) std::swap(r, b);
        // Packed with the lowest byte first in memory: red 0x12, green 0x34, blue 0x56 gives
        // 0xFF563412, or 0xFF123456 after the swap for a BGRA surface.
        Row[size_t(x)] = r | (uint32_t(c.Green) << 8) | (b << 16) | 0xFF000000u;
      }
    } else {
      // 32-bit pixels, red first; premultiplied for the surface.
      for (int32_t x = 0; x < W; ++x) {
        const uint8_t* p = Src + int64_t(x) * 4;
        uint32_t a = p[3];
        // Integer division rounds down: a red of 200 at alpha 128 is stored as 100.
        uint32_t r = p[0] * a / 255, g = p[1] * a / 255, b = p[2] * a / 255;
        if (BGRA) std::swap(r, b);
        Row[size_t(x)] = r | (g << 8) | (b << 16) | (a << 24);
      }
    }
    std::memcpy(D.GetScanline(y), Row.data(), size_t(W) * 4);
  }
  B->Unmap(D);
}

// Rows can be read directly only while FData holds pixels, as after ExtractData; otherwise the
// answer is nullptr and the pixels are in B alone.
uint8_t* TFMXGIFBitmap::GetScanLine(int32_t Row) { return FData && !FData->empty() ? TGifBitmap::GetScanLine(Row) : nullptr; }

void TFMXGIFBitmap::SetHeight(int32_t Value) {
  if (!B) B = std::make_unique<fmx::TBitmap>();
  B->SetHeight(Value);
  FHeight = Value;
}

void TFMXGIFBitmap::SetWidth(int32_t Value) {
  if (!B) B = std::make_unique<fmx::TBitmap>();
  B->SetWidth(Value);
  FWidth = Value;
}

// Replaces B outright, then brings the inherited format and size fields into step with what was
// decoded.
void TFMXGIFBitmap::LoadfromStream(TStream& Source) {
  B = std::make_unique<fmx::TBitmap>();
  B->LoadFromStream(Source);
  FPixelFormat = gpf32bit;
  FTransparent = true;
  FWidth = B->Width();
  FHeight = B->Height();
}

void TFMXGIFBitmap::LoadfromFile(const String& FileName) {
  B = std::make_unique<fmx::TBitmap>();
  B->LoadFromFile(FileName);
  FPixelFormat = gpf32bit;
  FTransparent = true;
  FWidth = B->Width();
  FHeight = B->Height();
}

// Copies the first three bytes of each four-byte pixel and drops the alpha. With a width of 5,
// pixel x = 2, y = 1 lands at byte (5 + 2) * 3 = 21. Without a bitmap, or when mapping fails,
// nothing changes.
void TFMXGIFBitmap::ExtractData() {
  fmx::TBitmapData D;
  if (!B || !B->Map(fmx::TMapAccess::Read, D)) return;
  int32_t W = D.Width, H = D.Height;
  FData = std::make_shared<TBytes>(size_t(W) * size_t(H) * 3);
  for (int32_t y = 0; y < H; ++y) {
    const uint8_t* s = D.GetScanline(y);
    for (int32_t x = 0; x < W; ++x) std::memcpy(FData->data() + (size_t(y) * W + x) * 3, s + int64_t(x) * 4, 3);
  }
  B->Unmap(D);
  FPixelFormat = gpf24bit;
  FTransparent = false;
}

// ---------------------------------------------------------------------------------------
// THtImageFMX

static constexpr THtImageClass HtImageFMXClass = THtImageClass::Of<THtImageFMX>(u"THtImageFMX", nullptr);
const THtImageClass* THtImageFMX::ClassRef() { return &HtImageFMXClass; }

// With a GIF the bitmap belongs to FFrameBitmap, so deleting it here as well would free it twice.
THtImageFMX::~THtImageFMX() {
  if (!FGifImage) delete FImageBitmap;
}

void THtImageFMX::LoadFromString(const String& s) {
  // Text starting with "<svg" or "<?" takes the base's SVG route. Anything else is taken as binary
  // data packed two bytes to a character, low byte first: the character 0x5089 yields 0x89, then
  // 0x50.
  if (s.size() >= 4 && s[0] == u'<' && (s.compare(1, 3, u"svg") == 0 || s[1] == u'?')) {
    THtImage::LoadFromString(s);
    return;
  }
  if (s.empty()) return;
  TBytes B(s.size() * 2);
  for (size_t i = 0; i < s.size(); ++i) {
    B[2 * i] = uint8_t(s[i]);
    B[2 * i + 1] = uint8_t(s[i] >> 8);
  }
  auto* Bmp = new fmx::TBitmap();
  try {
    TBytesStream S(B);
    Bmp->LoadFromStream(S);
  } catch (const rtl::Exception&) {
    delete Bmp;
    State = hisFailed;
    return;
  }
  // The former bitmap goes only once the new one has loaded, so a failed load keeps the earlier
  // picture.
  if (!FGifImage) delete FImageBitmap;
  FImageBitmap = Bmp;
  Loaded = true;
  Width = Bmp->NaturalWidth();
  Height = Bmp->NaturalHeight();
}

void THtImageFMX::LoadFromBytes(const TBytes& B, bool Delayed) {
  // Must come first: the branches below and Decode depend on the Format found here.
  THtImage::LoadFromBytes(B, false);
  if (B.empty()) {
    Finish();
    return;
  }
  FData = std::make_unique<TBytesStream>(B);
  // SVG counts as loaded with its bytes alone; no bitmap is made.
  if (Format == hifSVG) {
    Loaded = true;
    return;
  }
  if (Delayed) {
    FDecodePending = true;
    return;
  }
  Decode();
}

void THtImageFMX::Decode() {
  // A picture that does not decode stays not loaded; the page paints on without it.
  try {
    // The stream is also handed out by DataStream, so its position may be anywhere by now.
    FData->Seek(0, rtl::soBeginning);
    if (Format == hifGIF) {
      FGifImage = std::make_unique<THtGifImage>();
      FGifImage->LoadFromStream(*FData);
      FFrameBitmap = std::make_unique<TFMXGIFBitmap>();
      // Leaves without Finish, so a GIF with no frames is not marked loaded.
      if (FGifImage->Empty()) return;
      THtGIFFrame* First = FGifImage->GetFrame(0);
      TGifBitmap* FirstBitmap = First->Bitmap();
      const int32_t W = FGifImage->Width(), H = FGifImage->Height();
      const bool Whole = First->Left() == 0 && First->Top() == 0 && First->Width() == W && First->Height() == H;
      // The product is taken in 64 bits so that large sizes cannot overflow. Above the pixel
      // budget the first frame is used alone, at its own size.
      if (FirstBitmap && !Whole && int64_t(W) * H <= fmx::ImagePixelBudget()) {
        // A first frame smaller than the picture, or away from its corner, stands at its place
        // on a transparent picture of the picture's size, as browsers show it.
        TGifBitmap Screen;
        Screen.SetPixelFormat(gpf32bit);
        Screen.SetWidth(W);
        Screen.SetHeight(H);
        // Transparent pixels are skipped in the loop below and rely on this fill for their zero
        // alpha.
        std::fill(Screen.Bits()->begin(), Screen.Bits()->end(), 0);
        const TGIFPalette& Pal = FirstBitmap->Palette();
        const size_t PalLen = PaletteLength(Pal);
        // Both loops stop at the picture's edge, clipping a frame that reaches past it. For a
        // frame at left 5, top 3, its first pixel goes to row 3, byte 20.
        for (int32_t y = 0; y < FirstBitmap->GetHeight() && First->Top() + y < H; ++y) {
          const uint8_t* Src = FirstBitmap->GetScanLine(y);
          uint8_t* Dst = Screen.GetScanLine(First->Top() + y);
          for (int32_t x = 0; x < FirstBitmap->GetWidth() && First->Left() + x < W; ++x) {
            const uint8_t i = Src[x];
            if ((FirstBitmap->Transparent() && i == FirstBitmap->TransparentIndex()) || i >= PalLen) continue;
            const TGIFColor& c = (*Pal)[i];
            uint8_t* d = Dst + int64_t(First->Left() + x) * 4;
            d[0] = c.Red, d[1] = c.Green, d[2] = c.Blue, d[3] = 255;
          }
        }
        FFrameBitmap->Assign(&Screen);
      } else {
        FFrameBitmap->Assign(FirstBitmap);
      }
      FImageBitmap = FFrameBitmap->B.get();
      if (!FImageBitmap) return;
      Animated = FGifImage->FrameCount() > 1;
    } else {
      auto Bmp = std::make_unique<fmx::TBitmap>();
      Bmp->LoadFromStream(*FData);
      FImageBitmap = Bmp.release();
    }
  } catch (const rtl::Exception&) {
    State = hisFailed;
    return;
  }
  Finish();
}

void THtImageFMX::Finish() {
  Loaded = true;
  State = hisLoaded;
  // A picture decoded reduced keeps its own size for layout; drawing stretches the fewer pixels.
  Width = FImageBitmap ? FImageBitmap->NaturalWidth() : 0;
  Height = FImageBitmap ? FImageBitmap->NaturalHeight() : 0;
}

bool THtImageFMX::Prepare() {
  if (FDecodePending) {
    // Cleared before decoding, so a picture that fails is not tried again on each call.
    FDecodePending = false;
    Decode();
  }
  return Loaded;
}

// Moves on by at most one frame per call. GIF delays are in hundredths of a second, so a delay of
// 5 means 50 ms: with steps of 20 ms the third call, at 60, advances, and the 10 ms left over are
// dropped. A loop count of 0 repeats without end.
bool THtImageFMX::Animate(int32_t ElapsedMs) {
  if (!FGifImage || FGifImage->FrameCount() == 0) return false;
  int32_t Loops = FGifImage->LoopCount();
  if (Loops > 0 && FLoopsPlayed.load() >= Loops) return false;
  int32_t T = FFrameTime.fetch_add(ElapsedMs) + ElapsedMs;
  int32_t Cur = FCurrentFrame.load();
  int32_t N = FGifImage->FrameCount();
  if (Cur >= N) Cur = N - 1;
  if (T < int32_t(FGifImage->GetFrame(Cur)->Delay()) * 10) return false;
  FFrameTime.store(0);
  if (Cur + 1 >= N) {
    int32_t Played = FLoopsPlayed.fetch_add(1) + 1;
    // After the final pass the last frame stays on show.
    if (Loops > 0 && Played >= Loops) return false;
    FCurrentFrame.store(0);
  } else {
    FCurrentFrame.store(Cur + 1);
  }
  return true;
}

void THtImageFMX::UpdateFrameBitmap() {
  if (!FGifImage || !FFrameBitmap) return;
  int32_t Cur = FCurrentFrame.load();
  // FShownFrame starts at 0 because Decode has already put the first frame in place, so nothing is
  // composed until the animation moves.
  if (Cur == FShownFrame || Cur >= FGifImage->FrameCount()) return;
  FGifImage->SetFrameIndex(Cur);
  if (TGifBitmap* Composed = FGifImage->Bitmap()) FFrameBitmap->Assign(Composed);
  FImageBitmap = FFrameBitmap->B.get();
  FShownFrame = Cur;
}

}  // namespace qv
