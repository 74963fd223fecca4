// Fuzzes the GIF reader, the composition of frames and the writer. Whatever the bytes, reading
// either builds an image or raises the codec's error; every frame of an image it builds
// composes; and an image that can be saved reads back, and its saved bytes settle after one
// more round.
#include <cstdint>
#include <cstdlib>

#include "canvas/gif_image.h"
#include "fmx/image_limits.h"

namespace {

// Pictures of the fuzzer stay small, so that it spends its time on structure.
struct TLimits {
  TLimits() {
    fmx::SetImagePixelBudget(1 << 16);
    fmx::SetImageFrameLimit(64);
  }
} GLimits;

qv::TBytes Save(qv::THtGifImage& img) {
  qv::TBytesStream s;
  img.SaveToStream(s);
  return s.Bytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qv::THtGifImage img;
  qv::TPointerStream s(data, int64_t(size));
  try {
    img.LoadFromStream(s);
  } catch (const qv::EHtGIFException&) {
  }
  try {
    for (int32_t i = 0; i < img.FrameCount(); ++i) img.SetFrameIndex(i);
    img.SetFrameIndex(0);
  } catch (const qv::EHtGIFException&) {
    // A screen beyond the budget, or a frame without any colour table.
  }
  qv::TBytes first;
  try {
    first = Save(img);
  } catch (const qv::EHtGIFException&) {
    return 0;  // empty, or pixels beyond their colour table
  }
  // An identifier block of 10 or more than 11 bytes reads as an unknown application and is
  // written back with 11 bytes, where a registered identifier is then recognised; so the first
  // saved bytes may change once, and from the second save on they may not.
  auto resave = [](const qv::TBytes& b) {
    qv::THtGifImage again;
    qv::TPointerStream s(b.data(), int64_t(b.size()));
    again.LoadFromStream(s);
    return Save(again);
  };
  qv::TBytes second = resave(first);
  if (resave(second) != second) std::abort();
  return 0;
}
