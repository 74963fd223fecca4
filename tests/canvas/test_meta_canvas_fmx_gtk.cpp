// Recorded pages printed for real: a job to GTK's file printer read back with pdfinfo (page
// count and sizes, portrait and landscape jobs) and pdftotext (vector text stays text), and
// bitmap pages as one picture each. Runs under xvfb-run (meta_canvas_fmx_gtk.display).
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include "canvas/meta_canvas_fmx.h"
#include "canvas/screen_canvas.h"
#include "canvas/windows/meta_canvas_print.h"
#include "rtl/files.h"
#include "rtl/numbers.h"

// LeakSanitizer calls this hook by its name and ignores leaks whose stack passes through the named
// library.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace qv {
namespace {

// Returns what the command writes to standard output, or an empty string if it cannot be started.
// Error text is included only where the command redirects it with 2>&1, and the exit status is
// dropped.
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

class MetaCanvasGtk : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to be set before GTK starts, as it keeps the accessibility bridge from loading. The last
    // argument 0 leaves a value from the environment in place.
    setenv("NO_AT_BRIDGE", "1", 0);
    if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display (run under xvfb-run)";
    char tmpl[] = "/tmp/qv_metaprint_XXXXXX";
    // mkdtemp writes the final name into its argument, so the template must be a writable array.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    FDir = tmpl;
    try {
      FPrinter.SelectPrinter(u"Print to File");
    } catch (const fmx::EPrinter&) {
      GTEST_SKIP() << "GTK's file printer is not installed";
    }
  }
  void TearDown() override {
    // TearDown also runs after a skip in SetUp. Without a display FDir is still empty and there is
    // nothing to remove.
    if (!FDir.empty()) {
      ASSERT_EQ(system(("rm -rf '" + FDir + "'").c_str()), 0);
    }
  }
  // Pages in the given orientations, each with a box and the text "Seite N".
  void Record(THtMetaCanvasFMX& C, const std::string& orientations) {
    // Held by the fixture instead of a local, so the fonts outlive Record and are still there when
    // the pages are printed.
    Fonts.reset(C.CreateFontCollection());
    THtFont* F = Fonts->GetFont(u"DejaVu Sans", {}, {}, 24);
    for (size_t p = 0; p < orientations.size(); ++p) {
      TCSSOrientation o = orientations[p] == 'L' ? coLandscape : coPortrait;
      if (p == 0)
        C.BeginPaging(210, 297, 96, o);
      else
        C.NewPage(o);
      THtCanvasScene S;
      S.Init(TRect(0, 0, 794, 1123), nullptr);
      C.BeginScene(S);
      std::unique_ptr<THtBrush> B(C.BrushClass()->Create(0xFF2050A0));
      C.FillRectangle(B.get(), 96, 96, 200, 100);
      THtTextStyle T;
      T.Color = 0xFF000000;
      C.DrawString(u"Seite " + rtl::IntToStr(int32_t(p) + 1), TRectF(96, 240, 500, 270), F, T, 1, -1);
      C.EndScene();
    }
    C.EndPaging();
  }
  // Gives one "width x height" line in points per page of the printed file, so a single string
  // comparison checks both the number of pages and their sizes.
  std::string PrintAndRead(THtMetaCanvasFMX& C, const std::string& name) {
    std::string file = FDir + "/" + name;
    FPrinter.SetOutputFile(rtl::UTF8ToUTF16(file));
    EXPECT_TRUE(PrintMetaPages(C, nullptr, u"Quorvel Druck", FPrinter));
    if (!rtl::FileExists(rtl::UTF8ToUTF16(file))) return "no file";
    // With a page range pdfinfo reports a size for each page instead of one for the document.
    // Other lines that begin with "Page" fail the sscanf pattern and are passed over.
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
  // Converts device pixels to points: 2550 pixels at 300 dpi are 2550 x 72 / 300 = 612. The
  // printer is left in the orientation asked for.
  std::string PagePoints(fmx::TPrinterOrientation o) {
    FPrinter.SetOrientation(o);
    rtl::TPoint dpi = FPrinter.ActivePrinter()->ActiveDPI();
    return std::to_string(std::lround(FPrinter.PageWidth() * 72.0 / dpi.X)) + " x " +
           std::to_string(std::lround(FPrinter.PageHeight() * 72.0 / dpi.Y)) + "\n";
  }
  std::string FDir;
  fmx::TGtkPrinter FPrinter;
  std::unique_ptr<THtFontCollection> Fonts;
};

TEST_F(MetaCanvasGtk, VectorPagesKeepTheirText) {
  std::string portrait = PagePoints(fmx::poPortrait);
  THtMetaCanvasFMX C;
  Record(C, "PP");
  EXPECT_EQ(PrintAndRead(C, "vector.pdf"), portrait + portrait);
  std::string text = Shell("pdftotext '" + FDir + "/vector.pdf' - 2>&1");
  EXPECT_NE(text.find("Seite 1"), std::string::npos) << text;
  EXPECT_NE(text.find("Seite 2"), std::string::npos) << text;
  // The third column of the listing is the kind of picture. Zero rows of kind image mean that
  // nothing on the pages was turned into pixels.
  EXPECT_EQ(Shell("pdfimages -list '" + FDir + "/vector.pdf' | awk '$3 == \"image\"' | wc -l"), "0\n");
  // The run recorded at CSS pixel (96, 240) starts one inch from the left, 2.5 inches down.
  std::string word = Shell("pdftotext -f 1 -l 1 -bbox '" + FDir + "/vector.pdf' - | grep -m1 '>Seite<'");
  double x = 0, y = 0;
  ASSERT_EQ(sscanf(word.c_str(), " <word xMin=\"%lf\" yMin=\"%lf\"", &x, &y), 2) << word;
  // 96 CSS pixels are 72 points and 240 are 180. The tolerance of one point leaves room for
  // rounding.
  EXPECT_NEAR(x, 72, 1);
  EXPECT_NEAR(y, 180, 1);
}

TEST_F(MetaCanvasGtk, BitmapPagesAreOnePictureEach) {
  std::string landscape = PagePoints(fmx::poLandscape);
  THtMetaCanvasFMX C;
  Record(C, "LL");
  C.SetPrintAsBitmap(true);
  EXPECT_EQ(PrintAndRead(C, "bitmap.pdf"), landscape + landscape);
  // One picture for each of the two pages. The text search below finds nothing, since the letters
  // are now part of those pictures.
  EXPECT_EQ(Shell("pdfimages -list '" + FDir + "/bitmap.pdf' | awk '$3 == \"image\"' | wc -l"), "2\n");
  EXPECT_EQ(Shell("pdftotext '" + FDir + "/bitmap.pdf' - 2>&1 | grep -c Seite"), "0\n");
}

}  // namespace
}  // namespace qv
