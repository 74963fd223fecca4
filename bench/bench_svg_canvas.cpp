// The SVG canvas beside cairo's SVG surface for the same drawing: a generated page of 20,000
// drawing calls (rectangles, rounded rectangles, ellipses, lines, icon paths, text runs in two
// fonts, clips, transforms, nested states, two pictures) recorded once and played onto each.
// Text is measured by a fixed-metrics reference canvas. Also the meta stream's save and load
// throughput. One thread throughout.
#include <benchmark/benchmark.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <cmath>
#include <memory>
#include <vector>

#include "canvas/font_collection.h"
#include "canvas/meta_canvas.h"
#include "canvas/svg_canvas.h"

using namespace qv;

namespace {

// Fixed metrics: half the font height per character.
class TBenchRefClass : public THtCanvasClass {
 public:
  TBenchRefClass() : THtCanvasClass(u"TBenchRefCanvas", THtCanvas::ClassRef()) {}
  float MeasureString(const String&, THtFont* Font, const THtTextStyle&, float Scale, int32_t,
                      int32_t ALength) const override {
    // Only the length counts, not the characters: ten characters in a font of height 13 at Scale 1
    // give 10 * 13 / 2 = 65. Without a font the height is taken as 16, so 8 per character.
    return float(ALength) * (Font ? Font->Height() : 16) / 2 * Scale;
  }
};
const TBenchRefClass BenchRef;

// A picture that keeps its encoded bytes (PNG) and, for the cairo peer, a decoded surface.
class TBenchImage : public THtImage {
 public:
  TStream* DataStream() override { return &Data; }
  TBytesStream Data;
  cairo_surface_t* Surface = nullptr;
  ~TBenchImage() override {
    if (Surface) cairo_surface_destroy(Surface);
  }
};

// cairo's write callback, for the PNG encoder and the SVG surface. closure is the receiving
// vector, which must live until the last write.
cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
  auto* v = static_cast<std::vector<uint8_t>*>(closure);
  v->insert(v->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

struct TReadCursor {
  const TBytes* B;
  size_t Pos;
};
cairo_status_t ReadBytes(void* closure, unsigned char* data, unsigned int length) {
  auto* c = static_cast<TReadCursor*>(closure);
  // cairo asks for exactly length bytes and cannot take fewer, so a request past the end is an
  // error and leaves Pos where it was.
  if (c->Pos + length > c->B->size()) return CAIRO_STATUS_READ_ERROR;
  std::copy(c->B->begin() + long(c->Pos), c->B->begin() + long(c->Pos + length), data);
  c->Pos += length;
  return CAIRO_STATUS_SUCCESS;
}

// Paints blocks of 8 pixels, encodes them as PNG and decodes that PNG again, so that cairo's
// surface comes from the same bytes the image's stream holds. The surface cuts blocks at its edge:
// 120 by 90 takes 15 by 12 blocks, the last row 2 pixels high.
std::unique_ptr<TBenchImage> MakePicture(int W, int H, uint32_t Seed) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
  cairo_t* cr = cairo_create(s);
  for (int y = 0; y < H; y += 8)
    for (int x = 0; x < W; x += 8) {
      Seed = Seed * 1103515245u + 12345u;
      cairo_set_source_rgb(cr, (Seed >> 8 & 255) / 255.0, (Seed >> 16 & 255) / 255.0, (Seed >> 24) / 255.0);
      cairo_rectangle(cr, x, y, 8, 8);
      cairo_fill(cr);
    }
  cairo_destroy(cr);
  std::vector<uint8_t> png;
  cairo_surface_write_to_png_stream(s, AppendBytes, &png);
  cairo_surface_destroy(s);
  auto I = std::make_unique<TBenchImage>();
  I->Data.WriteBuffer(png.data(), int64_t(png.size()));
  I->Width = W;
  I->Height = H;
  I->Loaded = true;
  I->Format = hifPNG;
  TBytes b(png.begin(), png.end());
  TReadCursor c{&b, 0};
  I->Surface = cairo_image_surface_create_from_png_stream(ReadBytes, &c);
  return I;
}

// Icon outlines in the commands the path parser keeps as records (move, line, curve, close).
const char16_t* const Icons[] = {
    u"M12 2C6.48 2 2 6.48 2 12s4.48 10 10 10 10-4.48 10-10S17.52 2 12 2zm1 15h-2v-6h2v6zm0-8h-2V7h2v2z",
    u"M10 20v-6h4v6h5v-8h3L12 3 2 12h3v8z",
    u"M19 6.41L17.59 5 12 10.59 6.41 5 5 6.41 10.59 12 5 17.59 6.41 19 12 13.41 17.59 19 19 17.59 13.41 12z",
    u"M12 21.35l-1.45-1.32C5.4 15.36 2 12.28 2 8.5 2 5.42 4.42 3 7.5 3c1.74 0 3.41.81 4.5 2.09C13.09 3.81 "
    u"14.76 3 16.5 3 19.58 3 22 5.42 22 8.5c0 3.78-3.4 6.86-8.55 11.54L12 21.35z",
};

struct TPage {
  std::unique_ptr<THtFontCollection> Fonts;
  std::vector<std::unique_ptr<TBenchImage>> Pictures;
  THtMetaCanvas Canvas;
  THtMetaList* List = nullptr;
  // Calls recorded in the loop. Its last turn starts at 19998 and adds four, which leaves 20002;
  // the RestoreState calls after the loop are not counted.
  int32_t Calls = 0;
};

// The generated page: 20,000 drawing calls recorded on a meta canvas.
TPage& Page() {
  // Built on the first call and kept until the process ends. The benchmarks call Page before their
  // timed loop, so the recording is in no figure, and they all work on the same list.
  static TPage* P = [] {
    RefCanvasClass = &BenchRef;
    auto* p = new TPage();
    p->Fonts.reset(BenchRef.CreateFontCollection());
    THtFont* Sans = p->Fonts->GetFont(u"DejaVu Sans", {}, {}, 13);
    THtFont* Serif = p->Fonts->GetFont(u"Liberation Serif", THtFontStyles{hfsBold}, {}, 18);
    Sans->Ascent = 10;
    Serif->Ascent = 14;
    p->Pictures.push_back(MakePicture(64, 48, 1));
    p->Pictures.push_back(MakePicture(120, 90, 2));
    std::vector<std::unique_ptr<THtCustomPath>> Paths;
    for (const char16_t* d : Icons) {
      Paths.push_back(std::make_unique<THtCustomPath>());
      Paths.back()->Parse(d);
    }
    THtMetaCanvas& C = p->Canvas;
    C.BeginPaging(210, 297, 96, coPortrait);
    THtCanvasScene S;
    // 210 by 297 mm at 96 dots per inch is 793.7 by 1122.5 pixels, rounded up. PageScene and the
    // cairo surface repeat these numbers and must change with them.
    S.Init(TRect(0, 0, 794, 1123), nullptr);
    C.BeginScene(S);
    THtTextStyle TS;
    TS.Color = 0xFF202020;
    THtPen Dash(0xFF0000AA, 1.5f);
    Dash.SetStyle(hpsDash);
    const char16_t* const Words[] = {u"Dateibetrachter", u"Rechnung", u"Seite", u"Übersicht", u"Betrag 12,50 €"};
    int32_t n = 0, depth = 0;
    uint32_t seed = 7;
    // Gives 0 to m - 1; m must be above zero. The lowest eight bits are dropped because the low
    // bits of such a generator repeat after a few steps. From 7 the first call makes seed
    // 1025555898, shifted 4006077, so with m = 700 the first x is 677.
    auto rnd = [&](int m) {
      seed = seed * 1664525u + 1013904223u;
      return int((seed >> 8) % uint32_t(m));
    };
    while (n < 20000) {
      float x = float(rnd(700)), y = float(rnd(1050));
      uint32_t col = 0xFF000000 | uint32_t(rnd(0xFFFFFF));
      // n is both the count of recorded calls and the choice of the next drawing, so a case that
      // records four calls also moves four cases on: 11 leads to 15. Changing a case's step
      // changes the mix of the page.
      switch (n % 20) {
        case 0:
          // States nest up to three deep and unwind again; each opens with a shift and a clip.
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
        case 1: {
          THtBrush B(col);
          C.FillRectangle(&B, x, y, 8, 8);
          ++n;
          break;
        }
        case 2: case 3: case 4: {
          THtBrush B(col);
          C.FillRectangle(&B, x, y, float(10 + rnd(80)), float(5 + rnd(40)));
          ++n;
          break;
        }
        case 5: {
          THtBrush B(col);
          C.FillRoundRect(&B, TRectF(x, y, x + 60, y + 30), 4, 4);
          ++n;
          break;
        }
        case 6: {
          THtPen Pn(col, 1);
          C.RoundRect(&Pn, TRectF(x, y, x + 50, y + 20), 3, 3);
          ++n;
          break;
        }
        case 7: {
          THtBrush B(col);
          C.FillEllipse(&B, x, y, 20, 12);
          ++n;
          break;
        }
        case 8:
          C.DrawEllipse(&Dash, x, y, 30, 30);
          ++n;
          break;
        case 9: case 10: {
          THtPen Pn(col, float(1 + rnd(3)));
          C.DrawLine(&Pn, x, y, x + float(rnd(100)), y + float(rnd(100)));
          ++n;
          break;
        }
        case 11: case 12: {
          // The icon outlines lie near the origin, so the shift puts them on the page; the saved
          // state keeps it from adding up from icon to icon. Save, shift, fill and restore count
          // as four calls.
          C.SaveState();
          C.TranslateTransform(x, y);
          THtBrush B(col);
          C.FillPath(&B, Paths[size_t(n % 4)].get());
          C.RestoreState();
          n += 4;
          break;
        }
        case 13: {
          THtPen Pn(col, 1);
          C.DrawPath(&Pn, Paths[size_t(n % 4)].get());
          ++n;
          break;
        }
        case 14: case 15: case 16: case 17: {
          THtFont* F = (n & 1) ? Serif : Sans;
          const char16_t* w = Words[rnd(5)];
          C.DrawString(w, TRectF(x, y, x + 200, y + F->Height()), F, TS, 1, -1);
          ++n;
          break;
        }
        case 18:
          // The two pictures come in turn: n = 18 takes picture 0, n = 418 picture 1. The rotated
          // rectangle below follows with or without one, so a turn with a picture moves n by five.
          if (n % 400 == 18) {
            TBenchImage* I = p->Pictures[size_t(n / 400 % 2)].get();
            C.DrawImage(I, TRectF(x, y, x + float(I->Width), y + float(I->Height)), 1);
            ++n;
          }
          [[fallthrough]];
        default:
          C.SaveState();
          C.RotateTransform(float(rnd(10)) - 5);
          {
            THtBrush B(col);
            C.FillRectangle(&B, x, y, 30, 10);
          }
          C.RestoreState();
          n += 4;
          break;
      }
    }
    while (depth-- > 0) C.RestoreState();
    C.EndScene();
    C.EndPaging();
    p->List = C.MetaPage(0)->Meta;
    p->Calls = n;
    return p;
  }();
  return *P;
}

// Draws on a cairo context (here the SVG surface's).
class TCairoCanvas : public THtCanvas {
 public:
  explicit TCairoCanvas(cairo_t* cr) : cr(cr) {}
  void Color(uint32_t c) {
    // Splits 0xAARRGGBB into cairo's 0 to 1 range: 0xFF0000AA gives blue 170 / 255 = 0.667 at full
    // alpha.
    cairo_set_source_rgba(cr, (c >> 16 & 255) / 255.0, (c >> 8 & 255) / 255.0, (c & 255) / 255.0, (c >> 24) / 255.0);
  }
  // Strokes the path built before the call and, through cairo_stroke, clears it. The dash follows
  // the pen width: width 1.5 gives 4.5 on and 1.5 off. Styles other than hpsDash come out solid.
  void Stroke(THtPen* P) {
    Color(P->Color());
    cairo_set_line_width(cr, P->Width());
    if (P->Style() == hpsDash) {
      double d[2] = {3.0 * P->Width(), 1.0 * P->Width()};
      cairo_set_dash(cr, d, 2, 0);
    } else {
      // The dash is part of cairo's graphics state, so without this a solid pen would inherit the
      // pattern of a dashed one before it.
      cairo_set_dash(cr, nullptr, 0, 0);
    }
    cairo_stroke(cr);
  }
  void Trace(const THtPath* Path) {
    auto* C = Path->CustomPath();
    if (!C) return;
    cairo_new_path(cr);
    for (int32_t i = 0; i < C->Count(); ++i) {
      const THtPathRec& r = C->Recs(i);
      switch (r.Kind) {
        case prMoveTo: cairo_move_to(cr, r.Point.X, r.Point.Y); break;
        case prLineTo: cairo_line_to(cr, r.Point.X, r.Point.Y); break;
        case prCurveTo:
          // One record can hold several curves, each as two control points and an end point. The
          // bound leaves out an incomplete group: with 7 points k takes 0 and 3, and the last
          // point is unused.
          for (size_t k = 0; k + 2 < r.Points.size(); k += 3)
            cairo_curve_to(cr, r.Points[k].X, r.Points[k].Y, r.Points[k + 1].X, r.Points[k + 1].Y, r.Points[k + 2].X,
                           r.Points[k + 2].Y);
          break;
        case prPolyline:
          for (const TPointF& p : r.Points) cairo_line_to(cr, p.X, p.Y);
          break;
        case prCloseFigure: cairo_close_path(cr); break;
        default: break;
      }
    }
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
  // A unit circle under a shifted and scaled matrix: 20 by 12 becomes centre X + 10, Y + 6 with
  // scales 10 and 6. The restore comes before the caller strokes, so the pen keeps an even width;
  // the path survives it, since cairo does not save the path with the state. w and h must not be
  // zero, because a zero scale puts the context in error.
  void Ellipse(float X, float Y, float w, float h) {
    cairo_save(cr);
    cairo_translate(cr, X + w / 2, Y + h / 2);
    cairo_scale(cr, w / 2, h / 2);
    // cairo_arc joins its start to the current point by a line, and cairo_show_text leaves such a
    // point behind, so the old path has to go first.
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
  void DrawRectangle(THtPen* Pen, float X, float Y, float w, float h) override {
    cairo_rectangle(cr, X, Y, w, h);
    Stroke(Pen);
  }
  // Four quarter arcs, clockwise from the top right corner. cairo_arc joins each to the end of the
  // last with a straight line, which makes the right, bottom and left sides; closing the path
  // makes the top.
  void Rounded(const TRectF& R, float r) {
    cairo_new_path(cr);
    cairo_arc(cr, R.Right - r, R.Top + r, r, -M_PI / 2, 0);
    cairo_arc(cr, R.Right - r, R.Bottom - r, r, 0, M_PI / 2);
    cairo_arc(cr, R.Left + r, R.Bottom - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, R.Left + r, R.Top + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
  }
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
    cairo_select_font_face(cr, rtl::UTF16ToUTF8(Font->RealName).c_str(), CAIRO_FONT_SLANT_NORMAL,
                           Font->Style().Contains(hfsBold) ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, Font->Height());
    Color(TS.Color);
    // cairo_show_text starts at the baseline, while R.Top is the top of the line.
    cairo_move_to(cr, R.Left, R.Top + Font->Ascent);
    // AFirstChar counts from 1. A length of -1 becomes the largest size_t, which substr takes as
    // the rest of the string.
    cairo_show_text(cr, rtl::UTF16ToUTF8(s.substr(size_t(AFirstChar - 1), size_t(ALength))).c_str());
  }
  void SaveState() override {
    THtCanvas::SaveState();
    cairo_save(cr);
  }
  void RestoreState() override {
    THtCanvas::RestoreState();
    cairo_restore(cr);
  }
  void IntersectClip(const TRectF& R) override {
    cairo_rectangle(cr, R.Left, R.Top, R.Width(), R.Height());
    cairo_clip(cr);
  }
  void MatrixTransform(const THtMatrixData& M, bool Add) override {
    THtCanvas::MatrixTransform(M, Add);
    cairo_matrix_t m;
    // cairo takes xx, yx, xy, yy, x0, y0, which matches the rows of M in order: x' = a11 x + a21 y
    // + a31 and y' = a12 x + a22 y + a32.
    cairo_matrix_init(&m, M.a11(), M.a12(), M.a21(), M.a22(), M.a31(), M.a32());
    cairo_transform(cr, &m);
  }
  void DrawImage(THtImage* Image, const TRectF& R, float Opacity) override {
    auto* I = static_cast<TBenchImage*>(Image);
    if (!I->Surface) return;
    cairo_save(cr);
    cairo_translate(cr, R.Left, R.Top);
    cairo_set_source_surface(cr, I->Surface, 0, 0);
    // Paints the surface at its own size and uses only the top left corner of R, which fits
    // because the page records rectangles of exactly the picture's size.
    cairo_paint_with_alpha(cr, Opacity);
    cairo_restore(cr);
  }
  cairo_t* cr;
};

THtCanvasScene PageScene() {
  THtCanvasScene S;
  S.Init(TRect(0, 0, 794, 1123), nullptr);
  return S;
}

void BM_SVGCanvas(benchmark::State& state) {
  TPage& P = Page();
  size_t Bytes = 0;
  for (auto _ : state) {
    THtSVGCanvas C;
    C.BeginPaging(210, 297, 96, coPortrait);
    C.BeginScene(PageScene());
    P.List->Play(C, 1);
    C.EndScene();
    String svg = C.SVGPage(0)->SVG + C.Style();
    RawByteString out = rtl::UTF16ToUTF8(svg);
    Bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["calls"] = P.Calls;
  state.counters["svg_bytes"] = double(Bytes);
  state.counters["threads"] = 1;
}
BENCHMARK(BM_SVGCanvas)->Unit(benchmark::kMillisecond);

void BM_CairoSVGSurface(benchmark::State& state) {
  TPage& P = Page();
  size_t Bytes = 0;
  for (auto _ : state) {
    std::vector<uint8_t> out;
    cairo_surface_t* s = cairo_svg_surface_create_for_stream(AppendBytes, &out, 794, 1123);
    cairo_t* cr = cairo_create(s);
    {
      TCairoCanvas C(cr);
      C.BeginScene(PageScene());
      P.List->Play(C, 1);
      C.EndScene();
    }
    // A cairo context keeps its first error and ignores later drawing, so one test after the whole
    // page is enough; it must come before cairo_destroy.
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) state.SkipWithError(cairo_status_to_string(cairo_status(cr)));
    cairo_destroy(cr);
    // The SVG document is complete only after the finish, so the size is read below it.
    cairo_surface_finish(s);
    cairo_surface_destroy(s);
    Bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["calls"] = P.Calls;
  state.counters["svg_bytes"] = double(Bytes);
  state.counters["threads"] = 1;
}
BENCHMARK(BM_CairoSVGSurface)->Unit(benchmark::kMillisecond);

void BM_MetaStreamSave(benchmark::State& state) {
  TPage& P = Page();
  int64_t n = 0;
  for (auto _ : state) {
    TMemoryStream S;
    P.List->SavetoStream(S);
    n = S.Size();
    benchmark::DoNotOptimize(S.Memory());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * n);
  state.counters["stream_bytes"] = double(n);
  state.counters["threads"] = 1;
}
BENCHMARK(BM_MetaStreamSave)->Unit(benchmark::kMillisecond);

void BM_MetaStreamLoad(benchmark::State& state) {
  TPage& P = Page();
  TBytesStream S;
  P.List->SavetoStream(S);
  TBytes B = S.Bytes();
  std::unique_ptr<THtFontCollection> Fonts(BenchRef.CreateFontCollection());
  for (auto _ : state) {
    // The list is built and destroyed inside the loop, so freeing the records is timed with
    // loading them.
    THtMetaList L(true);
    TPointerStream In(B.data(), int64_t(B.size()));
    L.LoadfromStream(In, &BenchRef, Fonts.get());
    benchmark::DoNotOptimize(L.Count());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(B.size()));
  state.counters["threads"] = 1;
}
BENCHMARK(BM_MetaStreamLoad)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
