// Vector paths on real path data: the d attributes of the icon theme's SVG files, parsed and
// joined into a few large figures (each icon moved to its own cell of a grid). Flattening at
// tolerance 0.25 is measured beside cairo_copy_path_flat at that tolerance, the hit test beside
// cairo_in_fill (even-odd rule) on the same figures and points; path-data parsing and writing
// are measured in MB/s. Single-threaded throughout.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "canvas/path.h"
#include "canvas/path_geometry.h"
#include "rtl/exceptions.h"

using namespace qv;

namespace {

constexpr const char* kIconDir = "/usr/share/icons/Adwaita";
constexpr int kFigures = 8;
constexpr float kTolerance = 0.25f;
constexpr float kCell = 70;  // icons are at most 64 px; each gets a cell of its own

// Built once by Data() and only read afterwards. Probes[i] holds the points for Figures[i]; every
// benchmark relies on the two lists having the same order and length.
struct TData {
  std::vector<String> D;          // every d attribute
  size_t DBytes = 0;              // their length in UTF-16 units
  std::vector<std::unique_ptr<THtCustomPath>> Figures;
  std::vector<std::vector<TPointF>> Probes;  // test points per figure
};

// Plain text search without an XML parser. The leading space in the pattern keeps id="..." from
// matching. In `<path d="M0 0"/>` the match is at 5, the value starts at 9 and the closing quote
// is at 13, giving "M0 0". An unterminated value ends the scan.
std::vector<std::string> DAttributes(const std::string& svg) {
  std::vector<std::string> out;
  for (size_t p = 0; (p = svg.find(" d=\"", p)) != std::string::npos;) {
    p += 4;
    const size_t e = svg.find('"', p);
    if (e == std::string::npos) break;
    out.push_back(svg.substr(p, e - p));
    p = e;
  }
  return out;
}

// Loads, parses and lays out the icons on the first call. Each benchmark reaches it through Skip()
// before its loop, so none of this work is timed. Without the icon folder every list stays empty.
const TData& Data() {
  static TData d = [] {
    TData r;
    std::error_code ec;
    if (!std::filesystem::is_directory(kIconDir, ec)) return r;
    std::vector<std::string> files;
    // Errors go into ec instead of being thrown; one ends the walk and the files found so far are
    // used.
    for (auto it = std::filesystem::recursive_directory_iterator(kIconDir, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (ec) break;
      if (it->path().extension() == ".svg") files.push_back(it->path().string());
    }
    // Directory order is unspecified, and the position in this list decides an icon's figure and
    // cell. Sorting gives the same figures on every run.
    std::sort(files.begin(), files.end());
    for (const std::string& f : files) {
      std::ifstream in(f, std::ios::binary);
      std::stringstream s;
      s << in.rdbuf();
      for (const std::string& a : DAttributes(s.str())) {
        r.D.push_back(rtl::UTF8ToUTF16(a));
        r.DBytes += r.D.back().size();
      }
    }
    for (int i = 0; i < kFigures; ++i) r.Figures.push_back(std::make_unique<THtCustomPath>());
    // Rounded up so that i / perFigure stays below kFigures: 1001 attributes give 126 a figure,
    // and the last one, 1000 / 126, lands in figure 7. With no attributes this is 0, but then the
    // loop that divides by it doesn't run.
    const size_t perFigure = (r.D.size() + kFigures - 1) / kFigures;
    for (size_t i = 0; i < r.D.size(); ++i) {
      THtCustomPath icon;
      // A path that fails to parse doesn't stop the load; whatever records it holds afterwards are
      // still added.
      try {
        icon.Parse(r.D[i]);
      } catch (const rtl::Exception&) {
      }
      const size_t k = i % perFigure;
      // Cells run 32 to a row. With 126 a figure, attribute 300 goes to figure 2 with k = 48,
      // which is column 16, row 1, an offset of (1120, 70).
      icon.Translate(float(k % 32) * kCell, float(k / 32) * kCell);
      r.Figures[i / perFigure]->AddPath(&icon);
    }
    // Probes: a regular grid over each figure, 4 px apart.
    for (const auto& f : r.Figures) {
      TRectF b;
      f->GetBounds(b, nullptr);
      std::vector<TPointF> pts;
      for (float y = b.Top + 0.37f; y < b.Bottom; y += 4)
        for (float x = b.Left + 0.21f; x < b.Right; x += 4) pts.emplace_back(x, y);
      // Added even when the figure yields no points, so that the indexes keep matching Figures.
      r.Probes.push_back(std::move(pts));
    }
    return r;
  }();
  return d;
}

// When it answers true the benchmark has been marked as failed and must return before its timing
// loop.
bool Skip(benchmark::State& state) {
  if (!Data().D.empty()) return false;
  state.SkipWithError("no icon theme under /usr/share/icons/Adwaita (scripts/bench.sh installs it)");
  return true;
}

// The figure as a cairo path, arcs and ellipses drawn with cairo's own arcs.
void ToCairo(cairo_t* cr, const THtCustomPath& p) {
  cairo_new_path(cr);
  for (int32_t i = 0; i < p.Count(); ++i) {
    const THtPathRec& r = p.Recs(i);
    switch (r.Kind) {
      case prMoveTo:
        cairo_move_to(cr, r.Point.X, r.Point.Y);
        break;
      case prLineTo:
        cairo_line_to(cr, r.Point.X, r.Point.Y);
        break;
      case prCurveTo:
        // Each curve takes three points, two controls and the end. An incomplete group at the end
        // is left out: 7 points give two curves.
        for (size_t k = 0; k + 3 <= r.Points.size(); k += 3)
          cairo_curve_to(cr, r.Points[k].X, r.Points[k].Y, r.Points[k + 1].X, r.Points[k + 1].Y, r.Points[k + 2].X,
                         r.Points[k + 2].Y);
        break;
      case prArc:
      case prEllipse: {
        const path_geometry::TArcGeometry g(r);
        // Scaling by zero would leave cairo with a matrix it can't invert and put the context into
        // an error state, losing the rest of the figure.
        if (g.Rx == 0 || g.Ry == 0) break;
        // cairo_arc draws a line from the current point to the arc's start. An ellipse is a figure
        // of its own, so it drops that point first; an arc keeps the joining line.
        if (r.Kind == prEllipse) cairo_new_sub_path(cr);
        // The unit circle is stretched into the ellipse by the matrix. Points already added stay
        // where they are when the matrix is restored, so only later records return to plain
        // coordinates.
        cairo_save(cr);
        cairo_translate(cr, g.CX, g.CY);
        cairo_scale(cr, g.Rx, g.Ry);
        // cairo_arc raises an end angle below the start by full turns. From 90 to 0 degrees it
        // would sweep 270 degrees forward, where the negative variant sweeps the intended 90 back.
        if (g.T1 >= g.T0)
          cairo_arc(cr, 0, 0, 1, g.T0, g.T1);
        else
          cairo_arc_negative(cr, 0, 0, 1, g.T0, g.T1);
        cairo_restore(cr);
        if (r.Kind == prEllipse) cairo_close_path(cr);
        break;
      }
      case prCloseFigure:
        cairo_close_path(cr);
        break;
      default:
        break;
    }
  }
}

// A context used only for path queries, so a 1x1 surface is enough. Surface must stay declared
// before Cr, whose initializer uses it. Hold it by pointer: a copy would destroy both handles
// twice.
struct TCairo {
  cairo_surface_t* Surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  cairo_t* Cr = cairo_create(Surface);
  TCairo() {
    cairo_set_tolerance(Cr, kTolerance);
    cairo_set_fill_rule(Cr, CAIRO_FILL_RULE_EVEN_ODD);
  }
  ~TCairo() {
    cairo_destroy(Cr);
    cairo_surface_destroy(Surface);
  }
};

// Path data is a run of elements, each a header followed by its points, and header.length counts
// both. A move, two lines and a close take 2 + 2 + 2 + 1 entries and count as 2 segments.
size_t CairoSegments(cairo_path_t* path) {
  size_t n = 0;
  for (int i = 0; i < path->num_data; i += path->data[i].header.length)
    if (path->data[i].header.type == CAIRO_PATH_LINE_TO) ++n;
  return n;
}

void BM_Parse(benchmark::State& state) {
  if (Skip(state)) return;
  const TData& d = Data();
  size_t records = 0;
  for (auto _ : state) {
    // Reset each round, so the counter reports one pass over the data, not the sum of all rounds.
    records = 0;
    for (const String& s : d.D) {
      THtCustomPath p;
      try {
        p.Parse(s);
      } catch (const rtl::Exception&) {
      }
      records += size_t(p.Count());
    }
    benchmark::DoNotOptimize(records);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.DBytes));
  state.counters["paths"] = double(d.D.size());
  state.counters["records"] = double(records);
}

void BM_AsString(benchmark::State& state) {
  if (Skip(state)) return;
  const TData& d = Data();
  size_t chars = 0;
  for (auto _ : state) {
    chars = 0;
    for (const auto& f : d.Figures) chars += f->AsString().size();
    benchmark::DoNotOptimize(chars);
  }
  // The rate is over the text written in one pass, not over the source attributes.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(chars));
}

void BM_Flatten(benchmark::State& state) {
  if (Skip(state)) return;
  const TData& d = Data();
  size_t segments = 0;
  for (auto _ : state) {
    segments = 0;
    for (const auto& f : d.Figures) {
      THtCustomPath flat;
      f->Flatten(kTolerance, flat);
      // Counting is inside the timing here, as it is in the cairo counterpart.
      for (int32_t i = 0; i < flat.Count(); ++i) segments += flat.Recs(i).Kind == prLineTo;
    }
    benchmark::DoNotOptimize(segments);
  }
  state.counters["segments"] = double(segments);
}

void BM_CairoCopyPathFlat(benchmark::State& state) {
  if (Skip(state)) return;
  const TData& d = Data();
  std::vector<std::unique_ptr<TCairo>> cairos;
  for (const auto& f : d.Figures) {
    cairos.push_back(std::make_unique<TCairo>());
    // The curved path is built once, outside the timing; each round flattens it again, since
    // copying leaves the context's path unchanged.
    ToCairo(cairos.back()->Cr, *f);
  }
  size_t segments = 0;
  for (auto _ : state) {
    segments = 0;
    for (const auto& c : cairos) {
      cairo_path_t* path = cairo_copy_path_flat(c->Cr);
      segments += CairoSegments(path);
      cairo_path_destroy(path);
    }
    benchmark::DoNotOptimize(segments);
  }
  state.counters["segments"] = double(segments);
}

void BM_ContainsPoint(benchmark::State& state) {
  if (Skip(state)) return;
  const TData& d = Data();
  size_t inside = 0, probes = 0;
  for (auto _ : state) {
    inside = probes = 0;
    for (size_t i = 0; i < d.Figures.size(); ++i)
      for (const TPointF& p : d.Probes[i]) {
        inside += d.Figures[i]->ContainsPoint(p.X, p.Y);
        ++probes;
      }
    benchmark::DoNotOptimize(inside);
  }
  state.counters["probes"] = double(probes);
  state.counters["inside"] = double(inside);
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(probes));
}

void BM_CairoInFill(benchmark::State& state) {
  if (Skip(state)) return;
  const TData& d = Data();
  std::vector<std::unique_ptr<TCairo>> cairos;
  for (const auto& f : d.Figures) {
    cairos.push_back(std::make_unique<TCairo>());
    ToCairo(cairos.back()->Cr, *f);
  }
  size_t inside = 0, probes = 0, agree = 0;
  for (auto _ : state) {
    inside = probes = 0;
    for (size_t i = 0; i < cairos.size(); ++i)
      for (const TPointF& p : d.Probes[i]) {
        inside += cairo_in_fill(cairos[i]->Cr, p.X, p.Y) != 0;
        ++probes;
      }
    benchmark::DoNotOptimize(inside);
  }
  // Compares both hit tests point by point after the timing loop, so the extra calls don't affect
  // the measured time.
  for (size_t i = 0; i < cairos.size(); ++i)
    for (const TPointF& p : d.Probes[i])
      agree += (cairo_in_fill(cairos[i]->Cr, p.X, p.Y) != 0) == d.Figures[i]->ContainsPoint(p.X, p.Y);
  state.counters["probes"] = double(probes);
  state.counters["inside"] = double(inside);
  state.counters["agree%"] = probes ? 100.0 * double(agree) / double(probes) : 0;
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(probes));
}

}  // namespace

BENCHMARK(BM_Parse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AsString)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Flatten)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoCopyPathFlat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContainsPoint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoInFill)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
