// PDF output beside cairo's PDF surface: a 500-page document of 60 text lines per page in
// Liberation Serif and Sans, rectangles, a gradient and a JPEG, written into memory -- ours
// through the pages of the PDF exporter's document, cairo through
// cairo_pdf_surface_create_for_stream with FreeType faces of the same font files (the same
// glyph numbers and advances). One thread; the file sizes are reported as counters.
#include <benchmark/benchmark.h>

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>
#include <string>

#include "canvas/path.h"
#include "fonts/glyph_run.h"
#include "formats/pdf/pdf_export.h"
#include "rtl/files.h"
#include "rtl/numbers.h"
#include "fonts/opentype_font.h"
#include "quick.h"
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace qv;

namespace {

constexpr int Pages = 500, Lines = 60;
const char* const SerifFile = "/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf";
const char* const SansFile = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";

// Depends on the line number alone, so each page repeats the same 60 strings. The ü keeps the text
// from being pure ASCII.
String LineText(int i) {
  return u"Zeile " + rtl::IntToStr(i) + u": Der schnelle braune Fuchs springt über den faulen Hund.";
}

TBytes Jpeg() {
  return rtl::ReadAllBytes(rtl::UTF8ToUTF16(std::string(QV_SOURCE_DIR) + "/tests/tools/fixtures/progressive.jpg"));
}

void BM_PDFCanvas(benchmark::State& State) {
  TBytes J = Jpeg();
  size_t Size = 0;
  for (auto _ : State) {
    // A fresh document per iteration puts font lookup, picture loading and page building inside
    // the timed part; only the JPEG file is read beforehand.
    qv::TPDFExportDocument A;
    // The picture is listed once, as an exporter lists a document's pictures.
    THtImage* Pic = A.Images().Items(A.Images().Add(std::unique_ptr<THtImagePDF>(
        static_cast<THtImagePDF*>(THtImage::CreateFromBytes(J, THtImagePDF::ClassRef())))));
    THtFont* Serif = A.FontCollection().GetFont(u"Liberation Serif", {}, {}, 14);
    THtFont* Sans = A.FontCollection().GetFont(u"Liberation Sans", {}, {}, 14);
    THtTextStyle St;
    St.Color = 0xFF000000;
    THtBrush Fill(0xFFDDEEFF);
    THtBrush Grad(TRectF(40, 1000, 740, 1080), 0xFF0000FF, 0xFFFFFF00, 90, TRectF(40, 1000, 740, 1080));
    Grad.Kind = hbGradient;
    Grad.SetGradientColors({0, 1}, {0xFF0000FF, 0xFFFFFF00});
    for (int p = 0; p < Pages; ++p) {
      THtPDFCanvas* C = A.AddPage(210, 297).PDFCanvas.get();
      THtCanvasScene S;
      // The scene is A4 at 96 dpi: 210 mm / 25.4 * 96 = 793.7, rounded to 794, and 297 mm gives
      // 1123.
      S.Init(TRect(0, 0, 794, 1123), nullptr);
      C->BeginScene(S);
      for (int l = 0; l < Lines; ++l) {
        float y = 40 + l * 15.0f;
        if (l % 10 == 0) C->FillRectangle(&Fill, 40, y, 700, 15);
        C->DrawString(LineText(l), TRectF(40, y, 740, y + 15), l % 2 ? Sans : Serif, St, 1, -1);
      }
      C->FillRectangle(&Grad, 40, 1000, 700, 80);
      C->DrawImage(Pic, TRectF(600, 940, 700, 990), 1);
      C->EndScene();
    }
    rtl::TBytesStream Out;
    A.WritePDF(Out);
    Size = size_t(Out.Size());
    benchmark::DoNotOptimize(Size);
  }
  State.counters["bytes"] = double(Size);
}

// Cairo's write callback: appends each chunk to the std::string passed as closure, which must
// therefore outlive the surface's last write.
cairo_status_t Append(void* Closure, const unsigned char* Data, unsigned int Length) {
  static_cast<std::string*>(Closure)->append(reinterpret_cast<const char*>(Data), Length);
  return CAIRO_STATUS_SUCCESS;
}

void BM_CairoPDF(benchmark::State& State) {
  FT_Library Lib;
  FT_Init_FreeType(&Lib);
  FT_Face FSerif, FSans;
  if (FT_New_Face(Lib, SerifFile, 0, &FSerif) || FT_New_Face(Lib, SansFile, 0, &FSans)) {
    State.SkipWithError("Liberation fonts not found");
    return;
  }
  // The same font objects give glyph numbers and advances, as our run does.
  TOTFFont OSerif, OSans;
  OSerif.LoadFromBytes(rtl::ReadAllBytes(rtl::UTF8ToUTF16(SerifFile)));
  OSans.LoadFromBytes(rtl::ReadAllBytes(rtl::UTF8ToUTF16(SansFile)));
  TBytes J = Jpeg();
  size_t Size = 0;
  for (auto _ : State) {
    std::string Out;
    // The size is in points: 794 * 0.75 = 595.5 and 1123 * 0.75 = 842.25, the same page as the
    // other benchmark's scene.
    cairo_surface_t* Surf = cairo_pdf_surface_create_for_stream(Append, &Out, 595.5, 842.25);
    cairo_t* cr = cairo_create(Surf);
    cairo_font_face_t* CSerif = cairo_ft_font_face_create_for_ft_face(FSerif, 0);
    cairo_font_face_t* CSans = cairo_ft_font_face_create_for_ft_face(FSans, 0);
    // The pixels are never drawn to; the PDF surface can embed the attached JPEG data instead. The
    // 32 x 32 size still counts, as the scaling at the paint below is derived from it.
    cairo_surface_t* Img = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 32, 32);
    // Cairo keeps the pointer and calls free on it when the data is released, so it needs its own
    // malloc copy and not J's buffer.
    unsigned char* Mime = static_cast<unsigned char*>(malloc(J.size()));
    memcpy(Mime, J.data(), J.size());
    cairo_surface_set_mime_data(Img, CAIRO_MIME_TYPE_JPEG, Mime, J.size(), free, Mime);
    cairo_pattern_t* Lin = cairo_pattern_create_linear(40, 0, 740, 0);
    cairo_pattern_add_color_stop_rgb(Lin, 0, 0, 0, 1);
    cairo_pattern_add_color_stop_rgb(Lin, 1, 1, 1, 0);
    std::vector<cairo_glyph_t> G;
    for (int p = 0; p < Pages; ++p) {
      cairo_save(cr);
      // Turns 96 dpi units into points, so the drawing below can use the same coordinates as
      // BM_PDFCanvas; x = 40 lands at 30 pt.
      cairo_scale(cr, 0.75, 0.75);
      for (int l = 0; l < Lines; ++l) {
        float y = 40 + l * 15.0f;
        if (l % 10 == 0) {
          cairo_set_source_rgb(cr, 0xDD / 255.0, 0xEE / 255.0, 1);
          cairo_rectangle(cr, 40, y, 700, 15);
          cairo_fill(cr);
        }
        // The layout font and the cairo face must switch together, because glyph numbers only hold
        // within one font file.
        TOTFFont& O = l % 2 ? OSans : OSerif;
        cairo_set_font_face(cr, l % 2 ? CSans : CSerif);
        cairo_set_font_size(cr, 14);
        THtLayout L;
        BuildLayout(&O, LineText(l), L, 14);
        ApplyLayoutFeatures(&O, L);
        G.clear();
        // Scale turns font units into page units: with 2048 units per em, an advance of 1024
        // becomes 7.
        double x = 40, Scale = 14.0 / O.UnitsPerEm();
        for (const THtLayoutGlyph& g : L.Glyphs) {
          // Cairo places glyphs on the baseline, here 11 below the line's top. XOffset shifts this
          // glyph alone; the pen moves by the advance.
          G.push_back({g.Glyph, x + g.XOffset * Scale, y + 11});
          x += g.Advance * Scale;
        }
        // Needed on each line, since a band may have left its fill colour as the source.
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_show_glyphs(cr, G.data(), int(G.size()));
      }
      cairo_rectangle(cr, 40, 1000, 700, 80);
      cairo_set_source(cr, Lin);
      cairo_fill(cr);
      cairo_save(cr);
      cairo_translate(cr, 600, 940);
      // Stretches the 32 x 32 image to 100 x 50, the rectangle that BM_PDFCanvas gives DrawImage.
      cairo_scale(cr, 100.0 / 32, 50.0 / 32);
      cairo_set_source_surface(cr, Img, 0, 0);
      cairo_paint(cr);
      cairo_restore(cr);
      // Undoes the 0.75 scale, which show_page does not reset; otherwise page two would be drawn
      // at 0.5625.
      cairo_restore(cr);
      cairo_show_page(cr);
    }
    cairo_pattern_destroy(Lin);
    cairo_surface_destroy(Img);
    cairo_destroy(cr);
    // Finishing writes the rest of the PDF through Append, so Out.size() is complete only after
    // this.
    cairo_surface_finish(Surf);
    cairo_surface_destroy(Surf);
    cairo_font_face_destroy(CSerif);
    cairo_font_face_destroy(CSans);
    Size = Out.size();
    benchmark::DoNotOptimize(Size);
  }
  State.counters["bytes"] = double(Size);
  FT_Done_Face(FSerif);
  FT_Done_Face(FSans);
  FT_Done_FreeType(Lib);
}

BENCHMARK(BM_PDFCanvas)->Unit(benchmark::kMillisecond)->Iterations(qvbench::Iterations(3));
BENCHMARK(BM_CairoPDF)->Unit(benchmark::kMillisecond)->Iterations(qvbench::Iterations(3));

}  // namespace

BENCHMARK_MAIN();
