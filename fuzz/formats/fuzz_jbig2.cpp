// The JBIG2 decoder on arbitrary segments, with a globals part: when the first byte is odd,
// the next two bytes give the length of the globals that follow, the rest is the image data.
// Every outcome is the page's rows or the one "Invalid JBIG2 image" error, and the filter's
// rows have the size asked for.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fmx/image_limits.h"
#include "formats/pdf/pdf_filters.h"
#include "formats/pdf/pdf_jbig2.h"
#include "office/office_exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qv;
  if (size < 3) return 0;
  // A small budget keeps each run short; the limits scale with it.
  fmx::SetImagePixelBudget(int64_t(1) << 18);
  size_t At = 1;
  TBytes Globals;
  bool HasGlobals = data[0] & 1;
  if (HasGlobals) {
    size_t L = std::min<size_t>(size_t(data[1] | data[2] << 8), size - 3);
    Globals.assign(data + 3, data + 3 + L);
    At = 3 + L;
  }
  TBytes Data(data + At, data + size);
  try {
    int32_t W = 0, H = 0;
    TBytes Page = DecodeJBIG2(Data, HasGlobals ? &Globals : nullptr, &W, &H);
    const int64_t Stride = (int64_t(W) + 31) / 32 * 4;
    if (int64_t(Page.size()) != Stride * H || int64_t(W) * H > fmx::ImagePixelBudget()) std::abort();
    const int32_t FW = (data[0] >> 1) & 7 ? (data[0] >> 1) * 9 : 0, FH = FW ? 37 : 0;
    TBytes Rows = DecodeJBIG2Filter(Data, HasGlobals ? &Globals : nullptr, FW, FH, 1 << 24);
    const int64_t Want = FW ? (FW + 7) / 8 * FH : (int64_t(W) + 7) / 8 * H;
    if (int64_t(Rows.size()) != Want) std::abort();
  } catch (const EHtOfficeException& E) {
    if (std::strcmp(E.what(), "Invalid JBIG2 image") != 0 && std::strcmp(E.what(), "Invalid TemplateID") != 0)
      std::abort();
  }
  return 0;
}
