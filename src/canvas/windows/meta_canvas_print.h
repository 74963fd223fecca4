// Printing the pages recorded on the screen back end's recording canvas on the framework's
// printer: as vectors through the printer canvas, or as one bitmap per page rendered by the
// screen canvas when the canvas prints as bitmaps.
#pragma once

#include "canvas/meta_canvas_fmx.h"
#include "fmx/windows/printer.h"

namespace qv {

// Prints on the process's printer (fmx::Printer()), or on APrinter. APrintDialog, when given,
// chooses the pages.
bool PrintMetaPages(THtMetaCanvasFMX& ACanvas, fmx::TPrintDialog* APrintDialog, const String& ATitle);
bool PrintMetaPages(THtMetaCanvasFMX& ACanvas, fmx::TPrintDialog* APrintDialog, const String& ATitle,
                    fmx::TPrinter& APrinter);

// Makes the recording canvas print on the process's printer (THtMetaCanvasFMX::Print): called
// by the program's start-up, and by the document panel when it is made.
void UseDesktopPrinting();

}  // namespace qv
