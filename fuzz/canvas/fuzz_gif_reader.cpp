// Fuzzes the GIF reader, the composition of frames and the writer. Whatever the bytes, reading
// either builds an image or raises the codec's error; every frame of an image it builds
// composes; and an image that can be saved reads back and saves again to the same bytes.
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
  qv::THtGifImage back;
  qv::TPointerStream s2(first.data(), int64_t(first.size()));
  back.LoadFromStream(s2);
  // (Extensions of a frame without pixels join the next frame on reading, so the frame count
  // may differ; the bytes may not.)
  if (Save(back) != first) std::abort();
  return 0;
}
