/*
 * PrintPages settles the page range, prepares the printer and walks through the pages, making a
 * plan for each with PlanPrintPage and letting the source play it. For bitmap printing the source
 * hands its picture to DrawPrintBitmap, which stretches it over the page. Page numbers count from
 * 1 in the dialog and from 0 towards the source. The plan is made anew for each page, after any
 * change of orientation, because it uses the printer's current page size.
 */
#include "canvas/windows/print_pages.h"

#include <algorithm>
#include <cmath>

namespace qv {

THtPrintPagePlan PlanPrintPage(bool AsBitmap, int32_t AWidth, int32_t AHeight, int32_t AXDPI,
                               int64_t AMaxBitmapPixels) {
  THtPrintPagePlan plan;
  plan.AsBitmap = AsBitmap;
  plan.PageWidth = std::max(AWidth, 0);
  plan.PageHeight = std::max(AHeight, 0);
  // At 600 dpi this is 6.25 printer pixels per CSS pixel.
  plan.Scale = float(AXDPI) / 96.0f;
  if (!AsBitmap) return plan;
  plan.BitmapWidth = plan.PageWidth;
  plan.BitmapHeight = plan.PageHeight;
  int64_t pixels = int64_t(plan.PageWidth) * plan.PageHeight;
  if (pixels > AMaxBitmapPixels && AMaxBitmapPixels > 0) {
    // Both sides shrink by the root of the ratio, so the area meets the budget. A page of 10000 x
    // 8000 against 41943040 pixels gives f = 0.724 and a bitmap of 7240 x 5792; rounding down
    // keeps it within the budget.
    double f = std::sqrt(double(AMaxBitmapPixels) / double(pixels));
    plan.BitmapWidth = std::max<int32_t>(1, int32_t(std::floor(plan.PageWidth * f)));
    plan.BitmapHeight = std::max<int32_t>(1, int32_t(std::floor(plan.PageHeight * f)));
    plan.Scale = float(AXDPI) / 96.0f * float(plan.BitmapWidth) / float(plan.PageWidth);
  }
  return plan;
}

bool PrintPages(THtPrintSource& ASource, fmx::TPrintDialog* APrintDialog, const String& ATitle, bool APrintAsBitmap,
                fmx::TPrinter& APrinter) {
  int32_t count = ASource.PageCount();
  int32_t fromPage = 1, toPage = count;
  if (APrintDialog) {
    APrintDialog->MinPage = 1;
    APrintDialog->MaxPage = count;
    if (!APrintDialog->Execute()) return false;
    if (APrintDialog->PrintRange == fmx::prPageNums) {
      fromPage = APrintDialog->FromPage;
      toPage = APrintDialog->ToPage;
    }
  }
  APrinter.SetTitle(ATitle.empty() ? String(SUnnamedPrintJob) : ATitle);
  // The dialog's answer is cut to the pages that exist: 3 to 99 of 5 pages prints 3 to 5.
  fromPage = std::max(fromPage, 1);
  toPage = std::min(toPage, count);
  fmx::TPrinterDevice* device = APrinter.ActivePrinter();
  rtl::TPoint dpi = device->DPI(device->ActiveDPIIndex());
  device->SelectDPI(dpi.X, dpi.Y);
  // Set before the job begins, so that the first page does not force a restart in the loop.
  if (fromPage <= toPage) APrinter.SetOrientation(ASource.PageOrientation(fromPage - 1));
  APrinter.BeginDoc();
  if (!APrinter.Printing()) return false;
  try {
    bool firstInJob = true;
    for (int32_t i = fromPage - 1; i <= toPage - 1; i++) {
      fmx::TPrinterOrientation orientation = ASource.PageOrientation(i);
      if (orientation != APrinter.Orientation()) {
        APrinter.EndDoc();
        APrinter.SetOrientation(orientation);
        APrinter.BeginDoc();
        if (!APrinter.Printing()) return false;
        firstInJob = true;
      }
      // BeginDoc already opens the first page of a job, so only later pages need a new one.
      if (!firstInJob) APrinter.NewPage();
      firstInJob = false;
      THtPrintPagePlan plan =
          PlanPrintPage(APrintAsBitmap, APrinter.PageWidth(), APrinter.PageHeight(), device->ActiveDPI().X);
      ASource.PrintPage(i, APrinter, plan);
    }
    APrinter.EndDoc();
  } catch (...) {
    APrinter.Abort();
    throw;
  }
  return true;
}

void DrawPrintBitmap(fmx::TPrinter& APrinter, cairo_surface_t* ABitmap, const THtPrintPagePlan& APlan) {
  cairo_t* cr = APrinter.CairoContext();
  if (!cr || !ABitmap || APlan.BitmapWidth <= 0 || APlan.BitmapHeight <= 0) return;
  cairo_save(cr);
  // The clip is set before scaling because its rectangle is in the printer's pixels.
  cairo_rectangle(cr, 0, 0, APlan.PageWidth, APlan.PageHeight);
  cairo_clip(cr);
  // Each axis has its own factor, since the bitmap's sides were rounded separately.
  cairo_scale(cr, double(APlan.PageWidth) / APlan.BitmapWidth, double(APlan.PageHeight) / APlan.BitmapHeight);
  cairo_set_source_surface(cr, ABitmap, 0, 0);
  // The filter belongs to the current source, so it can be set only after the surface has become
  // that source.
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_paint(cr);
  cairo_restore(cr);
}

}  // namespace qv
