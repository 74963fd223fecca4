// Fuzzes the editing operations on images read from arbitrary bytes. Whatever the frames hold,
// the optimize passes (which free frames and extensions as they walk), the colour-table
// optimizer, packing and the reduction of the composed picture end without fault, and the
// edited image that can be saved reads back with as many frames. The first byte picks the
// options.
#include <cstdint>
#include <cstdlib>

#include "canvas/gif_image.h"
#include "fmx/image_limits.h"

namespace {

struct TLimits {
  TLimits() {
    fmx::SetImagePixelBudget(1 << 14);
    fmx::SetImageFrameLimit(32);
  }
} GLimits;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  uint8_t pick = data[0];
  ++data, --size;
  qv::THtGifImage img;
  try {
    qv::TPointerStream s(data, int64_t(size));
    img.LoadFromStream(s);
  } catch (const qv::EHtGIFException&) {
    return 0;
  }
  qv::TGIFOptimizeOptions o;
  if (pick & 1) o.Include(qv::ooColorTable);
  if (pick & 2) o.Include(qv::ooCleanup);
  if (pick & 4) o.Include(qv::ooMerge);
  if (pick & 8) o.Include(qv::ooCrop);
  try {
    img.Optimize(o, qv::rmQuantize, qv::dmFloydSteinberg, 8);
    if (pick & 16) img.OptimizeColorTable();
    if (pick & 32) img.Pack();
    if ((pick & 64) && img.FrameCount() > 0) {
      // The first frame's picture reduced to a palette and added as a new frame.
      qv::TGifBitmap* b = img.GetFrame(0)->Bitmap();
      if (b) {
        qv::TGifBitmap copy;
        copy.Assign(b);
        auto r = qv::ReduceToPalette(&copy, qv::rmQuantize, (pick & 128) ? qv::dmFloydSteinberg : qv::dmNearest, 4, nullptr);
        if (r->Width() > 0) img.Add(r.get());
      }
    }
  } catch (const qv::EHtGIFException&) {
    return 0;
  }
  int32_t frames = img.FrameCount();
  qv::TBytesStream out;
  try {
    img.SaveToStream(out);
  } catch (const qv::EHtGIFException&) {
    return 0;  // an image left without any colour table cannot be saved
  }
  // The budget counts the pixels of all frames, and one added frame may double them.
  qv::THtGifImage back;
  qv::TBytes saved = out.Bytes();
  qv::TPointerStream in(saved.data(), int64_t(saved.size()));
  fmx::SetImagePixelBudget(1 << 16);
  back.LoadFromStream(in);
  fmx::SetImagePixelBudget(1 << 14);
  int32_t pictures = 0;
  for (int32_t i = 0; i < back.FrameCount(); ++i) pictures += back.GetFrame(i)->Empty() ? 0 : 1;
  int32_t expected = 0;
  for (int32_t i = 0; i < frames; ++i) expected += img.GetFrame(i)->Empty() ? 0 : 1;
  if (pictures != expected) std::abort();
  return 0;
}
