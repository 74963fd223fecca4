// Shaping a paragraph (BuildLayout + ApplyLayoutFeatures, font loaded once) beside HarfBuzz's
// hb_shape on the same font bytes with the default features: 1,000 characters of Latin in
// Liberation Serif and DejaVu Sans, of Arabic in Noto Naskh Arabic. One thread throughout.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>

#include "fonts/glyph_run.h"
#include "fonts/opentype_font.h"

#ifdef QV_HAVE_HARFBUZZ
#include <hb.h>
#endif

using namespace qv;

namespace {

// One font with the kind of text to shape in it; both benchmarks pick a case by its index in
// kCases.
struct TBenchCase {
  const char* Path;
  bool Arabic;
};
// The benchmark argument indexes this array unchecked, and both registrations run 0 to 2
// inclusive, so a change in the number of entries needs both ranges changed too.
const TBenchCase kCases[] = {
    {"/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf", false},
    {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", false},
    {"/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf", true},
};

// A file that cannot be opened gives an empty array, which the callers take to mean that the font
// is not installed.
TBytes ReadAll(const char* path) {
  std::ifstream f(path, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// About 1,000 characters of running text.
String Paragraph(bool arabic) {
  const char16_t* words = arabic ? u"\u0643\u062a\u0627\u0628 \u0627\u0644\u0644\u063a\u0629 \u0627\u0644\u0639\u0631\u0628\u064a\u0629 "
                                   u"\u0633\u0644\u0627\u0645 \u0639\u0644\u064a\u0643\u0645 \u0645\u062d\u0645\u062f "
                                 : u"The office of AVATAR fiction, To Wavy flowers affix official VAT. ";
  // Whole phrases are added until 1,000 is reached, then the excess is cut: the Latin one has 66
  // characters, so 16 copies make 1,056. The cut cannot split a surrogate pair, as every character
  // used is a single UTF-16 unit.
  String p;
  while (p.size() < 1000) p += words;
  p.resize(1000);
  return p;
}

void BM_Shape(benchmark::State& state) {
  const TBenchCase& c = kCases[state.range(0)];
  TBytes bytes = ReadAll(c.Path);
  if (bytes.empty()) {
    state.SkipWithError("font not installed");
    return;
  }
  TOTFFont font;
  font.LoadFromBytes(bytes);
  LoadLayoutTables(font);
  String text = Paragraph(c.Arabic);
  size_t glyphs = 0;
  for (auto _ : state) {
    // A new layout for each iteration, so making and filling it is part of the time, while the
    // font and its tables are loaded before the loop.
    THtLayout l;
    BuildLayout(&font, text, l, 12);
    ApplyLayoutFeatures(&font, l);
    glyphs = l.Glyphs.size();
    benchmark::DoNotOptimize(l.Glyphs.data());
  }
  // Points into Path just after its last slash, giving for example "DejaVuSans.ttf".
  state.SetLabel(c.Path + std::string(c.Path).rfind('/') + 1);
  state.counters["glyphs"] = double(glyphs);
}
BENCHMARK(BM_Shape)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

#ifdef QV_HAVE_HARFBUZZ
void BM_HarfBuzzShape(benchmark::State& state) {
  const TBenchCase& c = kCases[state.range(0)];
  TBytes bytes = ReadAll(c.Path);
  if (bytes.empty()) {
    state.SkipWithError("font not installed");
    return;
  }
  // The blob refers to the memory of bytes without copying it, so bytes must outlive the blob,
  // face and font.
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(bytes.data()), unsigned(bytes.size()),
                                   HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  hb_face_t* face = hb_face_create(blob, 0);
  hb_font_t* font = hb_font_create(face);
  String text = Paragraph(c.Arabic);
  hb_buffer_t* buf = hb_buffer_create();
  size_t glyphs = 0;
  for (auto _ : state) {
    // The last round left glyphs and segment properties in the buffer; both are cleared before
    // text is added, so direction and script have to be guessed again each time.
    hb_buffer_clear_contents(buf);
    hb_buffer_add_utf16(buf, reinterpret_cast<const uint16_t*>(text.data()), int(text.size()), 0, int(text.size()));
    hb_buffer_guess_segment_properties(buf);
    hb_shape(font, buf, nullptr, 0);
    glyphs = hb_buffer_get_length(buf);
    benchmark::DoNotOptimize(hb_buffer_get_glyph_positions(buf, nullptr));
  }
  state.SetLabel(c.Path + std::string(c.Path).rfind('/') + 1);
  state.counters["glyphs"] = double(glyphs);
  hb_buffer_destroy(buf);
  hb_font_destroy(font);
  hb_face_destroy(face);
  hb_blob_destroy(blob);
}
BENCHMARK(BM_HarfBuzzShape)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace

BENCHMARK_MAIN();
