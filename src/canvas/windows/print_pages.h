// Printing of recorded pages: the run over a page range that the paged canvases share. Pages go
// to the printer in order; each change of orientation ends the job and starts a new one, whose
// first page is the one that changed. A page is played either as vectors straight onto the
// printer's page or as one bitmap, which is rendered at the printer's resolution unless that
// would exceed a pixel budget, in which case it is rendered smaller and scaled by the printer.
#pragma once

#include <cairo.h>

#include <cstdint>

#include "fmx/windows/printer.h"
#include "rtl/strings.h"

namespace qv {

// How one page is played. Scale maps the recorded CSS pixels (96 per inch) to the pixels drawn
// on: the printer's for vectors, the bitmap's for bitmap printing.
struct THtPrintPagePlan {
  bool AsBitmap = false;
  int32_t PageWidth = 0, PageHeight = 0;      // the printer's page, device pixels
  int32_t BitmapWidth = 0, BitmapHeight = 0;  // the bitmap rendered (bitmap printing only)
  float Scale = 1;
};

// The recorded pages as a print run sees them.
class THtPrintSource {
 public:
  virtual ~THtPrintSource() = default;
  virtual int32_t PageCount() = 0;
  virtual fmx::TPrinterOrientation PageOrientation(int32_t Index) = 0;  // 0-based
  // Plays page Index onto the printer's open page as APlan says (for bitmap printing, a bitmap
  // of APlan's size drawn with DrawPrintBitmap).
  virtual void PrintPage(int32_t Index, fmx::TPrinter& APrinter, const THtPrintPagePlan& APlan) = 0;
};

// The largest page bitmap rendered for bitmap printing, in pixels (160 MiB of 32-bit pixels: an A4 page at 600 dpi fits).
inline constexpr int64_t MaxPrintBitmapPixels = int64_t(40) << 20;
inline constexpr const char16_t* SUnnamedPrintJob = u"Unnamed";

// The plan of a page on a printer page of AWidth x AHeight device pixels at AXDPI.
THtPrintPagePlan PlanPrintPage(bool AsBitmap, int32_t AWidth, int32_t AHeight, int32_t AXDPI,
                               int64_t AMaxBitmapPixels = MaxPrintBitmapPixels);

// Prints the pages: the dialog (when given) limits the range to 1..PageCount and may choose a
// page range; False when it was not confirmed or the printer did not start printing. A failure
// while printing aborts the job and passes on.
bool PrintPages(THtPrintSource& ASource, fmx::TPrintDialog* APrintDialog, const String& ATitle, bool APrintAsBitmap,
                fmx::TPrinter& APrinter);

// Draws a page bitmap (a cairo image surface) over the whole printer page, interpolated.
void DrawPrintBitmap(fmx::TPrinter& APrinter, cairo_surface_t* ABitmap, const THtPrintPagePlan& APlan);

}  // namespace qv
