// Pages made to be slow: the shapes a mutation run found to cost more than linear time, each
// generated at two or three sizes so that the growth shows (a linear cost grows ten times from
// 10,000 to 100,000 items). Each page is parsed, styled and laid out at 800 px with the
// fixed-metrics canvas class, so the figures are the engine's own. One thread.
//
//   blank-spans/N    one line of N `<span> </span>`
//   blank-spans-word/N  the same line ending in a word
//   nested-spans/N   N spans nested in each other around one word
//   nested-q/N       N quotations nested in each other (generated quotes on every level)
//   sibling-rule/N   N list items under `li:first-child + li ~ li` and structural pseudo-classes
//   attributes/N     one element with N attributes, names in falling order (parse only)
//   xml-attributes/N the same in an XML element, read by the XML tree reader
//   far-outline/N    a glyph outline of N cubics far out (as a font matrix with a huge
//                    translation gives) rebuilt as a TrueType glyph
//   forced-breaks/N  N paragraphs each breaking the page before it, paged onto 100 x 100 mm
//                    pages of the recording canvas (the pager stops at 10,000 pages)
#include <benchmark/benchmark.h>

#include <string>

#include "canvas/meta_canvas.h"
#include "canvas/path.h"
#include "elements/element_kinds.h"
#include "fonts/truetype_glyph_encoding.h"
#include "layout/document.h"
#include "layout/document_pager.h"
#include "layout/layout_font.h"
#include "markup/xml_node.h"

namespace {

std::u16string Repeat(const std::u16string& S, int64_t N) {
  std::u16string r;
  r.reserve(S.size() * size_t(N));
  for (int64_t i = 0; i < N; ++i) r += S;
  return r;
}

std::u16string BlankSpans(int64_t N) { return u"<!doctype html><p>" + Repeat(u"<span> </span>", N) + u"</p>"; }
std::u16string BlankSpansWord(int64_t N) {
  return u"<!doctype html><p>" + Repeat(u"<span> </span>", N) + u"x</p>";
}

std::u16string Nested(const std::u16string& Tag, int64_t N) {
  return u"<!doctype html><p>" + Repeat(u"<" + Tag + u">", N) + u"x" + Repeat(u"</" + Tag + u">", N) + u"</p>";
}

std::u16string SiblingRules(int64_t N) {
  return u"<!doctype html><style>li:first-child + li ~ li { color: red }"
         u" li:nth-last-child(2) { color: blue } li:last-of-type { color: green }"
         u" li:only-child { color: gray } li + li + li { margin-left: 1px }</style><ul>" +
         Repeat(u"<li>x</li>", N) + u"</ul>";
}

std::u16string ManyAttributes(int64_t N) {
  std::u16string r = u"<!doctype html><p";
  for (int64_t i = N; i > 0; --i) {
    std::string name = " a" + std::to_string(i) + "=1";
    r.append(name.begin(), name.end());
  }
  return r + u">x</p>";
}

void LayOut(const std::u16string& Text) {
  qv::THtDocument doc;
  doc.CanvasClass = qv::FixedMetricsCanvasClass();
  doc.FontCollection.reset(doc.CanvasClass->CreateFontCollection());
  doc.Parse(Text);
  doc.CalcSize(800, 600);
  benchmark::DoNotOptimize(doc.DocumentHeight);
}

template <std::u16string (*Make)(int64_t)>
void BM_Layout(benchmark::State& State) {
  const std::u16string text = Make(State.range(0));
  for (auto _ : State) LayOut(text);
  State.counters["threads"] = 1;
  State.SetItemsProcessed(int64_t(State.iterations()) * State.range(0));
}

std::u16string NestedSpans(int64_t N) { return Nested(u"span", N); }
std::u16string NestedQ(int64_t N) { return Nested(u"q", N); }

std::u16string ForcedBreaks(int64_t N) {
  return u"<!doctype html><style>p{page-break-before:always;margin:0}</style>" + Repeat(u"<p>x</p>", N);
}

void BM_ForcedBreaks(benchmark::State& State) {
  const std::u16string text = ForcedBreaks(State.range(0));
  int32_t pages = 0;
  for (auto _ : State) {
    qv::THtDocument doc;
    doc.CanvasClass = qv::FixedMetricsCanvasClass();
    doc.FontCollection.reset(doc.CanvasClass->CreateFontCollection());
    doc.Parse(text);
    qv::TDocumentPager pager(doc);
    qv::THtMetaCanvas canvas;
    pager.GeneratePagesForPrint(canvas, 100, 100, false);
    pages = canvas.PageCount();
  }
  State.counters["pages"] = pages;
  State.counters["threads"] = 1;
}

void BM_Attributes(benchmark::State& State) {
  const std::u16string text = ManyAttributes(State.range(0));
  for (auto _ : State) {
    qv::THtDocument doc;
    doc.Parse(text);
    benchmark::DoNotOptimize(doc.FirstChildTag());
  }
  State.counters["threads"] = 1;
  State.SetItemsProcessed(int64_t(State.iterations()) * State.range(0));
}

void BM_FarOutline(benchmark::State& State) {
  qv::THtCustomPath path(false);
  path.MoveTo(1e9f, 1e9f);
  for (int64_t i = 0; i < State.range(0); ++i) {
    const float x = 1e9f + float(i % 7) * 1e6f;
    path.AddBeziers({{x, -1e9f}, {-x, 1e9f}, {x, 1e9f + float(i)}});
  }
  path.CloseFigure();
  for (auto _ : State) {
    qv::TOTFGlyph g;
    qv::EncodeGlyphOutline(g, path);
    benchmark::DoNotOptimize(g.Data.data());
  }
  State.counters["threads"] = 1;
}

void BM_XmlAttributes(benchmark::State& State) {
  std::u16string text = u"<r";
  for (int64_t i = State.range(0); i > 0; --i) {
    std::string a = " a" + std::to_string(i) + "='1'";
    text.append(a.begin(), a.end());
  }
  text += u"/>";
  for (auto _ : State) {
    qv::THtXMLNode root;
    root.CreateFromXML(text);
    benchmark::DoNotOptimize(root.FNodes);
  }
  State.counters["threads"] = 1;
  State.SetItemsProcessed(int64_t(State.iterations()) * State.range(0));
}

}  // namespace

BENCHMARK(BM_XmlAttributes)->Name("xml-attributes")->Arg(30000)->Arg(300000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FarOutline)->Name("far-outline")->Arg(64)->Arg(512)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Layout<BlankSpans>)->Name("blank-spans")->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Layout<BlankSpansWord>)->Name("blank-spans-word")->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Layout<NestedSpans>)->Name("nested-spans")->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Layout<NestedQ>)->Name("nested-q")->Arg(10000)->Arg(62000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Layout<SiblingRules>)->Name("sibling-rule")->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ForcedBreaks)->Name("forced-breaks")->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Attributes)->Name("attributes")->Arg(30000)->Arg(300000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  qv::RegisterElementKinds();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
