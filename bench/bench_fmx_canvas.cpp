// The screen canvas painting a recorded page beside cairo drawn directly: a generated page of
// 20,000 drawing calls (rectangles, rounded rectangles, ellipses, dashed outlines, lines, icon
// paths, text runs in two fonts measured by pango, clips, transforms, nested states) recorded
// once by the meta canvas, then played by THtCanvasFMX onto a 1588 x 2246 image surface
// (screen scale 2), and the same calls made straight on a cairo_t of that size (text through
// pango layouts of the same fonts). Also a 40-pixel scroll blit beside a full repaint. One
// thread throughout.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <memory>
#include <vector>

#include "canvas/canvas_fmx.h"
#include "canvas/meta_canvas.h"
#include "canvas/meta_records.h"

using namespace qv;

namespace {

// Outlines in SVG path syntax, parsed once while the page is recorded. They are picked with `n %
// 4`, so the table must keep at least four entries.
const char16_t* const Icons[] = {
    u"M12 2C6.48 2 2 6.48 2 12s4.48 10 10 10 10-4.48 10-10S17.52 2 12 2zm1 15h-2v-6h2v6zm0-8h-2V7h2v2z",
    u"M10 20v-6h4v6h5v-8h3L12 3 2 12h3v8z",
    u"M19 6.41L17.59 5 12 10.59 6.41 5 5 6.41 10.59 12 5 17.59 6.41 19 12 13.41 17.59 19 19 17.59 13.41 12z",
    u"M12 21.35l-1.45-1.32C5.4 15.36 2 12.28 2 8.5 2 5.42 4.42 3 7.5 3c1.74 0 3.41.81 4.5 2.09C13.09 3.81 "
    u"14.76 3 16.5 3 19.58 3 22 5.42 22 8.5c0 3.78-3.4 6.86-8.55 11.54L12 21.35z",
};

// Keeps the fonts and the recording canvas together with the list taken from that canvas, so what
// the list was recorded with lives as long as the list.
struct TPage {
  std::unique_ptr<THtFontCollection> Fonts;
  THtMetaCanvas Canvas;
  THtMetaList* List = nullptr;
  int32_t Calls = 0;
};

// The view in page units: A4 at 96 dpi is 210 / 25.4 * 96 = 793.7 by 1122.5, rounded up to 794 x
// 1123. At scale 2 that is the 1588 x 2246 of the surfaces below. Recording and both ways of
// playing start from this scene.
THtCanvasScene PageScene() {
  THtCanvasScene S;
  S.Init(TRect(0, 0, 794, 1123), nullptr);
  return S;
}

// Records on the first call and then returns the same page, which is never freed. The benchmarks
// call it ahead of their timed loops, so the recording is not measured.
TPage& Page() {
  static TPage* P = [] {
    auto* p = new TPage();
    // The meta canvas takes its pens, brushes and fonts from the reference canvas class, which
    // the program sets at start-up; the page is recorded with the screen canvas's, as there.
    UseScreenCanvasClass();
    const THtCanvasClass* Ref = THtCanvasFMX::ClassRef();
    p->Fonts.reset(Ref->CreateFontCollection());
    THtFont* Sans = p->Fonts->GetFont(u"DejaVu Sans", {}, {}, 13);
    THtFont* Serif = p->Fonts->GetFont(u"Liberation Serif", THtFontStyles{hfsBold}, {}, 18);
    std::vector<std::unique_ptr<THtPath>> Paths;
    for (const char16_t* d : Icons) {
      Paths.emplace_back(Ref->PathClass()->Create());
      Paths.back()->Parse(d);
    }
    THtMetaCanvas& C = p->Canvas;
    C.BeginPaging(210, 297, 96, coPortrait);
    C.BeginScene(PageScene());
    THtTextStyle TS;
    TS.Color = 0xFF202020;
    std::unique_ptr<THtPen> Dash(C.PenClass()->Create(0xFF0000AA, 1.5f));
    Dash->SetStyle(hpsDash);
    const char16_t* const Words[] = {u"Dateibetrachter", u"Rechnung", u"Seite", u"Übersicht", u"Betrag 12,50 €"};
    int32_t n = 0, depth = 0;
    uint32_t seed = 7;
    // A linear congruential generator wrapping at 32 bits, with a fixed seed so that every run
    // records the same page. The low 8 bits are dropped because they repeat with short periods.
    // From seed 7 the next state is 1025555898, which shifted is 4006077, so the first rnd(700)
    // gives 677.
    auto rnd = [&](int m) {
      seed = seed * 1664525u + 1013904223u;
      return int((seed >> 8) % uint32_t(m));
    };
    // The brush or pen lives until the end of the statement that asks for it, so it is freed as
    // soon as the drawing call has returned.
    auto brush = [&](uint32_t c) { return std::unique_ptr<THtBrush>(C.BrushClass()->Create(c)); };
    auto pen = [&](uint32_t c, float w) { return std::unique_ptr<THtPen>(C.PenClass()->Create(c, w)); };
    // n counts canvas calls, not rounds: a branch adds as many as it makes, and n also selects the
    // next branch. Changing an increment therefore changes both the reported count and the mix of
    // drawing.
    while (n < 20000) {
      float x = float(rnd(700)), y = float(rnd(1050));
      uint32_t col = 0xFF000000 | uint32_t(rnd(0xFFFFFF));
      switch (n % 20) {
        case 0:
          if ((n / 20) % 6 < 3 && depth < 3) {
            C.SaveState();
            ++depth;
            C.TranslateTransform(float(rnd(20)), float(rnd(20)));
            C.IntersectClip(TRectF(float(rnd(40)), float(rnd(40)), 780, 1100));
            n += 3;
          } else if (depth > 0) {
            C.RestoreState();
            --depth;
            ++n;
          } else {
            C.ScaleTransform(1, 1.0001f);
            ++n;
          }
          break;
        case 1: C.FillRectangle(brush(col).get(), x, y, 8, 8); ++n; break;
        case 2: case 3: case 4:
          C.FillRectangle(brush(col).get(), x, y, float(10 + rnd(80)), float(5 + rnd(40)));
          ++n;
          break;
        case 5: C.FillRoundRect(brush(col).get(), TRectF(x, y, x + 60, y + 30), 4, 4); ++n; break;
        case 6: C.RoundRect(pen(col, 1).get(), TRectF(x, y, x + 50, y + 20), 3, 3); ++n; break;
        case 7: C.FillEllipse(brush(col).get(), x, y, 20, 12); ++n; break;
        case 8: C.DrawEllipse(Dash.get(), x, y, 30, 30); ++n; break;
        case 9: case 10:
          C.DrawLine(pen(col, float(1 + rnd(3))).get(), x, y, x + float(rnd(100)), y + float(rnd(100)));
          ++n;
          break;
        case 11: case 12:
          C.SaveState();
          // The icon's own coordinates start near the origin, so it is moved to x, y by a
          // transform, and the saved state keeps that shift from reaching later calls.
          C.TranslateTransform(x, y);
          C.FillPath(brush(col).get(), Paths[size_t(n % 4)].get());
          C.RestoreState();
          n += 4;
          break;
        case 13: C.DrawPath(pen(col, 1).get(), Paths[size_t(n % 4)].get()); ++n; break;
        case 14: case 15: case 16: case 17: {
          // Odd n takes the bold serif font, even n the sans.
          THtFont* F = (n & 1) ? Serif : Sans;
          const char16_t* w = Words[rnd(5)];
          C.DrawString(w, TRectF(x, y, x + 200, y + F->Height()), F, TS, 1, -1);
          ++n;
          break;
        }
        default:
          C.SaveState();
          C.RotateTransform(float(rnd(10)) - 5);
          C.FillRectangle(brush(col).get(), x, y, 30, 10);
          C.RestoreState();
          n += 4;
          break;
      }
    }
    while (depth-- > 0) C.RestoreState();
    // The scene is closed before the paging, and page 0 is read only after both.
    C.EndScene();
    C.EndPaging();
    p->List = C.MetaPage(0)->Meta;
    // The last group can pass the limit: at n = 19,998 it adds 4 and leaves 20,002. The closing
    // restores are not counted.
    p->Calls = n;
    return p;
  }();
  return *P;
}

// The same calls straight on a cairo context; text through one pango layout per font.
class TCairoCanvas : public THtCanvas {
 public:
  // Borrows the cairo context without taking a reference. The pango context picks up the
  // transformation in force now, so the caller must scale first. Metric and outline hinting are
  // off, so glyph shapes and advances are not fitted to the pixel grid. Pango copies the options,
  // so they can be destroyed at once.
  explicit TCairoCanvas(cairo_t* ACr) : cr(ACr) {
    Ctx = pango_cairo_create_context(cr);
    cairo_font_options_t* O = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(O, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(O, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(Ctx, O);
    cairo_font_options_destroy(O);
  }
  // The screen canvas's tool classes: the recorded fonts (and paths) are used as they are, so
  // the text is drawn here too (a base canvas has no font collection and would drop it).
  const THtCanvasClass* ClassType() const override { return THtCanvasFMX::ClassRef(); }
  ~TCairoCanvas() override {
    for (auto& L : Layouts.v) g_object_unref(L.second);
    g_object_unref(Ctx);
  }
  // Splits 0xAARRGGBB into cairo's 0 to 1 range: 0xFF0000AA becomes red 0, green 0, blue 170 / 255
  // = 0.67 and alpha 1.
  void Color(uint32_t c) {
    cairo_set_source_rgba(cr, (c >> 16 & 255) / 255.0, (c >> 8 & 255) / 255.0, (c & 255) / 255.0, (c >> 24) / 255.0);
  }
  // Strokes the current path, which cairo then clears, so the next shape starts afresh. The dash
  // is scaled by the pen width: 1.5 gives 4.5 on and 1.5 off. The other branch has to reset it,
  // since cairo keeps a dash until it is changed.
  void Stroke(THtPen* P) {
    Color(P->Color());
    cairo_set_line_width(cr, P->Width());
    if (P->Style() == hpsDash) {
      double d[2] = {3.0 * P->Width(), 1.0 * P->Width()};
      cairo_set_dash(cr, d, 2, 0);
    } else {
      cairo_set_dash(cr, nullptr, 0, 0);
    }
    cairo_stroke(cr);
  }
  // The cast is unchecked and holds because the page's paths were created by the screen canvas's
  // path class. AppendTo adds to the current path, so that is emptied first.
  void Trace(const THtPath* Path) {
    auto* F = static_cast<const THtPathFMX*>(Path);
    cairo_new_path(cr);
    F->Path.AppendTo(cr);
  }
  void DrawPath(THtPen* Pen, const THtPath* Path) override {
    Trace(Path);
    Stroke(Pen);
  }
  void FillPath(THtBrush* Brush, const THtPath* Path) override {
    Trace(Path);
    Color(Brush->Color());
    cairo_fill(cr);
  }
  void DrawLine(THtPen* Pen, float x1, float y1, float x2, float y2) override {
    cairo_move_to(cr, x1, y1);
    cairo_line_to(cr, x2, y2);
    Stroke(Pen);
  }
  // Builds a unit circle under a scale of half the width and height: 20 x 12 is scaled by 10 and 6
  // about its centre. The restore comes before the caller strokes, as the pen would otherwise be
  // stretched too; the path itself survives it. Neither size may be 0, which cairo rejects as an
  // invalid matrix.
  void Ellipse(float X, float Y, float w, float h) {
    cairo_save(cr);
    cairo_translate(cr, X + w / 2, Y + h / 2);
    cairo_scale(cr, w / 2, h / 2);
    cairo_new_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
  }
  void FillEllipse(THtBrush* Brush, float X, float Y, float w, float h) override {
    Ellipse(X, Y, w, h);
    Color(Brush->Color());
    cairo_fill(cr);
  }
  void DrawEllipse(THtPen* Pen, float X, float Y, float w, float h) override {
    Ellipse(X, Y, w, h);
    Stroke(Pen);
  }
  void FillRectangle(THtBrush* Brush, float X, float Y, float w, float h) override {
    cairo_rectangle(cr, X, Y, w, h);
    Color(Brush->Color());
    cairo_fill(cr);
  }
  // The path is inset by half the pen width so the stroke stays inside the box: a pen 2 wide on 50
  // x 20 traces 48 x 18, starting 1 in from the corner.
  void DrawRectangle(THtPen* Pen, float X, float Y, float w, float h) override {
    float W = Pen->Width();
    cairo_rectangle(cr, X + W / 2, Y + W / 2, w - W, h - W);
    Stroke(Pen);
  }
  // Four quarter arcs clockwise from the top right, with angles growing downwards as y does. Cairo
  // joins each arc to the one before with a straight side, and closing the path draws the top
  // edge.
  void Rounded(const TRectF& R, float r) {
    cairo_new_path(cr);
    cairo_arc(cr, R.Right - r, R.Top + r, r, -M_PI / 2, 0);
    cairo_arc(cr, R.Right - r, R.Bottom - r, r, 0, M_PI / 2);
    cairo_arc(cr, R.Left + r, R.Bottom - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, R.Left + r, R.Top + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
  }
  // Only the horizontal radius is used, here and in the fill; the recorded page passes equal
  // radii.
  void RoundRect(THtPen* Pen, const TRectF& R, float RadiusX, float) override {
    Rounded(R, RadiusX);
    Stroke(Pen);
  }
  void FillRoundRect(THtBrush* Brush, const TRectF& R, float RadiusX, float) override {
    Rounded(R, RadiusX);
    Color(Brush->Color());
    cairo_fill(cr);
  }
  void DrawString(const String& s, const TRectF& R, THtFont* Font, const THtTextStyle& TS, int32_t AFirstChar,
                  int32_t ALength) override {
    // One layout per font, set up at its first use and then given only new text. The reference
    // points into a vector, so it must not be kept across another lookup, which may move the
    // entries.
    PangoLayout*& L = Layouts[Font];
    if (!L) {
      L = pango_layout_new(Ctx);
      PangoFontDescription* D = pango_font_description_new();
      pango_font_description_set_family(D, rtl::UTF16ToUTF8(Font->RealName).c_str());
      // Pango sizes are in units of 1/1024, so a height of 18 is passed as 18,432.
      pango_font_description_set_absolute_size(D, Font->Height() * PANGO_SCALE);
      pango_font_description_set_weight(D, Font->Style().Contains(hfsBold) ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
      pango_layout_set_font_description(L, D);
      pango_font_description_free(D);
    }
    // AFirstChar counts from 1. A length of -1, as the page passes, turns into the largest size_t,
    // and substr then takes the rest of the string.
    std::string t = rtl::UTF16ToUTF8(s.substr(size_t(AFirstChar - 1), size_t(ALength)));
    pango_layout_set_text(L, t.data(), int(t.size()));
    Color(TS.Color);
    cairo_move_to(cr, R.Left, R.Top);
    pango_cairo_show_layout(cr, L);
  }
  // Saving, restoring and transforming go to the base class and to cairo alike, so that the two
  // states stay in step.
  void SaveState() override {
    THtCanvas::SaveState();
    cairo_save(cr);
  }
  void RestoreState() override {
    THtCanvas::RestoreState();
    cairo_restore(cr);
  }
  // Cairo can only narrow a clip; it widens again when an earlier state is restored.
  void IntersectClip(const TRectF& R) override {
    cairo_rectangle(cr, R.Left, R.Top, R.Width(), R.Height());
    cairo_clip(cr);
  }
  void MatrixTransform(const THtMatrixData& M, bool Add) override {
    THtCanvas::MatrixTransform(M, Add);
    cairo_matrix_t m;
    // Cairo takes the values as xx, yx, xy, yy, x0, y0, so a31 and a32 are the translation and x
    // becomes a11 * x + a21 * y + a31.
    cairo_matrix_init(&m, M.a11(), M.a12(), M.a21(), M.a22(), M.a31(), M.a32());
    cairo_transform(cr, &m);
  }
  cairo_t* cr;
  PangoContext* Ctx;
  // A linear search by font pointer, enough for the two fonts of the page. A font not seen before
  // gets a null layout, which tells DrawString to create one.
  struct TMap {
    std::vector<std::pair<THtFont*, PangoLayout*>> v;
    PangoLayout*& operator[](THtFont* f) {
      for (auto& e : v)
        if (e.first == f) return e.second;
      v.emplace_back(f, nullptr);
      return v.back().second;
    }
  } Layouts;
};

void Paint(THtCanvasFMX& C, THtBitmapFMX& B, TPage& P, float ScrollY) {
  THtCanvasScene S = PageScene();
  S.Bitmap = &B;
  S.ScrollY = ScrollY;
  C.BeginScene(S);
  P.List->Play(C, 1);
  C.EndScene();
}

void BM_ScreenCanvasPage(benchmark::State& state) {
  TPage& P = Page();
  // Bitmap and canvas are made once and reused, so the loop times painting alone.
  THtBitmapFMX B(1588, 2246, false);
  THtCanvasFMX C;
  C.SetScreenScale(2);
  for (auto _ : state) Paint(C, B, P, 0);
  state.counters["calls"] = P.Calls;
  state.counters["threads"] = 1;
}
BENCHMARK(BM_ScreenCanvasPage)->Unit(benchmark::kMillisecond);

void BM_CairoDirectPage(benchmark::State& state) {
  TPage& P = Page();
  cairo_surface_t* S = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1588, 2246);
  for (auto _ : state) {
    cairo_t* cr = cairo_create(S);
    cairo_save(cr);
    // Empties the surface of the previous pass. The clear operator is set inside a save and
    // restore, so drawing goes on with the default one.
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_scale(cr, 2, 2);
    {
      // Made anew in each pass, so creating the pango context and one layout per font is timed as
      // well. The block ends the canvas before the cairo context it borrows is destroyed.
      TCairoCanvas C(cr);
      C.BeginScene(PageScene());  // the same view: records outside it are skipped alike
      P.List->Play(C, 1);
      C.EndScene();
    }
    cairo_destroy(cr);
    cairo_surface_flush(S);
  }
  cairo_surface_destroy(S);
  state.counters["calls"] = P.Calls;
  state.counters["threads"] = 1;
}
BENCHMARK(BM_CairoDirectPage)->Unit(benchmark::kMillisecond);

// A 20-pixel scroll at scale 2: 40 device rows move by copy, only the uncovered strip repaints.
void BM_ScreenCanvasScroll40(benchmark::State& state) {
  TPage& P = Page();
  THtBitmapFMX B(1588, 2246, false);
  THtCanvasFMX C;
  C.SetScreenScale(2);
  // Both paints run before the timed loop. Going from 0 to 20 at scale 2 is a shift of 40 device
  // rows.
  Paint(C, B, P, 0);
  Paint(C, B, P, 20);  // makes the back buffer
  for (auto _ : state) Paint(C, B, P, 20);
  state.counters["threads"] = 1;
}
BENCHMARK(BM_ScreenCanvasScroll40)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
