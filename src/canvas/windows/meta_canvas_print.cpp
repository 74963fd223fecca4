#include "canvas/windows/meta_canvas_print.h"

#include <memory>

#include "canvas/canvas_fmx.h"
#include "canvas/canvas_fmx_print.h"
#include "canvas/windows/print_pages.h"

namespace qv {

namespace {

// Plays one recorded page in a scene of AWidth x AHeight on ACanvas at AScale.
void PlayPage(THtCanvas& C, fmx::TCanvas& ACanvas, THtMetaList* Meta, int32_t AWidth, int32_t AHeight,
              float AScale) {
  THtCanvasScene S;
  S.Init(TRect(0, 0, AWidth, AHeight), &ACanvas);
  S.Scale = AScale;
  C.BeginScene(S);
  if (Meta) Meta->Play(C, 1);
  C.EndScene();
}

// The recorded pages as the print run sees them.
class TMetaPrintSource : public THtPrintSource {
 public:
  explicit TMetaPrintSource(THtMetaCanvasFMX& ACanvas) : FCanvas(ACanvas) {}
  int32_t PageCount() override { return FCanvas.PageCount(); }
  fmx::TPrinterOrientation PageOrientation(int32_t Index) override {
    return FCanvas.MetaPage(Index)->Orientation == coLandscape ? fmx::poLandscape : fmx::poPortrait;
  }
  void PrintPage(int32_t Index, fmx::TPrinter& APrinter, const THtPrintPagePlan& APlan) override {
    THtMetaList* Meta = FCanvas.MetaPage(Index)->Meta;
    cairo_t* Cr = APrinter.CairoContext();
    if (!Cr) return;
    if (APlan.AsBitmap) {
      if (APlan.BitmapWidth <= 0 || APlan.BitmapHeight <= 0) return;
      fmx::TBitmap B(APlan.BitmapWidth, APlan.BitmapHeight);
      if (!B.Surface()) return;
      {
        fmx::TCanvas BC(B.Surface(), 1);
        std::unique_ptr<THtCanvas> C(static_cast<const THtMetaCanvasClass*>(FCanvas.ClassType())->RefCanvas()->Create());
        PlayPage(*C, BC, Meta, APlan.BitmapWidth, APlan.BitmapHeight, APlan.Scale);
      }
      DrawPrintBitmap(APrinter, B.Surface(), APlan);
      return;
    }
    // The framework canvas sets its matrices absolutely, which would undo the mapping of the
    // printer's context from device pixels to its surface; the page is therefore drawn into a
    // vector recording in device pixels and replayed, as vectors, through that mapping.
    cairo_rectangle_t Extents{0, 0, double(APlan.PageWidth), double(APlan.PageHeight)};
    cairo_surface_t* Rec = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &Extents);
    struct TSurfaceRef {
      cairo_surface_t* S;
      ~TSurfaceRef() { cairo_surface_destroy(S); }
    } RecRef{Rec};
    {
      fmx::TCanvas PC(Rec, 1);
      THtCanvasFMXPrint C;
      PlayPage(C, PC, Meta, APlan.PageWidth, APlan.PageHeight, APlan.Scale);
    }
    cairo_save(Cr);
    cairo_set_source_surface(Cr, Rec, 0, 0);
    cairo_paint(Cr);
    cairo_restore(Cr);
  }

 private:
  THtMetaCanvasFMX& FCanvas;
};

bool PrintThroughTheCanvas(THtMetaCanvasFMX& Canvas, TObject* PrintDialog, const String& Title) {
  return PrintMetaPages(Canvas, dynamic_cast<fmx::TPrintDialog*>(PrintDialog), Title);
}

}  // namespace

bool PrintMetaPages(THtMetaCanvasFMX& ACanvas, fmx::TPrintDialog* APrintDialog, const String& ATitle) {
  return PrintMetaPages(ACanvas, APrintDialog, ATitle, fmx::Printer());
}

bool PrintMetaPages(THtMetaCanvasFMX& ACanvas, fmx::TPrintDialog* APrintDialog, const String& ATitle,
                    fmx::TPrinter& APrinter) {
  TMetaPrintSource Source(ACanvas);
  return PrintPages(Source, APrintDialog, ATitle, ACanvas.PrintAsBitmap(), APrinter);
}

void UseDesktopPrinting() { THtMetaCanvasFMX::SetPrintHandler(PrintThroughTheCanvas); }

}  // namespace qv
