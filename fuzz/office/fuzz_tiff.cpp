// Fuzz target of the TIFF pages: DecodeTiff of the registered image converter over any bytes.
// libtiff's errors stay silent; every page handed back is a PNG picture, and there are never
// more pages than the frame cap allows. Seeds: the corpus's tiff/ files as they are.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fmx/image_limits.h"
#include "office/image_converter.h"

using namespace qv;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fmx::SetImagePixelBudget(int64_t(1) << 22);
  fmx::SetImageFrameLimit(64);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  THtImageConverter c;
  rtl::TPointerStream s(data, int64_t(size));
  std::vector<TBytes> pages;
  const bool ok = c.DecodeTiff(s, pages);
  if (ok == pages.empty() || pages.size() > 64) std::abort();
  for (const TBytes& p : pages)
    if (p.size() < 8 || std::memcmp(p.data(), "\x89PNG\r\n\x1a\n", 8) != 0) std::abort();
  return 0;
}
