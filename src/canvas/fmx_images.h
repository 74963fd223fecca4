// The screen canvas's images: encoded bytes kept, decoded into a framework bitmap now or on
// demand, GIF pictures animated frame by frame through the GIF model; and the bridge that puts
// a GIF frame's pixels (palette or composed 32-bit) into a framework bitmap.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "canvas/drawing_tools.h"
#include "canvas/gif_image.h"
#include "fmx/bitmap.h"

namespace qv {

// A GIF bitmap whose pixels live in a framework bitmap.
class TFMXGIFBitmap : public TGifBitmap {
 public:
  void Assign(TGIFPersistent* Source) override;
  uint8_t* GetScanLine(int32_t Row) override;
  int32_t GetHeight() override { return B ? B->Height() : 0; }
  int32_t GetWidth() override { return B ? B->Width() : 0; }
  void SetHeight(int32_t Value) override;
  void SetWidth(int32_t Value) override;
  bool GetTransparent() override { return FTransparent; }
  bool Empty() override { return !B || B->IsEmpty(); }
  void LoadfromStream(TStream& Source);
  void LoadfromFile(const String& FileName);
  // The pixels as 24-bit rows without padding, in the bitmap's memory order.
  void ExtractData();

  std::unique_ptr<fmx::TBitmap> B;
};

class THtImageFMX : public THtImage {
 public:
  THtImageFMX() = default;
  ~THtImageFMX() override;

  static const THtImageClass* ClassRef();
  const THtImageClass* ClassType() const override { return ClassRef(); }

  TStream* DataStream() override { return FData.get(); }
  bool Prepare() override;
  void LoadFromString(const String& s) override;
  void LoadFromBytes(const TBytes& B, bool Delayed) override;
  bool Animate(int32_t ElapsedMs) override;

  // Brings the frame bitmap up to the frame the animation reached.
  void UpdateFrameBitmap();
  // The decoded picture the canvas draws; nullptr until decoded.
  const fmx::TBitmap* ImageBitmap() const { return FImageBitmap; }
  THtGifImage* GifImage() const { return FGifImage.get(); }
  int32_t CurrentFrame() const { return FCurrentFrame.load(); }
  int32_t ShownFrame() const { return FShownFrame; }
  int32_t LoopsPlayed() const { return FLoopsPlayed.load(); }

 private:
  void Decode();
  void Finish();

  std::unique_ptr<TBytesStream> FData;
  fmx::TBitmap* FImageBitmap = nullptr;  // owned unless it is the frame bitmap's
  std::unique_ptr<THtGifImage> FGifImage;
  std::unique_ptr<TFMXGIFBitmap> FFrameBitmap;
  // Written by the animation step, read while drawing (possibly on another thread).
  std::atomic<int32_t> FFrameTime{0};
  std::atomic<int32_t> FCurrentFrame{0};
  std::atomic<int32_t> FLoopsPlayed{0};
  int32_t FShownFrame = 0;
  bool FDecodePending = false;
};

}  // namespace qv
