/*
 * Gives the screen's recording canvas its own class object and passes printing to a replaceable
 * handler.
 */
#include "canvas/meta_canvas_fmx.h"

#include <atomic>

namespace qv {

namespace {

class THtMetaCanvasFMXClass : public THtMetaCanvasClass {
 public:
  using THtMetaCanvasClass::THtMetaCanvasClass;
  THtCanvas* Create() const override { return new THtMetaCanvasFMX(); }
};

const THtMetaCanvasFMXClass HtMetaCanvasFMXClass(u"THtMetaCanvasFMX", THtMetaCanvas::ClassRef());

// Atomic, so the handler can be replaced while another thread prints.
std::atomic<THtMetaCanvasFMX::TPrintHandler> gPrintHandler{nullptr};

}  // namespace

const THtCanvasClass* THtMetaCanvasFMX::ClassRef() { return &HtMetaCanvasFMXClass; }

bool THtMetaCanvasFMX::Print(TObject* PrintDialog, const String& Title) {
  // Loaded once, so the null test and the call use the same pointer.
  TPrintHandler handler = gPrintHandler.load();
  return handler && handler(*this, PrintDialog, Title);
}

void THtMetaCanvasFMX::SetPrintHandler(TPrintHandler Handler) { gPrintHandler.store(Handler); }

void THtMetaCanvasFMX::SavetoPDFStream(TStream& AStream) { THtMetaCanvas::SavetoPDFStream(AStream); }

}  // namespace qv
