// The recording canvas of the screen back end: printing recorded pages on a recording printer
// (ranges, one job per run of one orientation, the title, the scale at the printer's
// resolution, vector and bitmap pages drawn where they belong) and the PDF hand-over.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "canvas/canvas_fmx.h"
#include "canvas/canvas_fmx_print.h"
#include "canvas/meta_canvas_fmx.h"
#include "canvas/screen_canvas.h"
#include "canvas/windows/meta_canvas_print.h"
#include "canvas/windows/print_pages.h"

// fontconfig keeps its caches to the end of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace qv {
namespace {

// Logs every call; each printed page is an image surface of the page's size times Shrink,
// reached through a context that maps device pixels onto it (as a PDF printer maps them to points).
class TRecordingPrinter : public fmx::TPrinter {
 public:
  TRecordingPrinter(int32_t dpi, rtl::TSize page, double shrink = 1)
      : FDevice(u"recorder", {{150, 150}, {dpi, dpi}}), FPage(page), FShrink(shrink) {
    FDevice.SelectDPI(150, 150);  // the print run selects the active resolution again
    FDevice.SelectDPI(dpi, dpi);
  }
  ~TRecordingPrinter() override {
    for (auto& p : Pages) {
      cairo_destroy(p.Cr);
      cairo_surface_destroy(p.Surface);
    }
  }
  struct TPage {
    cairo_surface_t* Surface;
    cairo_t* Cr;
  };
  std::string Log;
  std::vector<TPage> Pages;
  bool Starts = true;

  // Premultiplied ARGB of a device pixel of a printed page.
  uint32_t Px(size_t page, double x, double y) const {
    cairo_surface_t* s = Pages.at(page).Surface;
    cairo_surface_flush(s);
    int ix = int(x * FShrink), iy = int(y * FShrink);
    return *reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) + iy * cairo_image_surface_get_stride(s) +
                                              ix * 4);
  }
  std::string PageSize(size_t page) const {
    cairo_surface_t* s = Pages.at(page).Surface;
    return std::to_string(cairo_image_surface_get_width(s)) + "x" + std::to_string(cairo_image_surface_get_height(s));
  }

 protected:
  fmx::TPrinterDevice* DoActivePrinter() override { return &FDevice; }
  rtl::TSize DoPageSize() override { return FPage; }
  bool DoBeginDoc() override {
    Log += "begin " + rtl::UTF16ToUTF8(Title()) + (Orientation() == fmx::poPortrait ? " portrait\n" : " landscape\n");
    FOpen = false;
    return Starts;
  }
  void DoNewPage() override {
    Log += "new page\n";
    FOpen = false;
  }
  void DoEndDoc() override { Log += "end\n"; }
  void DoAbort() override { Log += "abort\n"; }
  cairo_t* DoGetContext() override {
    if (!FOpen) {
      int w = int(std::lround(PageWidth() * FShrink)), h = int(std::lround(PageHeight() * FShrink));
      cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
      cairo_t* cr = cairo_create(s);
      cairo_scale(cr, FShrink, FShrink);
      Pages.push_back({s, cr});
      FOpen = true;
    }
    return Pages.back().Cr;
  }

 private:
  fmx::TPrinterDevice FDevice;
  rtl::TSize FPage;
  double FShrink;
  bool FOpen = false;
};

class TAnsweringDialog : public fmx::TPrintDialog {
 public:
  TAnsweringDialog(bool confirm, fmx::TPrintRange range, int32_t from, int32_t to)
      : FConfirm(confirm), FRange(range), FFrom(from), FTo(to) {}
  bool Execute() override {
    Seen = std::to_string(MinPage) + ".." + std::to_string(MaxPage);
    PrintRange = FRange;
    FromPage = FFrom;
    ToPage = FTo;
    return FConfirm;
  }
  std::string Seen;

 private:
  bool FConfirm;
  fmx::TPrintRange FRange;
  int32_t FFrom, FTo;
};

// Opaque colours of the pages, one per page, as premultiplied ARGB words.
constexpr uint32_t PageColours[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF};

class MetaCanvasFMX : public ::testing::Test {
 protected:
  // Pages in the given orientations ('P', 'L'); page i fills the CSS square (16, 16, 32, 32)
  // with colour i.
  void Record(THtMetaCanvasFMX& C, const std::string& orientations) {
    for (size_t p = 0; p < orientations.size(); ++p) {
      TCSSOrientation o = orientations[p] == 'L' ? coLandscape : coPortrait;
      if (p == 0)
        C.BeginPaging(210, 297, 96, o);
      else
        C.NewPage(o);
      THtCanvasScene S;
      S.Init(TRect(0, 0, 794, 1123), nullptr);
      C.BeginScene(S);
      std::unique_ptr<THtBrush> B(C.BrushClass()->Create(PageColours[p % 5]));
      C.FillRectangle(B.get(), 16, 16, 16, 16);
      C.EndScene();
    }
    C.EndPaging();
  }
  // The page colour found in the middle of the square, or -1.
  static int ColourAt(TRecordingPrinter& printer, size_t page, double scale) {
    uint32_t px = printer.Px(page, 24 * scale, 24 * scale);
    for (int i = 0; i < 5; ++i)
      if (px == PageColours[i]) return i;
    return -1;
  }
};

TEST_F(MetaCanvasFMX, ARangeBeyondTheLastPageEndsThere) {
  THtMetaCanvasFMX C;
  Record(C, "PPPPP");
  TRecordingPrinter printer(96, {200, 280});
  TAnsweringDialog dialog(true, fmx::prPageNums, 3, 99);
  EXPECT_TRUE(PrintMetaPages(C, &dialog, u"Bericht", printer));
  EXPECT_EQ(dialog.Seen, "1..5");
  EXPECT_EQ(printer.Log, "begin Bericht portrait\nnew page\nnew page\nend\n");
  ASSERT_EQ(printer.Pages.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(ColourAt(printer, i, 1), int(i) + 2) << i;
}

TEST_F(MetaCanvasFMX, EachRunOfOneOrientationIsAJobWithoutEmptyPages) {
  THtMetaCanvasFMX C;
  Record(C, "PPLP");
  TRecordingPrinter printer(96, {200, 280});
  EXPECT_TRUE(PrintMetaPages(C, nullptr, u"", printer));
  EXPECT_EQ(printer.Log,
            "begin Unnamed portrait\nnew page\nend\nbegin Unnamed landscape\nend\nbegin Unnamed portrait\nend\n");
  ASSERT_EQ(printer.Pages.size(), 4u);
  const char* sizes[] = {"200x280", "200x280", "280x200", "200x280"};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(printer.PageSize(i), sizes[i]) << i;
    EXPECT_EQ(ColourAt(printer, i, 1), int(i)) << i;
  }
  EXPECT_FALSE(printer.Printing());
}

TEST_F(MetaCanvasFMX, RunsThatPrintNothing) {
  {  // no pages: an empty job, True
    THtMetaCanvasFMX C;
    TRecordingPrinter printer(600, {200, 280});
    EXPECT_TRUE(PrintMetaPages(C, nullptr, u"", printer));
    EXPECT_EQ(printer.Log, "begin Unnamed portrait\nend\n");
    EXPECT_TRUE(printer.Pages.empty());
  }
  {  // a cancelled dialog: no job
    THtMetaCanvasFMX C;
    Record(C, "PP");
    TRecordingPrinter printer(600, {200, 280});
    TAnsweringDialog dialog(false, fmx::prAllPages, 0, 0);
    EXPECT_FALSE(PrintMetaPages(C, &dialog, u"x", printer));
    EXPECT_EQ(printer.Log, "");
  }
  {  // a printer that does not start
    THtMetaCanvasFMX C;
    Record(C, "PP");
    TRecordingPrinter printer(600, {200, 280});
    printer.Starts = false;
    EXPECT_FALSE(PrintMetaPages(C, nullptr, u"x", printer));
    EXPECT_TRUE(printer.Pages.empty());
  }
}

// At 600 dpi a CSS pixel is 6.25 device pixels: the square (16, 16, 32, 32) covers device
// pixels 100 to 200, as vectors and as a bitmap.
TEST_F(MetaCanvasFMX, PagesAreDrawnAtThePrintersResolution) {
  for (bool asBitmap : {false, true}) {
    THtMetaCanvasFMX C;
    Record(C, "P");
    C.SetPrintAsBitmap(asBitmap);
    TRecordingPrinter printer(600, {400, 560});
    ASSERT_TRUE(PrintMetaPages(C, nullptr, u"t", printer));
    ASSERT_EQ(printer.Pages.size(), 1u);
    EXPECT_EQ(printer.Px(0, 101, 101), PageColours[0]) << asBitmap;
    EXPECT_EQ(printer.Px(0, 198, 198), PageColours[0]) << asBitmap;
    EXPECT_EQ(printer.Px(0, 97, 150), 0u) << asBitmap;
    EXPECT_EQ(printer.Px(0, 150, 203), 0u) << asBitmap;
  }
}

// A4 at 1200 dpi is 139 million pixels: the page bitmap is rendered within the budget and
// scaled up by the printer, and lands where the vector page does. The printer's context maps
// its device pixels to a surface 32 times smaller.
TEST_F(MetaCanvasFMX, BitmapPagesBeyondTheBudgetAreScaledByThePrinter) {
  THtPrintPagePlan plan = PlanPrintPage(true, 9921, 14031, 1200);
  ASSERT_LE(int64_t(plan.BitmapWidth) * plan.BitmapHeight, MaxPrintBitmapPixels);
  ASSERT_LT(plan.BitmapWidth, 9921);
  for (bool asBitmap : {false, true}) {
    THtMetaCanvasFMX C;
    Record(C, "P");
    C.SetPrintAsBitmap(asBitmap);
    TRecordingPrinter printer(1200, {9921, 14031}, 1.0 / 32);
    ASSERT_TRUE(PrintMetaPages(C, nullptr, u"t", printer));
    ASSERT_EQ(printer.Pages.size(), 1u);
    EXPECT_EQ(printer.PageSize(0), "310x438");
    // 12.5 device pixels per CSS pixel: the square is device pixels 200 to 400.
    EXPECT_EQ(ColourAt(printer, 0, 12.5), 0) << asBitmap;
    EXPECT_EQ(printer.Px(0, 180, 300), 0u) << asBitmap;
    EXPECT_EQ(printer.Px(0, 300, 420), 0u) << asBitmap;
  }
}

// Text on paper: in the text colour at full strength (opacity does not apply), scaled with
// the page.
TEST_F(MetaCanvasFMX, TextIsPrintedThroughThePrinterCanvas) {
  THtMetaCanvasFMX C;
  std::unique_ptr<THtFontCollection> Fonts(C.CreateFontCollection());
  THtFont* F = Fonts->GetFont(u"DejaVu Sans", {}, {}, 20);
  C.BeginPaging(210, 297, 96, coPortrait);
  THtCanvasScene S;
  S.Init(TRect(0, 0, 794, 1123), nullptr);
  C.BeginScene(S);
  THtTextStyle T;
  T.Color = 0xFF000000;
  T.Opacity = 0.5f;
  C.DrawString(u"HHHH", TRectF(10, 10, 300, 40), F, T, 1, -1);
  C.EndScene();
  C.EndPaging();
  TRecordingPrinter printer(192, {600, 800});
  ASSERT_TRUE(PrintMetaPages(C, nullptr, u"t", printer));
  ASSERT_EQ(printer.Pages.size(), 1u);
  // At scale 2 the run's box is (20, 20) to (20 + 2 x width, 20 + 2 x 25).
  float w = C.MeasureString(u"HHHH", F, T, 1, 1, -1);
  int inside = 0, darkest = 0, outside = 0;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 600; ++x) {
      int a = int(printer.Px(0, x, y) >> 24);
      bool in = x >= 18 && x <= 22 + 2 * w && y >= 18 && y <= 22 + 50;
      (in ? inside : outside) += a > 0;
      if (in) darkest = std::max(darkest, a);
    }
  EXPECT_GT(inside, 200);
  EXPECT_EQ(outside, 0);
  EXPECT_EQ(darkest, 255);
}

// Through the canvas interface: the dialog comes as an object, the pages go to the process's printer.
class TDialogObject : public TObject, public TAnsweringDialog {
 public:
  TDialogObject() : TAnsweringDialog(true, fmx::prPageNums, 2, 2) {}
};

TEST_F(MetaCanvasFMX, PrintThroughTheCanvasUsesTheProcesssPrinter) {
  auto* printer = new TRecordingPrinter(96, {200, 280});
  std::unique_ptr<fmx::TPrinter> old = fmx::SetPrinter(std::unique_ptr<fmx::TPrinter>(printer));
  THtMetaCanvasFMX M;
  Record(M, "PPP");
  THtCanvas& C = M;
  TDialogObject dialog;
  // A program without the desktop part prints nothing, and tells so.
  THtMetaCanvasFMX::SetPrintHandler(nullptr);
  EXPECT_FALSE(C.Print(&dialog, u"Seite zwei"));
  EXPECT_EQ(printer->Log, "");
  EXPECT_EQ(dialog.Seen, "");
  UseDesktopPrinting();
  EXPECT_TRUE(C.Print(&dialog, u"Seite zwei"));
  EXPECT_EQ(dialog.Seen, "1..3");
  EXPECT_EQ(printer->Log, "begin Seite zwei portrait\nend\n");
  ASSERT_EQ(printer->Pages.size(), 1u);
  EXPECT_EQ(ColourAt(*printer, 0, 1), 1);
  // Any other object counts as no dialog: every page.
  TObject other;
  EXPECT_TRUE(C.Print(&other, u""));
  EXPECT_EQ(printer->Pages.size(), 4u);
  fmx::SetPrinter(std::move(old));
}

TEST_F(MetaCanvasFMX, TheScreenCanvasRecordsOnIt) {
  EXPECT_EQ(THtCanvasFMX::ClassRef()->PrintCanvasClass(), THtMetaCanvasFMX::ClassRef());
  std::unique_ptr<THtCanvas> C(THtCanvasFMX::ClassRef()->PrintCanvasClass()->Create());
  EXPECT_NE(dynamic_cast<THtMetaCanvasFMX*>(C.get()), nullptr);
  EXPECT_EQ(C->FontClass(), THtCanvasFMX::ClassRef()->FontClass());
  std::unique_ptr<THtFontCollection> Fonts(C->CreateFontCollection());
  THtFont* F = Fonts->GetFont(u"DejaVu Sans", {}, {}, 16);
  THtTextStyle T;
  float w = C->MeasureString(u"Dateibetrachter", F, T, 1, 1, -1);
  EXPECT_GT(w, 50);
  EXPECT_EQ(w, THtCanvasFMX::ClassRef()->MeasureString(u"Dateibetrachter", F, T, 1, 1, -1));
}

// Logs what it is given.
class TLogExporter : public THtPagedExporter {
 public:
  static std::string& Calls() {
    static std::string c;
    return c;
  }
  String FileFormat() override { return u"PDF"; }
  void BeginDocument() override { Calls() += "begin\n"; }
  void EndDocument() override { Calls() += "end\n"; }
  bool RenderPage(const THtMetaList* AMeta, int32_t W, int32_t H) override {
    THtPagedExporter::RenderPage(AMeta, W, H);
    Calls() += "page " + std::to_string(W) + "x" + std::to_string(H) + " records " + std::to_string(AMeta->Count()) + "\n";
    return true;
  }
  void SavetoStream(TStream& S) override {
    Calls() += "save\n";
    S.WriteBuffer("%PDF", 4);
  }
  ~TLogExporter() override { Calls() += "freed\n"; }
};
const THtPagedExporterClass LogExporterClass = THtPagedExporterClass::Of<TLogExporter>(u"TLogExporter");

TEST_F(MetaCanvasFMX, SavetoPDFStreamGoesThroughTheRegisteredExporter) {
  THtMetaCanvasFMX C;
  Record(C, "PL");
  TBytesStream S;
  ASSERT_EQ(THtPagedExporter::FindExporter(u"PDF"), nullptr);
  try {
    C.SavetoPDFStream(S);
    FAIL() << "no error";
  } catch (const rtl::Exception& e) {
    EXPECT_EQ(e.Message(), u"PDF exporter not registered (add zuzovure unit into project)");
  }
  EXPECT_EQ(S.Size(), 0);
  THtPagedExporter::RegisterExporter(u"PDF", &LogExporterClass);
  C.SavetoPDFStream(S);
  EXPECT_EQ(S.Bytes(), (TBytes{'%', 'P', 'D', 'F'}));
  EXPECT_EQ(TLogExporter::Calls(), "begin\npage 794x1123 records 1\npage 794x1123 records 1\nend\nsave\nfreed\n");
  // The recording is untouched: it prints afterwards.
  TRecordingPrinter printer(96, {200, 280});
  EXPECT_TRUE(PrintMetaPages(C, nullptr, u"", printer));
  EXPECT_EQ(printer.Pages.size(), 2u);
}

}  // namespace
}  // namespace qv
