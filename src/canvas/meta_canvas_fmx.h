// The recording canvas of the screen back end: pages recorded on it print on the framework's
// printer, as vectors through the printer canvas or as one bitmap per page rendered by the
// screen canvas, and go to PDF through the registered exporter.
#pragma once

#include "canvas/meta_canvas.h"
#include "fmx/windows/printer.h"

namespace qv {

class THtMetaCanvasFMX : public THtMetaCanvas {
 public:
  static const THtCanvasClass* ClassRef();
  const THtCanvasClass* ClassType() const override { return ClassRef(); }

  // PrintDialog, when given, is an fmx::TPrintDialog (any other object counts as none).
  bool Print(TObject* PrintDialog, const String& Title) override;
  // Prints on the process's printer (fmx::Printer()).
  bool Print(fmx::TPrintDialog* PrintDialog, const String& Title);
  bool Print(fmx::TPrintDialog* PrintDialog, const String& Title, fmx::TPrinter& APrinter);
  void SavetoPDFStream(TStream& AStream) override;

  // Bitmap printing: one page bitmap rendered by the screen canvas instead of vectors.
  bool PrintAsBitmap() const { return FPrintAsBitmap; }
  void SetPrintAsBitmap(bool Value) { FPrintAsBitmap = Value; }
};

}  // namespace qv
