// Layout and painting of real pages: each page is parsed, styled and laid out at 800 px with
// the screen canvas's text metrics, then painted whole (at most 16384 px tall) onto a cairo
// image surface through the screen canvas, with the paint extents of the layout as the document
// panel paints; "render/" times both (the extents made after each layout), "paint/" the paint
// alone on a document laid out once. One thread. Beside each page litehtml lays out ("litehtml-render/")
// and draws ("litehtml-paint/") the same text onto a cairo image surface of the same size through
// a container that measures with pango and draws with cairo (bench/peers), styled by the same
// user-agent sheet.
//
// Pages: every *.html of $QV_CORPUS/html (else ../shared/corpus/html beside the sources) and
// the Node.js API page /usr/share/doc/nodejs/api/all.html when installed (not in a quick run).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "canvas/canvas_fmx.h"
#include "css/css_user_agent_sheet.h"
#include "elements/element_kinds.h"
#include "fonts/font_service.h"
#include "layout/document.h"
#include "layout/element_paint.h"
#include "rtl/codepage.h"
#include "quick.h"

#ifdef QV_HAVE_LITEHTML
#include <cairo.h>
#include <litehtml/litehtml.h>

#include "peers/litehtml_cairo_container.h"

// Text is measured with the screen canvas, as in the program.
static const bool kScreenCanvas = (qv::UseScreenCanvasClass(), true);
#endif

namespace {

std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

std::vector<std::filesystem::path> Pages() {
  std::vector<std::filesystem::path> r;
  const char* corpus = std::getenv("QV_CORPUS");
  std::filesystem::path d = corpus && *corpus ? std::filesystem::path(corpus) / "html"
                                              : std::filesystem::path(QV_SOURCE_DIR) / "../shared/corpus/html";
  std::error_code ec;
  if (std::filesystem::is_directory(d, ec))
    for (auto& e : std::filesystem::directory_iterator(d, ec))
      if (e.path().extension() == ".html") r.push_back(e.path());
  std::sort(r.begin(), r.end());
  if (!qvbench::Quick() && std::filesystem::exists("/usr/share/doc/nodejs/api/all.html"))
    r.push_back("/usr/share/doc/nodejs/api/all.html");
  return r;
}

void LayOut(qv::THtDocument& Doc, const std::string& Bytes) {
  Doc.Parse(rtl::DecodeText(reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size()));
  Doc.CalcSize(800, 600);
}

// Painted as the document panel paints the screen: with the paint extents of the layout.
void Paint(qv::THtDocument& Doc, const qv::TPaintExtents& Extents) {
  int32_t h = int32_t(std::min(16384.0f, std::max(1.0f, std::ceil(Doc.OuterRect.Bottom))));
  qv::THtBitmapFMX bmp(800, h, false);
  qv::THtCanvasFMX c;
  qv::THtCanvasScene s;
  s.Init(qv::TRect(0, 0, 800, h), nullptr);
  s.Bitmap = &bmp;
  c.BeginScene(s);
  qv::TPaintOptions o;
  o.View = rtl::TRectF(0, 0, 800, float(h));
  o.Extents = &Extents;
  qv::PaintDocument(Doc, c, o);
  c.EndScene();
}

void BM_Render(benchmark::State& State, std::filesystem::path Path) {
  const std::string bytes = ReadFile(Path);
  for (auto _ : State) {
    qv::THtDocument doc;
    LayOut(doc, bytes);
    qv::TPaintExtents extents(doc);
    Paint(doc, extents);
  }
}

void BM_Paint(benchmark::State& State, std::filesystem::path Path) {
  const std::string bytes = ReadFile(Path);
  qv::THtDocument doc;
  LayOut(doc, bytes);
  const qv::TPaintExtents extents(doc);  // once per layout, as the panel makes them
  for (auto _ : State) Paint(doc, extents);
  State.counters["height"] = doc.OuterRect.Bottom;
  State.counters["threads"] = 1;
}

#ifdef QV_HAVE_LITEHTML

// The page as litehtml reads it: decoded as ours decodes it, written as UTF-8.
std::string Utf8Of(const std::string& Bytes) {
  return rtl::UTF16ToUTF8(rtl::DecodeText(reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size()));
}

void LitehtmlPaint(litehtml::document& Doc) {
  const int h = std::min(16384, std::max(1, Doc.height()));
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 800, h);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  litehtml::position clip(0, 0, 800, h);
  Doc.draw(reinterpret_cast<litehtml::uint_ptr>(cr), 0, 0, &clip);
  cairo_surface_flush(s);
  cairo_destroy(cr);
  cairo_surface_destroy(s);
}

void BM_LitehtmlRender(benchmark::State& State, std::filesystem::path Path) {
  const std::string text = Utf8Of(ReadFile(Path));
  TCairoContainer container(800, 600);
  for (auto _ : State) {
    litehtml::document::ptr doc = litehtml::document::createFromUTF8(text.c_str(), &container, &LitehtmlContext());
    doc->render(800);
    LitehtmlPaint(*doc);
  }
}

void BM_LitehtmlPaint(benchmark::State& State, std::filesystem::path Path) {
  const std::string text = Utf8Of(ReadFile(Path));
  TCairoContainer container(800, 600);
  litehtml::document::ptr doc = litehtml::document::createFromUTF8(text.c_str(), &container, &LitehtmlContext());
  doc->render(800);
  for (auto _ : State) LitehtmlPaint(*doc);
  State.counters["height"] = doc->height();
}
#endif

}  // namespace

int main(int argc, char** argv) {
  // As the program and qvtool start: tables, forms, SVG and MathML lay out as themselves.
  qv::StartFontService();
  qv::RegisterElementKinds();
  for (const auto& p : Pages()) {
    benchmark::RegisterBenchmark(("render/" + p.filename().string()).c_str(), BM_Render, p)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("paint/" + p.filename().string()).c_str(), BM_Paint, p)
        ->Unit(benchmark::kMillisecond);
#ifdef QV_HAVE_LITEHTML
    benchmark::RegisterBenchmark(("litehtml-render/" + p.filename().string()).c_str(), BM_LitehtmlRender, p)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("litehtml-paint/" + p.filename().string()).c_str(), BM_LitehtmlPaint, p)
        ->Unit(benchmark::kMillisecond);
#endif
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
