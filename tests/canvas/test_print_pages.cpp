// Print runs against a recording printer: ranges, one job per run of one orientation, the title,
// the scale at the printer's resolution, the bitmap budget, and the runs that print nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "canvas/windows/print_pages.h"

namespace qv {
namespace {

using fmx::poLandscape;
using fmx::poPortrait;

// Writes every call it gets as one line.
class TRecordingPrinter : public fmx::TPrinter {
 public:
  // The device offers two resolutions, and only the second is the wanted one, so the constructor
  // selects it explicitly. DoPageSize reads it back through ActiveDPI.
  explicit TRecordingPrinter(int32_t dpi, bool starts = true)
      : FDevice(u"recorder", {{150, 150}, {dpi, dpi}}), FStarts(starts) {
    FDevice.SelectDPI(dpi, dpi);
  }
  // The surface can go first because the cairo context holds its own reference to its target. Both
  // stay null if no context was asked for.
  ~TRecordingPrinter() override {
    if (FSurface) cairo_surface_destroy(FSurface);
    if (FContext) cairo_destroy(FContext);
  }
  // TPages writes its page lines here too, so one string shows how printer calls and page drawing
  // interleave.
  std::string Log;

 protected:
  fmx::TPrinterDevice* DoActivePrinter() override { return &FDevice; }
  rtl::TSize DoPageSize() override {  // A4 in device pixels
    rtl::TPoint dpi = FDevice.ActiveDPI();
    // At 600 dpi this gives 4960.6 x 7015.7, rounded to 4961 x 7016. The orientation is not looked
    // at: the swapped sizes expected for landscape pages arise outside this override.
    return {int32_t(std::lround(210 / 25.4 * dpi.X)), int32_t(std::lround(297 / 25.4 * dpi.Y))};
  }
  // The line is logged before the result is known, so a printer that refuses to start still leaves
  // its "begin" line.
  bool DoBeginDoc() override {
    Log += "begin " + rtl::UTF16ToUTF8(Title()) + (Orientation() == poPortrait ? " portrait\n" : " landscape\n");
    return FStarts;
  }
  void DoNewPage() override { Log += "new page\n"; }
  void DoEndDoc() override { Log += "end\n"; }
  void DoAbort() override { Log += "abort\n"; }
  // Made on first use and kept until the destructor. One pixel is enough, since the tests read the
  // log and not the drawing.
  cairo_t* DoGetContext() override {
    if (!FContext) {
      FSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
      FContext = cairo_create(FSurface);
    }
    return FContext;
  }

 private:
  fmx::TPrinterDevice FDevice;
  bool FStarts;
  cairo_surface_t* FSurface = nullptr;
  cairo_t* FContext = nullptr;
};

// One letter per page: 'L' is landscape, anything else portrait. The printer is held by reference
// and must outlive the source.
class TPages : public THtPrintSource {
 public:
  explicit TPages(std::string orientations, TRecordingPrinter& printer) : FOrientations(std::move(orientations)), FPrinter(printer) {}
  int32_t PageCount() override { return int32_t(FOrientations.size()); }
  fmx::TPrinterOrientation PageOrientation(int32_t i) override { return FOrientations.at(size_t(i)) == 'L' ? poLandscape : poPortrait; }
  void PrintPage(int32_t i, fmx::TPrinter& printer, const THtPrintPagePlan& plan) override {
    // Thrown before anything is recorded, so a failing page leaves neither a log line nor a plan.
    if (i == FailAt) throw std::runtime_error("page failed");
    char line[128];
    // The index counts from 0, the logged page from 1. %g drops trailing zeros, hence "scale 6.25"
    // and "scale 1".
    snprintf(line, sizeof line, "page %d %dx%d scale %g\n", i + 1, plan.PageWidth, plan.PageHeight, plan.Scale);
    FPrinter.Log += line;
    Plans.push_back(plan);
  }
  // -1 matches no page index, so by default no page fails.
  int32_t FailAt = -1;
  std::vector<THtPrintPagePlan> Plans;

 private:
  std::string FOrientations;
  TRecordingPrinter& FPrinter;
};

class TAnsweringDialog : public fmx::TPrintDialog {
 public:
  TAnsweringDialog(bool confirm, fmx::TPrintRange range, int32_t from, int32_t to) : FConfirm(confirm) {
    FAnswer = {range, from, to};
  }
  // The limits are copied at the moment of the call, to show what the run had set by then. The
  // answers are written even when the dialog is cancelled, so the return value alone tells the
  // caller to ignore them.
  bool Execute() override {
    Seen = {MinPage, MaxPage};
    PrintRange = FAnswer.range;
    FromPage = FAnswer.from;
    ToPage = FAnswer.to;
    return FConfirm;
  }
  std::pair<int32_t, int32_t> Seen;

 private:
  bool FConfirm;
  struct {
    fmx::TPrintRange range;
    int32_t from, to;
  } FAnswer;
};

// Of five pages, 3 to 99 prints 3, 4 and 5. "new page" stands between pages, not before the first,
// and the scale is 600 / 96 = 6.25.
TEST(PrintPages, ARangeBeyondTheLastPageEndsThere) {
  TRecordingPrinter printer(600);
  TPages pages("PPPPP", printer);
  TAnsweringDialog dialog(true, fmx::prPageNums, 3, 99);
  EXPECT_TRUE(PrintPages(pages, &dialog, u"Bericht", false, printer));
  EXPECT_EQ(dialog.Seen, (std::pair<int32_t, int32_t>{1, 5}));
  EXPECT_EQ(printer.Log,
            "begin Bericht portrait\npage 3 4961x7016 scale 6.25\nnew page\npage 4 4961x7016 scale 6.25\n"
            "new page\npage 5 4961x7016 scale 6.25\nend\n");
}

// PPLP gives three jobs: pages 1-2, page 3, page 4. Page 4 does not join the first job although
// the orientation is the same, so the page order holds. An empty title becomes "Unnamed".
TEST(PrintPages, EachRunOfOneOrientationIsAJobOfItsOwn) {
  TRecordingPrinter printer(300);
  TPages pages("PPLP", printer);
  EXPECT_TRUE(PrintPages(pages, nullptr, u"", false, printer));
  EXPECT_EQ(printer.Log,
            "begin Unnamed portrait\npage 1 2480x3508 scale 3.125\nnew page\npage 2 2480x3508 scale 3.125\nend\n"
            "begin Unnamed landscape\npage 3 3508x2480 scale 3.125\nend\n"
            "begin Unnamed portrait\npage 4 2480x3508 scale 3.125\nend\n");
  EXPECT_FALSE(printer.Printing());
}

// Page 1 is landscape, pages 2 and 3 portrait, so printing everything takes two jobs. A selection
// prints like all pages, -4 to 1 is cut to page 1, and the reversed range 3 to 2 still opens and
// ends one portrait job.
TEST(PrintPages, RangesFromTheDialog) {
  struct {
    bool confirm;
    fmx::TPrintRange range;
    int32_t from, to;
    const char* log;
  } cases[] = {
      {false, fmx::prAllPages, 1, 3, ""},  // cancelled: no job
      {true, fmx::prAllPages, 2, 2, "begin T landscape\npage 1\nend\nbegin T portrait\npage 2\nnew page\npage 3\nend\n"},
      {true, fmx::prSelection, 2, 2, "begin T landscape\npage 1\nend\nbegin T portrait\npage 2\nnew page\npage 3\nend\n"},
      {true, fmx::prPageNums, 2, 2, "begin T portrait\npage 2\nend\n"},
      {true, fmx::prPageNums, -4, 1, "begin T landscape\npage 1\nend\n"},
      {true, fmx::prPageNums, 3, 2, "begin T portrait\nend\n"},  // nothing in range: an empty job
  };
  for (const auto& c : cases) {
    // 96 dpi makes the scale 1 and an A4 page 794 x 1123, which fixes the text removed from the
    // log below.
    TRecordingPrinter printer(96);
    TPages pages("LPP", printer);
    TAnsweringDialog dialog(c.confirm, c.range, c.from, c.to);
    // The result follows the confirmation, not the number of pages: an empty range still returns
    // true.
    EXPECT_EQ(PrintPages(pages, &dialog, u"T", false, printer), c.confirm);
    std::string log = printer.Log;
    // Both size suffixes are 17 characters long. The second search runs only when the first finds
    // nothing, so at holds a valid position whenever the body runs.
    for (size_t at; (at = log.find(" 794x1123 scale 1")) != std::string::npos || (at = log.find(" 1123x794 scale 1")) != std::string::npos;)
      log.erase(at, 17);
    EXPECT_EQ(log, c.log) << c.from << "-" << c.to;
  }
}

TEST(PrintPages, ADocumentWithoutPagesIsAnEmptyJob) {
  TRecordingPrinter printer(300);
  TPages pages("", printer);
  EXPECT_TRUE(PrintPages(pages, nullptr, u"Leer", true, printer));
  EXPECT_EQ(printer.Log, "begin Leer portrait\nend\n");
}

// After a refused start no page is drawn, and neither "end" nor "abort" follows.
TEST(PrintPages, NothingIsPrintedWhenThePrinterDoesNotStart) {
  TRecordingPrinter printer(300, false);
  TPages pages("PP", printer);
  EXPECT_FALSE(PrintPages(pages, nullptr, u"x", false, printer));
  EXPECT_EQ(printer.Log, "begin x portrait\n");
}

// The second page throws after "new page" has already been sent. The job is then aborted instead
// of ended, and the exception still reaches the caller.
TEST(PrintPages, AFailingPageAbortsTheJob) {
  TRecordingPrinter printer(300);
  TPages pages("PPP", printer);
  pages.FailAt = 1;
  EXPECT_THROW(PrintPages(pages, nullptr, u"x", false, printer), std::runtime_error);
  EXPECT_FALSE(printer.Printing());
  EXPECT_EQ(printer.Log, "begin x portrait\npage 1 2480x3508 scale 3.125\nnew page\nabort\n");
}

TEST(PrintPages, BitmapPagesAtThePrinterResolutionWithinTheBudget) {
  // An A4 page at 600 dpi is rendered whole.
  THtPrintPagePlan p600 = PlanPrintPage(true, 4961, 7016, 600);
  EXPECT_EQ(p600.BitmapWidth, 4961);
  EXPECT_EQ(p600.BitmapHeight, 7016);
  EXPECT_FLOAT_EQ(p600.Scale, 6.25f);
  // At 1200 dpi it would take 139 million pixels: rendered smaller, drawn over the whole page.
  THtPrintPagePlan p1200 = PlanPrintPage(true, 9921, 14031, 1200);
  EXPECT_EQ(p1200.PageWidth, 9921);
  EXPECT_EQ(p1200.PageHeight, 14031);
  EXPECT_LE(int64_t(p1200.BitmapWidth) * p1200.BitmapHeight, MaxPrintBitmapPixels);
  // The lower bound keeps the reduction from going further than the budget demands.
  EXPECT_GT(int64_t(p1200.BitmapWidth) * p1200.BitmapHeight, MaxPrintBitmapPixels * 99 / 100);
  EXPECT_NEAR(double(p1200.BitmapHeight) / p1200.BitmapWidth, 14031.0 / 9921.0, 1e-3);
  // The drawing scale shrinks with the bitmap, so the page content still fills it: 1200 / 96 =
  // 12.5, times the bitmap's share of the page width.
  EXPECT_FLOAT_EQ(p1200.Scale, 12.5f * float(p1200.BitmapWidth) / 9921.0f);
  // Vector pages have no bitmap.
  THtPrintPagePlan vector = PlanPrintPage(false, 9921, 14031, 1200);
  EXPECT_EQ(vector.BitmapWidth, 0);
  EXPECT_FLOAT_EQ(vector.Scale, 12.5f);
  // Through a run: the plans the pages get.
  TRecordingPrinter printer(1200);
  TPages pages("P", printer);
  EXPECT_TRUE(PrintPages(pages, nullptr, u"x", true, printer));
  ASSERT_EQ(pages.Plans.size(), 1u);
  EXPECT_TRUE(pages.Plans[0].AsBitmap);
  EXPECT_LE(int64_t(pages.Plans[0].BitmapWidth) * pages.Plans[0].BitmapHeight, MaxPrintBitmapPixels);
}

}  // namespace
}  // namespace qv
