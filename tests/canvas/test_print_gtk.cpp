// Real print jobs to GTK's file printer, read back with pdfinfo: pages and their sizes for
// vector and bitmap pages and for landscape jobs, a run without pages, and the print dialog.
// Runs under xvfb-run (print_gtk.display).
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>

#include "canvas/windows/print_pages.h"
#include "rtl/files.h"

// The font configuration that GTK's dialog loads keeps its caches to the end without a
// reference LeakSanitizer can follow.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace qv {
namespace {

std::string Shell(const std::string& cmd) {
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// Pages drawn as rectangles, as vectors on the printer's page or through a page bitmap.
class TBoxPages : public THtPrintSource {
 public:
  explicit TBoxPages(std::string orientations) : FOrientations(std::move(orientations)) {}
  int32_t PageCount() override { return int32_t(FOrientations.size()); }
  fmx::TPrinterOrientation PageOrientation(int32_t i) override {
    return FOrientations[size_t(i)] == 'L' ? fmx::poLandscape : fmx::poPortrait;
  }
  void PrintPage(int32_t i, fmx::TPrinter& printer, const THtPrintPagePlan& plan) override {
    if (plan.AsBitmap) {
      cairo_surface_t* bitmap = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, plan.BitmapWidth, plan.BitmapHeight);
      cairo_t* cr = cairo_create(bitmap);
      Box(cr, plan.Scale, i);
      cairo_destroy(cr);
      DrawPrintBitmap(printer, bitmap, plan);
      cairo_surface_destroy(bitmap);
    } else {
      Box(printer.CairoContext(), plan.Scale, i);
    }
  }

 private:
  static void Box(cairo_t* cr, float scale, int32_t i) {
    cairo_save(cr);
    cairo_scale(cr, scale, scale);
    cairo_set_source_rgb(cr, 0.1 * i, 0.2, 0.8);
    cairo_rectangle(cr, 96, 96, 200, 100);  // one inch from the corner, in CSS pixels
    cairo_fill(cr);
    cairo_restore(cr);
  }
  std::string FOrientations;
};

class PrintGtkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("NO_AT_BRIDGE", "1", 0);
    if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display (run under xvfb-run)";
    char tmpl[] = "/tmp/qv_print_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    FDir = tmpl;
    try {
      FPrinter.SelectPrinter(u"Print to File");
    } catch (const fmx::EPrinter&) {
      GTEST_SKIP() << "GTK's file printer is not installed";
    }
  }
  void TearDown() override {
    if (!FDir.empty()) {
      ASSERT_EQ(system(("rm -rf '" + FDir + "'").c_str()), 0);
    }
  }
  // Prints to a PDF file and returns "pages: N" and one "W x H" line per page (points, rounded).
  std::string PrintAndRead(TBoxPages& pages, bool asBitmap, const std::string& name) {
    std::string file = FDir + "/" + name;
    FPrinter.SetOutputFile(rtl::UTF8ToUTF16(file));
    EXPECT_TRUE(PrintPages(pages, nullptr, u"Quorvel test", asBitmap, FPrinter));
    if (!rtl::FileExists(rtl::UTF8ToUTF16(file))) return "no file";
    std::string info = Shell("pdfinfo -f 1 -l 99 '" + file + "' 2>&1");
    std::string out;
    for (size_t at = 0; (at = info.find("\nPage ", at)) != std::string::npos; at++) {
      int page = 0;
      double w = 0, h = 0;
      if (sscanf(info.c_str() + at, "\nPage %d size: %lf x %lf", &page, &w, &h) == 3)
        out += std::to_string(std::lround(w)) + " x " + std::to_string(std::lround(h)) + "\n";
    }
    return out;
  }
  // The printer's page in points for an orientation.
  std::string PagePoints(fmx::TPrinterOrientation o) {
    FPrinter.SetOrientation(o);
    rtl::TPoint dpi = FPrinter.ActivePrinter()->ActiveDPI();
    return std::to_string(std::lround(FPrinter.PageWidth() * 72.0 / dpi.X)) + " x " +
           std::to_string(std::lround(FPrinter.PageHeight() * 72.0 / dpi.Y)) + "\n";
  }
  std::string FDir;
  fmx::TGtkPrinter FPrinter;
};

TEST_F(PrintGtkTest, VectorPagesBecomePagesOfTheJob) {
  std::string portrait = PagePoints(fmx::poPortrait);
  TBoxPages pages("PPP");
  EXPECT_EQ(PrintAndRead(pages, false, "vector.pdf"), portrait + portrait + portrait);
  EXPECT_EQ(Shell("pdfinfo '" + FDir + "/vector.pdf' | grep -c '^Title: *Quorvel test'"), "1\n");
}

TEST_F(PrintGtkTest, LandscapeJobsAndBitmapPages) {
  std::string landscape = PagePoints(fmx::poLandscape);
  std::string portrait = PagePoints(fmx::poPortrait);
  ASSERT_NE(landscape, portrait);
  TBoxPages wide("LL");
  EXPECT_EQ(PrintAndRead(wide, false, "landscape.pdf"), landscape + landscape);
  TBoxPages bitmaps("PP");
  EXPECT_EQ(PrintAndRead(bitmaps, true, "bitmap.pdf"), portrait + portrait);
  // One picture per page.
  std::string images = Shell("pdfimages -list '" + FDir + "/bitmap.pdf' | awk '$3 == \"image\"' | wc -l");
  EXPECT_EQ(images, "2\n");
}

TEST_F(PrintGtkTest, ARunWithoutPagesSendsNoJob) {
  TBoxPages none("");
  EXPECT_EQ(PrintAndRead(none, false, "empty.pdf"), "no file");
  EXPECT_FALSE(FPrinter.Printing());
}

TEST_F(PrintGtkTest, PrinterChoice) {
  // Without a name: the default printer, else the first one GTK lists (the file printer at least).
  fmx::TGtkPrinter plain;
  fmx::TPrinterDevice* device = nullptr;
  EXPECT_NO_THROW(device = plain.ActivePrinter());
  ASSERT_NE(device, nullptr);
  EXPECT_FALSE(device->Title().empty());
  EXPECT_GT(device->ActiveDPI().X, 0);
  EXPECT_THROW(plain.SelectPrinter(u"No Such Printer Anywhere"), fmx::EPrinter);
  EXPECT_NE(dynamic_cast<fmx::TGtkPrinter*>(&fmx::Printer()), nullptr);
}

// The dialog, answered by a timer as a user would.
gboolean Answer(gpointer response) {
  for (GList* l = gtk_window_list_toplevels(), *it = l; it; it = it->next) {
    if (GTK_IS_PRINT_UNIX_DIALOG(it->data)) gtk_dialog_response(GTK_DIALOG(it->data), GPOINTER_TO_INT(response));
    if (!it->next) g_list_free(l);
  }
  return G_SOURCE_REMOVE;
}

TEST_F(PrintGtkTest, PrintDialogGivesTheChosenRange) {
  fmx::TPrintDialog dialog;
  dialog.PrintRange = fmx::prPageNums;
  dialog.FromPage = 3;
  dialog.ToPage = 99;
  g_timeout_add(200, Answer, GINT_TO_POINTER(GTK_RESPONSE_CANCEL));
  EXPECT_FALSE(dialog.Execute());
  g_timeout_add(200, Answer, GINT_TO_POINTER(GTK_RESPONSE_OK));
  EXPECT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.PrintRange, fmx::prPageNums);
  EXPECT_EQ(dialog.FromPage, 3);
  EXPECT_EQ(dialog.ToPage, 99);
  dialog.PrintRange = fmx::prAllPages;
  g_timeout_add(200, Answer, GINT_TO_POINTER(GTK_RESPONSE_OK));
  EXPECT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.PrintRange, fmx::prAllPages);
}

}  // namespace
}  // namespace qv
