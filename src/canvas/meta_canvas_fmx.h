// The recording canvas of the screen back end: pages recorded on it print on the framework's
// printer (canvas/windows/meta_canvas_print.h), as vectors through the printer canvas or as one
// bitmap per page rendered by the screen canvas, and go to PDF through the registered exporter.
#pragma once

#include "canvas/meta_canvas.h"

namespace qv {

class THtMetaCanvasFMX : public THtMetaCanvas {
 public:
  static const THtCanvasClass* ClassRef();
  const THtCanvasClass* ClassType() const override { return ClassRef(); }

  // Prints through the print handler: PrintDialog, when given, is a print dialog of the framework
  // (any other object counts as none). False without a handler (a program without the desktop).
  bool Print(TObject* PrintDialog, const String& Title) override;
  void SavetoPDFStream(TStream& AStream) override;

  // The printing of the desktop part (UseDesktopPrinting installs it); null removes it.
  using TPrintHandler = bool (*)(THtMetaCanvasFMX& Canvas, TObject* PrintDialog, const String& Title);
  static void SetPrintHandler(TPrintHandler Handler);

  // Bitmap printing: one page bitmap rendered by the screen canvas instead of vectors.
  bool PrintAsBitmap() const { return FPrintAsBitmap; }
  void SetPrintAsBitmap(bool Value) { FPrintAsBitmap = Value; }
};

}  // namespace qv
