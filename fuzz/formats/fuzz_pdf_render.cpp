// PDF bytes through the front door as the viewer shows them: converted to page blocks, laid out
// and painted at scale 0.25 (the first 2000 CSS pixels), then the document exported as PDF by
// the registered exporter and that file read back by our own reader, which must take it.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fonts/glyph_names.h"
#include "formats/engine.h"
#include "formats/pdf/pdf_document.h"
#include "rtl/exceptions.h"
#include "rtl/stream.h"

// The process-wide tables (the engine's registrations, the font data) are made once before the
// first input, so that the leak check of each input does not count them.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qv::StartEngine();
  (void)qv::GlyphList();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qv;
  static const std::string Path = "/tmp/fuzz_pdf_render_" + std::to_string(::getpid()) + ".pdf";
  {
    std::FILE* F = std::fopen(Path.c_str(), "wb");
    if (!F) return 0;
    if (size) std::fwrite(data, 1, size, F);
    std::fclose(F);
  }
  std::unique_ptr<THtDocument> Doc;
  try {
    Doc = OpenDocument(rtl::UTF8ToUTF16(Path));
  } catch (const rtl::Exception&) {
    return 0;
  }
  try {
    TRenderOptions O;
    O.Width = 800;
    O.Height = 2000;
    O.Scale = 0.25f;
    RenderToBitmap(*Doc, O);
  } catch (const rtl::Exception&) {
  }
  rtl::TBytesStream Out;
  try {
    RenderToPDF(*Doc, Out);
  } catch (const rtl::Exception&) {
    return 0;
  }
  TPDFDocument Back;
  Back.SetTextOnly(true);
  try {
    Back.LoadFromBytes(Out.Bytes());
  } catch (const rtl::Exception& e) {
    std::fprintf(stderr, "the exported file does not read back: %s\n", e.what());
    std::abort();
  }
  if (Back.Pages.empty()) std::abort();
  return 0;
}
