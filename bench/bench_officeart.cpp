// The binary drawing layer at growing sizes: N shape containers loaded and rendered (a filled,
// outlined rectangle with an anchor each), a text box of N paragraph and character runs over a
// text of N lines with N master indent entries, loaded and rendered, and N shapes looked up by
// id in a list of N; and N one-character paragraphs on one line. The time per item stays flat as
// N grows when each costs linear time. One thread; the layer starts none.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "office/office_document.h"
#include "office/officeart/officeart_shape.h"
#include "rtl/stream.h"

using namespace qv;

namespace {

using Bytes = std::vector<uint8_t>;

void Put16(Bytes& B, uint32_t V) {
  B.push_back(uint8_t(V));
  B.push_back(uint8_t(V >> 8));
}
void Put32(Bytes& B, uint32_t V) {
  for (int i = 0; i < 4; ++i) B.push_back(uint8_t(V >> (8 * i)));
}
Bytes Record(uint16_t Type, uint16_t Instance, const Bytes& Data) {
  Bytes b;
  Put16(b, uint32_t(Instance) << 4);
  Put16(b, Type);
  Put32(b, uint32_t(Data.size()));
  b.insert(b.end(), Data.begin(), Data.end());
  return b;
}

class TOwner : public THtOfficeDocument {
 public:
  void LoadDocument() override {}
  String FontNamebyIndex(int32_t Index) override { return u"Arial"; }
  uint32_t ColorbyIndex(int32_t Index) override { return 0x336699; }
};

Bytes ShapeContainer(uint32_t Id) {
  Bytes fsp;
  Put32(fsp, Id);
  Put32(fsp, 0);
  Bytes recs = Record(0xF00A, 1, fsp);
  Bytes props;
  for (auto [id, v] : {std::pair<uint16_t, uint32_t>{0x0181, 0xFF}, {0x01C0, 0}, {0x01CB, 12700}}) {
    Put16(props, id);
    Put32(props, v);
  }
  const Bytes table = Record(0xF00B, 3, props);
  recs.insert(recs.end(), table.begin(), table.end());
  Bytes anchor;
  for (int v : {0, 0, 600, 300}) Put16(anchor, uint32_t(v));
  const Bytes a = Record(0xF010, 0, anchor);
  recs.insert(recs.end(), a.begin(), a.end());
  return recs;
}

void BM_ShapesLoadAndRender(benchmark::State& State) {
  const int32_t n = int32_t(State.range(0));
  std::vector<Bytes> containers;
  for (int32_t i = 0; i < n; ++i) containers.push_back(ShapeContainer(uint32_t(1024 + i)));
  TOwner owner;
  size_t chars = 0;
  for (auto _ : State) {
    int32_t counter = 0;
    for (const Bytes& c : containers) {
      TOfficeArtShape shape(&owner, false);
      rtl::TBytesStream s(c);
      shape.LoadfromStream(s, int64_t(c.size()));
      chars += shape.AsHTML(&owner, counter, u"position:absolute;", nullptr).size();
    }
  }
  benchmark::DoNotOptimize(chars);
  State.counters["shapes/s"] = benchmark::Counter(double(n) * double(State.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ShapesLoadAndRender)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

Bytes TextBox(int32_t Lines) {
  std::u16string text;
  for (int32_t i = 0; i < Lines; ++i) text += u"line of text\r";
  Bytes chars;
  for (char16_t c : text) Put16(chars, c);
  Bytes box = Record(0x0FA0, 0, chars);
  Bytes runs;
  for (int32_t i = 0; i < Lines; ++i) {  // paragraph runs: one a line, bold-free, centred
    Put32(runs, 13);
    Put16(runs, 0);
    Put32(runs, 1u << 11);
    Put16(runs, 1);
  }
  for (int32_t i = 0; i < Lines; ++i) {  // character runs: one a line, with a size and a font
    Put32(runs, 13);
    Put32(runs, (1u << 16) | (1u << 17));
    Put16(runs, 0);
    Put16(runs, 18);
  }
  const Bytes style = Record(0x0FA1, 0, runs);
  box.insert(box.end(), style.begin(), style.end());
  Bytes master;
  for (int32_t i = 0; i < Lines; ++i) {
    Put32(master, 13);
    Put16(master, uint32_t(i & 1));
  }
  const Bytes m = Record(0x0FA2, 0, master);
  box.insert(box.end(), m.begin(), m.end());
  Bytes container = Record(0xF00D, 0, box);
  container[0] |= 0x0F;
  return container;
}

void BM_TextBoxLoadAndRender(benchmark::State& State) {
  const int32_t n = int32_t(State.range(0));
  const Bytes box = TextBox(n);
  TOwner owner;
  size_t chars = 0;
  for (auto _ : State) {
    TOfficeArtShape shape(&owner, false);
    shape.FAnchor = TRect(0, 0, 600, 400);
    rtl::TBytesStream s(box);
    shape.LoadfromStream(s, int64_t(box.size()));
    int32_t counter = 0;
    chars += shape.AsHTML(&owner, counter, String(), nullptr).size();
  }
  benchmark::DoNotOptimize(chars);
  State.counters["lines/s"] = benchmark::Counter(double(n) * double(State.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TextBoxLoadAndRender)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// One line of N characters in N one-character paragraph runs: the line end is looked for once.
void BM_RunsOnOneLine(benchmark::State& State) {
  const int32_t n = int32_t(State.range(0));
  TOwner owner;
  TOfficeArtShape shape(&owner, false);
  shape.FAnchor = TRect(0, 0, 600, 400);
  shape.FText = String(size_t(n), u'x');
  const TCSSStyleSet none;
  for (int32_t i = 1; i <= n; ++i) shape.AddParagraphRun(i, 1, none, String(), 0);
  size_t chars = 0;
  for (auto _ : State) {
    int32_t counter = 0;
    chars += shape.AsHTML(&owner, counter, String(), nullptr).size();
  }
  benchmark::DoNotOptimize(chars);
  State.counters["runs/s"] = benchmark::Counter(double(n) * double(State.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RunsOnOneLine)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ShapebyId(benchmark::State& State) {
  const int32_t n = int32_t(State.range(0));
  TOfficeArtShapes list;
  for (int32_t i = 0; i < n; ++i) {
    auto* s = new TOfficeArtShape(nullptr, false);
    s->FFSP.spid = uint32_t(n - i);
    list.Add(s);
  }
  size_t found = 0;
  for (auto _ : State)
    for (int32_t id = 1; id <= n; ++id) found += list.ShapebyId(id) != nullptr;
  benchmark::DoNotOptimize(found);
  State.counters["lookups/s"] = benchmark::Counter(double(n) * double(State.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ShapebyId)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
