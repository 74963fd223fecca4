// The framework's printer and print dialog. TPrinter is the print-job interface the system
// draws through (title, orientation per job, page size in device pixels, begin, new page, end,
// a cairo context per page in device pixels); its devices offer resolutions. The platform
// printer prints through GTK: a GtkPrintJob's cairo surface takes the pages of a job, and
// TPrintDialog asks for printer and range with GtkPrintUnixDialog. Printer() is the process's
// printer; SetPrinter replaces it (a recording printer in tests).
#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "rtl/exceptions.h"
#include "rtl/geometry.h"
#include "rtl/strings.h"

namespace fmx {

using rtl::String;

enum TPrinterOrientation : uint8_t { poPortrait, poLandscape };
enum TPrintRange : uint8_t { prAllPages, prSelection, prPageNums };

RTL_DECLARE_EXCEPTION(EPrinter, rtl::Exception)

inline constexpr const char16_t* SPrinterNotAvailable = u"No printer is available";
inline constexpr const char16_t* SPrinterPrinting = u"Printing in progress";
inline constexpr const char16_t* SPrinterNotPrinting = u"Printer is not currently printing";

// One printer with the resolutions it offers (dots per inch, horizontal and vertical).
class TPrinterDevice {
 public:
  TPrinterDevice(String ATitle, std::vector<rtl::TPoint> ADPIs);
  virtual ~TPrinterDevice() = default;
  const String& Title() const { return FTitle; }
  int32_t DPICount() const { return int32_t(FDPIs.size()); }
  // The resolution at Index; an index out of range raises.
  rtl::TPoint DPI(int32_t Index) const;
  int32_t ActiveDPIIndex() const { return FActiveDPIIndex; }
  rtl::TPoint ActiveDPI() const { return DPI(FActiveDPIIndex); }
  // Makes the first resolution with these values the active one (added when not offered).
  void SelectDPI(int32_t XDPI, int32_t YDPI);

 private:
  String FTitle;
  std::vector<rtl::TPoint> FDPIs;
  int32_t FActiveDPIIndex = 0;
};

class TPrinter {
 public:
  virtual ~TPrinter() = default;

  const String& Title() const { return FTitle; }
  void SetTitle(const String& ATitle) { FTitle = ATitle; }
  TPrinterOrientation Orientation() const { return FOrientation; }
  // Takes effect with the next BeginDoc; raises while printing.
  void SetOrientation(TPrinterOrientation AValue);
  bool Printing() const { return FPrinting; }
  // The page of the active device at its active resolution, in device pixels, oriented.
  int32_t PageWidth();
  int32_t PageHeight();
  // 1-based number of the page being printed in the current job, 0 outside a job.
  int32_t PageNumber() const { return FPageNumber; }
  TPrinterDevice* ActivePrinter();

  // Starts a job; its first page is open. Raises while printing.
  void BeginDoc();
  // Ends the page and opens the next one.
  void NewPage();
  // Ends the job and sends it.
  void EndDoc();
  // Ends the job without sending it.
  void Abort();
  // The open page to draw on, in device pixels; null outside a job.
  cairo_t* CairoContext() { return FPrinting ? DoGetContext() : nullptr; }

 protected:
  // The platform's part. DoPageSize gives the paper of the active device at the active
  // resolution in portrait, device pixels.
  virtual TPrinterDevice* DoActivePrinter() = 0;
  virtual rtl::TSize DoPageSize() = 0;
  // False when the job could not start (the printer then does not report printing).
  virtual bool DoBeginDoc() = 0;
  virtual void DoNewPage() = 0;
  virtual void DoEndDoc() = 0;
  virtual void DoAbort() = 0;
  virtual cairo_t* DoGetContext() = 0;

 private:
  String FTitle;
  TPrinterOrientation FOrientation = poPortrait;
  bool FPrinting = false;
  int32_t FPageNumber = 0;
};

// The process's printer: the GTK printer unless SetPrinter gave another (created on first use).
TPrinter& Printer();
// Replaces the process's printer and returns the one it had (null before first use).
std::unique_ptr<TPrinter> SetPrinter(std::unique_ptr<TPrinter> APrinter);

// The GTK printer: prints to the printer that the print dialog chose, else to the default one;
// each job is a GtkPrintJob whose cairo surface receives the pages. EndDoc waits until the job
// was handed to the printer.
class TGtkPrinter : public TPrinter {
 public:
  TGtkPrinter();
  ~TGtkPrinter() override;
  // The printer (by its name as GTK lists it, such as "Print to File") to use from now on; when
  // the name is empty, the default printer, else the first one listed. Raises when GTK knows none.
  void SelectPrinter(const String& AName);
  // The settings of the jobs (a GtkPrintSettings, shared); for a file printer its output URI.
  void SetOutputFile(const String& AFileName);
  // Takes printer, settings and page setup from a confirmed dialog (GtkPrinter*,
  // GtkPrintSettings*, GtkPageSetup*), each referenced.
  void Assign(void* APrinter, void* ASettings, void* APageSetup);

 protected:
  TPrinterDevice* DoActivePrinter() override;
  rtl::TSize DoPageSize() override;
  bool DoBeginDoc() override;
  void DoNewPage() override;
  void DoEndDoc() override;
  void DoAbort() override;
  cairo_t* DoGetContext() override;

 private:
  struct TState;
  std::unique_ptr<TState> F;
};

// The print dialog: page range limits in, the chosen range out. Execute shows GTK's dialog for
// the process's printer and, when confirmed, gives the chosen printer to it.
class TPrintDialog {
 public:
  virtual ~TPrintDialog() = default;
  int32_t MinPage = 0;
  int32_t MaxPage = 0;
  int32_t FromPage = 0;
  int32_t ToPage = 0;
  TPrintRange PrintRange = prAllPages;
  // True when the user confirmed.
  virtual bool Execute();
};

}  // namespace fmx
