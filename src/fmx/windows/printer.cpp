/*
 * Prints through GTK behind a platform-neutral job interface. TPrinter keeps the job state and
 * checks the order of calls (BeginDoc, drawing and NewPage, then EndDoc or Abort), and hands the
 * work to the Do methods. TGtkPrinter implements these on a GtkPrintJob, whose cairo surface
 * collects the pages until DoEndDoc sends it. Printer and SetPrinter manage the one shared
 * instance, and TPrintDialog passes the user's choices to it through Assign.
 */
#include "fmx/windows/printer.h"

#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>
#include <cairo-pdf.h>
#include <cairo-ps.h>

#include <algorithm>
#include <cmath>

#include "rtl/numbers.h"

namespace fmx {

// ---- TPrinterDevice ----

TPrinterDevice::TPrinterDevice(String ATitle, std::vector<rtl::TPoint> ADPIs)
    : FTitle(std::move(ATitle)), FDPIs(std::move(ADPIs)) {
  // The list is never empty, so the initial active index 0 is valid and ActiveDPI does not raise
  // on a new device.
  if (FDPIs.empty()) FDPIs.push_back({300, 300});
}

rtl::TPoint TPrinterDevice::DPI(int32_t Index) const {
  if (Index < 0 || Index >= DPICount()) throw rtl::EListError(rtl::Format(rtl::SListIndexError, {int64_t(Index)}));
  return FDPIs[size_t(Index)];
}

void TPrinterDevice::SelectDPI(int32_t XDPI, int32_t YDPI) {
  for (size_t i = 0; i < FDPIs.size(); i++) {
    if (FDPIs[i] == rtl::TPoint(XDPI, YDPI)) {
      FActiveDPIIndex = int32_t(i);
      return;
    }
  }
  // With only 300 by 300 offered, SelectDPI(600, 600) appends an entry and makes index 1 active.
  FDPIs.push_back({XDPI, YDPI});
  FActiveDPIIndex = DPICount() - 1;
}

// ---- TPrinter ----

void TPrinter::SetOrientation(TPrinterOrientation AValue) {
  // The page size of a running job was fixed from the orientation in DoBeginDoc.
  if (FPrinting) throw EPrinter(SPrinterPrinting);
  FOrientation = AValue;
}

TPrinterDevice* TPrinter::ActivePrinter() { return DoActivePrinter(); }

int32_t TPrinter::PageWidth() {
  // DoPageSize answers in portrait, so landscape swaps the sides: A4 at 300 dpi is 2480 by 3508,
  // and its landscape PageWidth is 3508.
  rtl::TSize s = DoPageSize();
  return FOrientation == poPortrait ? s.cx : s.cy;
}

int32_t TPrinter::PageHeight() {
  rtl::TSize s = DoPageSize();
  return FOrientation == poPortrait ? s.cy : s.cx;
}

void TPrinter::BeginDoc() {
  if (FPrinting) throw EPrinter(SPrinterPrinting);
  // The state changes only after success: if DoBeginDoc answers false or raises, the printer is
  // still not printing.
  if (!DoBeginDoc()) return;
  FPrinting = true;
  FPageNumber = 1;
}

void TPrinter::NewPage() {
  if (!FPrinting) throw EPrinter(SPrinterNotPrinting);
  DoNewPage();
  FPageNumber++;
}

void TPrinter::EndDoc() {
  if (!FPrinting) throw EPrinter(SPrinterNotPrinting);
  // Cleared before DoEndDoc, which may raise: after a failed send, BeginDoc can be called again.
  FPrinting = false;
  FPageNumber = 0;
  DoEndDoc();
}

void TPrinter::Abort() {
  // Outside a job this does nothing, where EndDoc raises, so cleanup code may call it
  // unconditionally.
  if (!FPrinting) return;
  FPrinting = false;
  FPageNumber = 0;
  DoAbort();
}

// ---- The process's printer ----

namespace {

std::unique_ptr<TPrinter>& PrinterSlot() {
  static std::unique_ptr<TPrinter> printer;
  return printer;
}

bool GtkReady() {
  // GTK is initialized at the first call only; later calls repeat that answer, even if it was
  // false.
  static bool ready = gtk_init_check(nullptr, nullptr);
  return ready;
}

}  // namespace

TPrinter& Printer() {
  auto& slot = PrinterSlot();
  // An empty slot is filled here, so after SetPrinter(nullptr) the next call creates a GTK printer
  // again.
  if (!slot) slot = std::make_unique<TGtkPrinter>();
  return *slot;
}

std::unique_ptr<TPrinter> SetPrinter(std::unique_ptr<TPrinter> APrinter) {
  std::unique_ptr<TPrinter> old = std::move(PrinterSlot());
  PrinterSlot() = std::move(APrinter);
  return old;
}

// ---- TGtkPrinter ----

struct TGtkPrinter::TState {
  // Printer, Settings and PageSetup are counted references released in the destructor. Device is
  // built from the first two on demand and dropped when either is replaced.
  GtkPrinter* Printer = nullptr;
  GtkPrintSettings* Settings = nullptr;
  GtkPageSetup* PageSetup = nullptr;
  std::unique_ptr<TPrinterDevice> Device;
  GtkPrintJob* Job = nullptr;
  cairo_surface_t* Surface = nullptr;
  cairo_t* Context = nullptr;
  // The resolution as it was at BeginDoc: selecting another one on the device during a job does
  // not change the scale of its pages.
  rtl::TPoint JobDPI;
  bool Drawn = false;  // a page of the job was drawn on

  void DropJob() {
    if (Context) cairo_destroy(Context);
    Context = nullptr;
    Surface = nullptr;  // owned by the job
    if (Job) g_object_unref(Job);
    Job = nullptr;
  }
  ~TState() {
    DropJob();
    if (Printer) g_object_unref(Printer);
    if (Settings) g_object_unref(Settings);
    if (PageSetup) g_object_unref(PageSetup);
  }
  // The page in points as the job prints it (landscape: wider than high), and whether the
  // surface took that size itself or the drawing must be turned onto a portrait sheet.
  double PageW = 0, PageH = 0;
  bool Turned = false;
  // Gives the surface the page size for the next page.
  void SizePage() {
    // Cairo takes a new page size only before anything is drawn on the page, so this runs after
    // cairo_show_page and before NewContext.
    switch (cairo_surface_get_type(Surface)) {
      case CAIRO_SURFACE_TYPE_PDF: cairo_pdf_surface_set_size(Surface, PageW, PageH); break;
      case CAIRO_SURFACE_TYPE_PS: cairo_ps_surface_set_size(Surface, PageW, PageH); break;
      // Other surface types get no size here; a landscape page is turned by NewContext instead.
      default: Turned = PageW > PageH; break;
    }
  }
  // A fresh context for the next page: device pixels mapped onto the surface's points.
  void NewContext() {
    if (Context) cairo_destroy(Context);
    Context = cairo_create(Surface);
    if (Turned) {
      // Maps page point (x, y) to (PageH - y, x). For A4 landscape, 842 by 595 points, the origin
      // goes to the sheet's top right (595, 0) and the far corner to (0, 842).
      cairo_translate(Context, PageH, 0);
      cairo_rotate(Context, M_PI / 2);
    }
    // At 300 dpi the factor is 0.24, so 300 device pixels make 72 points, one inch.
    cairo_scale(Context, 72.0 / JobDPI.X, 72.0 / JobDPI.Y);
  }
};

TGtkPrinter::TGtkPrinter() : F(std::make_unique<TState>()) {}
TGtkPrinter::~TGtkPrinter() = default;

namespace {

struct TPrinterSearch {
  std::string Name;
  GtkPrinter* Found = nullptr;
  GtkPrinter* First = nullptr;  // without a default printer, the first one listed
};

gboolean TakePrinter(GtkPrinter* printer, gpointer data) {
  auto* search = static_cast<TPrinterSearch*>(data);
  // Found and First each take a reference of their own, even when they are the same printer;
  // SelectPrinter releases both.
  if (!search->First) search->First = GTK_PRINTER(g_object_ref(printer));
  bool match = search->Name.empty() ? gtk_printer_is_default(printer) : search->Name == gtk_printer_get_name(printer);
  if (match && !search->Found) search->Found = GTK_PRINTER(g_object_ref(printer));
  // TRUE ends the enumeration at the first match.
  return match;
}

}  // namespace

void TGtkPrinter::SelectPrinter(const String& AName) {
  if (Printing()) throw EPrinter(SPrinterPrinting);
  if (!GtkReady()) throw EPrinter(SPrinterNotAvailable);
  TPrinterSearch search{rtl::UTF16ToUTF8(AName), nullptr};
  // The last argument makes the call wait until the listing is over, so search may live on the
  // stack.
  gtk_enumerate_printers(TakePrinter, &search, nullptr, TRUE);
  // The first printer listed stands in only for an empty name; a name that is not found raises.
  GtkPrinter* chosen = search.Found ? search.Found : AName.empty() ? search.First : nullptr;
  if (chosen) Assign(chosen, nullptr, nullptr);
  // Assign has taken its own reference by now, and releasing these before the throw keeps the
  // failure path from leaking.
  if (search.Found) g_object_unref(search.Found);
  if (search.First) g_object_unref(search.First);
  if (!chosen) throw EPrinter(SPrinterNotAvailable);
}

// A null argument leaves the current object in place. A new printer or new settings drop Device,
// and with it a resolution chosen by SelectDPI; a page setup does not affect it.
void TGtkPrinter::Assign(void* APrinter, void* ASettings, void* APageSetup) {
  if (Printing()) throw EPrinter(SPrinterPrinting);
  if (APrinter) {
    if (F->Printer) g_object_unref(F->Printer);
    F->Printer = GTK_PRINTER(g_object_ref(APrinter));
    F->Device.reset();
  }
  if (ASettings) {
    if (F->Settings) g_object_unref(F->Settings);
    F->Settings = GTK_PRINT_SETTINGS(g_object_ref(ASettings));
    F->Device.reset();
  }
  if (APageSetup) {
    if (F->PageSetup) g_object_unref(F->PageSetup);
    F->PageSetup = GTK_PAGE_SETUP(g_object_ref(APageSetup));
  }
}

void TGtkPrinter::SetOutputFile(const String& AFileName) {
  if (!GtkReady()) throw EPrinter(SPrinterNotAvailable);
  if (!F->Settings) F->Settings = gtk_print_settings_new();
  std::string path = rtl::UTF16ToUTF8(AFileName);
  // GLib makes a URI only from an absolute path; a relative one gives null and raises.
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  if (!uri) throw EPrinter(SPrinterNotAvailable);
  gtk_print_settings_set(F->Settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
  gtk_print_settings_set(F->Settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  g_free(uri);
}

TPrinterDevice* TGtkPrinter::DoActivePrinter() {
  if (!F->Printer) SelectPrinter(String());
  if (!F->Settings) F->Settings = gtk_print_settings_new();
  if (!F->Device) {
    int x = gtk_print_settings_get_resolution_x(F->Settings);
    int y = gtk_print_settings_get_resolution_y(F->Settings);
    // If either value is missing, both fall back to 300.
    if (x <= 0 || y <= 0) x = y = 300;
    F->Device = std::make_unique<TPrinterDevice>(rtl::UTF8ToUTF16(gtk_printer_get_name(F->Printer)),
                                                 std::vector<rtl::TPoint>{{x, y}});
  }
  return F->Device.get();
}

rtl::TSize TGtkPrinter::DoPageSize() {
  rtl::TPoint dpi = DoActivePrinter()->ActiveDPI();
  if (!F->PageSetup) F->PageSetup = gtk_page_setup_new();
  GtkPaperSize* paper = gtk_page_setup_get_paper_size(F->PageSetup);
  double w = gtk_paper_size_get_width(paper, GTK_UNIT_INCH), h = gtk_paper_size_get_height(paper, GTK_UNIT_INCH);
  return {int32_t(std::lround(w * dpi.X)), int32_t(std::lround(h * dpi.Y))};
}

bool TGtkPrinter::DoBeginDoc() {
  TPrinterDevice* device = DoActivePrinter();
  // Called for its side effect: it creates the PageSetup that is copied below.
  DoPageSize();
  F->JobDPI = device->ActiveDPI();
  // The job gets copies, so its resolution and orientation do not leak into the shared settings
  // and page setup.
  GtkPrintSettings* settings = gtk_print_settings_copy(F->Settings);
  gtk_print_settings_set_resolution_xy(settings, F->JobDPI.X, F->JobDPI.Y);
  GtkPageSetup* setup = gtk_page_setup_copy(F->PageSetup);
  GtkPageOrientation orientation = Orientation() == poPortrait ? GTK_PAGE_ORIENTATION_PORTRAIT : GTK_PAGE_ORIENTATION_LANDSCAPE;
  gtk_page_setup_set_orientation(setup, orientation);
  gtk_print_settings_set_orientation(settings, orientation);
  std::string title = rtl::UTF16ToUTF8(Title());
  F->Job = gtk_print_job_new(title.c_str(), F->Printer, settings, setup);
  g_object_unref(settings);
  g_object_unref(setup);
  GError* error = nullptr;
  F->Surface = gtk_print_job_get_surface(F->Job, &error);
  if (!F->Surface) {
    // The text is copied before the error is freed, and the job is dropped before raising.
    String message = error ? rtl::UTF8ToUTF16(error->message) : String(SPrinterNotAvailable);
    if (error) g_error_free(error);
    F->DropJob();
    throw EPrinter(message);
  }
  GtkPaperSize* paper = gtk_page_setup_get_paper_size(F->PageSetup);
  double w = gtk_paper_size_get_width(paper, GTK_UNIT_POINTS), h = gtk_paper_size_get_height(paper, GTK_UNIT_POINTS);
  bool portrait = Orientation() == poPortrait;
  F->PageW = portrait ? w : h;
  F->PageH = portrait ? h : w;
  // Reset before SizePage, which sets it only for surfaces other than PDF and PostScript.
  F->Turned = false;
  if (cairo_surface_get_type(F->Surface) == CAIRO_SURFACE_TYPE_PDF)
    cairo_pdf_surface_set_metadata(F->Surface, CAIRO_PDF_METADATA_TITLE, title.c_str());
  F->SizePage();
  F->Drawn = false;
  F->NewContext();
  return true;
}

cairo_t* TGtkPrinter::DoGetContext() {
  // Asking for the context counts as drawing, whether or not the caller then paints.
  F->Drawn = true;
  return F->Context;
}

void TGtkPrinter::DoNewPage() {
  cairo_show_page(F->Context);
  // A job with a page break is sent even when its pages are blank.
  F->Drawn = true;
  F->SizePage();
  F->NewContext();
}

void TGtkPrinter::DoAbort() { F->DropJob(); }

namespace {

struct TJobDone {
  bool Done = false;
  String Error;
};

// Runs from the main context while DoEndDoc iterates it; the TJobDone on that method's stack stays
// valid because it waits for Done.
void JobSent(GtkPrintJob*, gpointer data, const GError* error) {
  auto* done = static_cast<TJobDone*>(data);
  if (error) done->Error = rtl::UTF8ToUTF16(error->message);
  done->Done = true;
}

}  // namespace

void TGtkPrinter::DoEndDoc() {
  if (!F->Drawn) {
    // A job in which nothing was drawn has no page a printer could print: it is not sent.
    F->DropJob();
    return;
  }
  cairo_show_page(F->Context);
  cairo_destroy(F->Context);
  // Nulled so that DropJob does not destroy the context a second time.
  F->Context = nullptr;
  cairo_surface_finish(F->Surface);  // the document is complete before it is spooled
  TJobDone done;
  gtk_print_job_send(F->Job, JobSent, &done, nullptr);
  while (!done.Done) g_main_context_iteration(nullptr, TRUE);
  // The job is released before a send error is raised.
  F->DropJob();
  if (!done.Error.empty()) throw EPrinter(done.Error);
}

// ---- TPrintDialog ----

bool TPrintDialog::Execute() {
  if (!GtkReady()) return false;
  GtkWidget* dialog = gtk_print_unix_dialog_new(nullptr, nullptr);
  GtkPrintUnixDialog* unix = GTK_PRINT_UNIX_DIALOG(dialog);
  gtk_print_unix_dialog_set_manual_capabilities(
      unix, GtkPrintCapabilities(GTK_PRINT_CAPABILITY_PAGE_SET | GTK_PRINT_CAPABILITY_COPIES |
                                 GTK_PRINT_CAPABILITY_GENERATE_PDF));
  GtkPrintSettings* initial = gtk_print_settings_new();
  if (PrintRange == prPageNums && FromPage >= 1 && ToPage >= FromPage) {
    // GTK counts pages from 0: pages 2 to 5 become the range 1 to 4.
    GtkPageRange range{FromPage - 1, ToPage - 1};
    gtk_print_settings_set_print_pages(initial, GTK_PRINT_PAGES_RANGES);
    gtk_print_settings_set_page_ranges(initial, &range, 1);
  }
  gtk_print_unix_dialog_set_settings(unix, initial);
  g_object_unref(initial);
  gint response = gtk_dialog_run(GTK_DIALOG(dialog));
  bool ok = response == GTK_RESPONSE_OK;
  if (ok) {
    GtkPrintSettings* settings = gtk_print_unix_dialog_get_settings(unix);
    // Stays so unless the user gave page ranges; FromPage and ToPage then keep their old values.
    PrintRange = prAllPages;
    if (gtk_print_settings_get_print_pages(settings) == GTK_PRINT_PAGES_RANGES) {
      gint count = 0;
      GtkPageRange* ranges = gtk_print_settings_get_page_ranges(settings, &count);
      if (ranges && count > 0) {
        // Several ranges are merged into the one that spans them: "1-3, 7-9" arrives as 0 to 2 and
        // 6 to 8 and gives FromPage 1, ToPage 9, with pages 4 to 6 included.
        int32_t from = ranges[0].start, to = ranges[0].end;
        for (gint i = 1; i < count; i++) {
          from = std::min<int32_t>(from, ranges[i].start);
          to = std::max<int32_t>(to, ranges[i].end);
        }
        PrintRange = prPageNums;
        FromPage = from + 1;
        ToPage = to + 1;
      }
      g_free(ranges);
    }
    // Runs before the dialog is destroyed, as the selected printer and page setup are borrowed
    // from it. A process printer of another class gets none of the choices.
    if (auto* gtkPrinter = dynamic_cast<TGtkPrinter*>(&Printer()))
      gtkPrinter->Assign(gtk_print_unix_dialog_get_selected_printer(unix), settings,
                         gtk_print_unix_dialog_get_page_setup(unix));
    g_object_unref(settings);
  }
  gtk_widget_destroy(dialog);
  // Works off pending events without blocking, so the dialog's removal is handled before the
  // caller goes on to print.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  return ok;
}

}  // namespace fmx
