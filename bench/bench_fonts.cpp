// Fonts against FreeType: loading a font (ours parses every table; FreeType opens the face and
// loads every glyph unscaled), characters to glyphs over 1 MB of mixed text, and advances.
// One thread throughout.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "fonts/cmap_tables.h"
#include "fonts/opentype_font.h"
#include "fonts/opentype_tables.h"

#ifdef QV_HAVE_FREETYPE
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#endif

using namespace qv;

namespace {

struct TBenchFont {
  const char* Name;
  const char* Path;
};
// The position in this table is the benchmark argument: Arg(1) selects LiberationSerif for the
// bytes and for the label alike. Reordering the entries changes what earlier results refer to.
const TBenchFont kFonts[] = {
    {"DejaVuSans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
    {"LiberationSerif", "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf"},
    {"NotoSansCJK", "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"},
};

// Reads a file at its first request and keeps it until the program ends, so the returned reference
// stays valid; the vector never grows, and a fourth font needs a larger size here. A file that
// cannot be opened leaves its entry empty, and the next call tries again.
const TBytes& FontBytes(int i) {
  static std::vector<TBytes> cache(3);
  if (cache[size_t(i)].empty()) {
    std::ifstream f(kFonts[i].Path, std::ios::binary);
    cache[size_t(i)].assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }
  return cache[size_t(i)];
}

// 1 MB of mixed text as code points: mostly Latin with accents, Greek, Cyrillic, punctuation,
// some CJK and an emoji now and then, in a fixed pseudo-random order.
const std::vector<uint32_t>& MixedText() {
  // The lambda runs once, at the first call; the benchmarks fetch the text before their loops, so
  // making it is not timed.
  static std::vector<uint32_t> text = [] {
    std::vector<uint32_t> t;
    uint32_t x = 2463534242u;
    while (t.size() < 1u << 18) {  // 262144 code points, about 1 MB as UTF-32
      // A 32-bit xorshift step. It never reaches 0 from a nonzero seed, while a seed of 0 would
      // stay 0 for ever.
      x ^= x << 13, x ^= x >> 17, x ^= x << 5;
      // The remainder picks the class of character and the quotient the character within it. For x
      // = 1234, r is 34, below 55, and 12 % 26 = 12 gives 0x61 + 12, the letter m.
      uint32_t r = x % 100;
      if (r < 55) t.push_back(0x61 + x / 100 % 26);
      else if (r < 65) t.push_back(0x20);
      else if (r < 72) t.push_back(0xC0 + x / 100 % 64);
      else if (r < 78) t.push_back(0x391 + x / 100 % 25);
      else if (r < 84) t.push_back(0x410 + x / 100 % 64);
      else if (r < 88) t.push_back(0x2010 + x / 100 % 20);
      else if (r < 99) t.push_back(0x4E00 + x / 100 % 5000);
      else t.push_back(0x1F600 + x / 100 % 64);
    }
    return t;
  }();
  return text;
}

// Format 12 goes first because format 4 holds only 16-bit codes and could not map the emoji from
// 0x1F600 on. With neither subtable the result is 0, the missing glyph.
uint32_t RunGlyph(const TOTFFont& f, uint32_t c) {
  if (f.Cmap->Format12) return f.Cmap->Format12->CodeToGlyph(c);
  if (f.Cmap->Format4) return f.Cmap->Format4->CodeToGlyph(c);
  return 0;
}

void BM_Load_Ours(benchmark::State& st) {
  const TBytes& b = FontBytes(int(st.range(0)));
  st.SetLabel(kFonts[st.range(0)].Name);
  for (auto _ : st) {
    // The font object lives inside the loop, so its construction and destruction are timed along
    // with the parsing.
    TOTFFont f;
    f.LoadFromBytes(b);
    benchmark::DoNotOptimize(f.Glyf);
  }
  st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(b.size()));
}
BENCHMARK(BM_Load_Ours)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_CharToGlyph_Ours(benchmark::State& st) {
  TOTFFont f;
  f.LoadFromBytes(FontBytes(int(st.range(0))));
  st.SetLabel(kFonts[st.range(0)].Name);
  const auto& text = MixedText();
  for (auto _ : st) {
    uint32_t sum = 0;
    // The sum only keeps the lookups from being optimized away; it may wrap, which is well defined
    // for unsigned values.
    for (uint32_t c : text) sum += RunGlyph(f, c);
    benchmark::DoNotOptimize(sum);
  }
  st.SetItemsProcessed(int64_t(st.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_CharToGlyph_Ours)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_Advances_Ours(benchmark::State& st) {
  TOTFFont f;
  f.LoadFromBytes(FontBytes(int(st.range(0))));
  st.SetLabel(kFonts[st.range(0)].Name);
  int32_t n = f.GlyphCount();
  for (auto _ : st) {
    int64_t sum = 0;
    // One pass over the advances is short, so it is repeated. The 16 here must match the 16 in the
    // item count below: 1000 glyphs make 16000 items an iteration.
    for (int rep = 0; rep < 16; ++rep)
      for (int32_t g = 0; g < n; ++g) sum += f.GlyphAdvance(g);
    benchmark::DoNotOptimize(sum);
  }
  st.SetItemsProcessed(int64_t(st.iterations()) * 16 * n);
}
BENCHMARK(BM_Advances_Ours)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

#ifdef QV_HAVE_FREETYPE
// Owns the FreeType library handle: opened on construction, released on destruction.
struct TFT {
  FT_Library Lib = nullptr;
  TFT() { FT_Init_FreeType(&Lib); }
  ~TFT() { FT_Done_FreeType(Lib); }
};
// One library for all benchmarks, opened at the first call and closed at program exit. Faces must
// be released before then, as each benchmark does with its own.
TFT& FT() {
  static TFT ft;
  return ft;
}

void BM_Load_FreeType(benchmark::State& st) {
  const TBytes& b = FontBytes(int(st.range(0)));
  st.SetLabel(kFonts[st.range(0)].Name);
  for (auto _ : st) {
    FT_Face face;
    // FreeType reads from these bytes without copying them, so they must outlive the face; the
    // cache in FontBytes sees to that. Face index 0 takes the first font of a collection such as
    // the .ttc file.
    FT_New_Memory_Face(FT().Lib, b.data(), FT_Long(b.size()), 0, &face);
    // FT_LOAD_NO_SCALE gives outlines in font units without hinting, so no character size has to
    // be set first.
    for (FT_Long g = 0; g < face->num_glyphs; ++g) FT_Load_Glyph(face, FT_UInt(g), FT_LOAD_NO_SCALE);
    FT_Done_Face(face);
  }
  st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(b.size()));
}
BENCHMARK(BM_Load_FreeType)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_CharToGlyph_FreeType(benchmark::State& st) {
  const TBytes& b = FontBytes(int(st.range(0)));
  st.SetLabel(kFonts[st.range(0)].Name);
  FT_Face face;
  FT_New_Memory_Face(FT().Lib, b.data(), FT_Long(b.size()), 0, &face);
  const auto& text = MixedText();
  for (auto _ : st) {
    uint32_t sum = 0;
    // Uses the charmap selected when the face was opened, by default a Unicode one; characters
    // without a glyph add 0.
    for (uint32_t c : text) sum += FT_Get_Char_Index(face, c);
    benchmark::DoNotOptimize(sum);
  }
  FT_Done_Face(face);
  st.SetItemsProcessed(int64_t(st.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_CharToGlyph_FreeType)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_Advances_FreeType(benchmark::State& st) {
  const TBytes& b = FontBytes(int(st.range(0)));
  st.SetLabel(kFonts[st.range(0)].Name);
  FT_Face face;
  FT_New_Memory_Face(FT().Lib, b.data(), FT_Long(b.size()), 0, &face);
  FT_Long n = face->num_glyphs;
  for (auto _ : st) {
    int64_t sum = 0;
    for (int rep = 0; rep < 16; ++rep)
      for (FT_Long g = 0; g < n; ++g) {
        FT_Fixed a;
        // With FT_LOAD_NO_SCALE the advance comes back in font units, not as a 16.16 fixed-point
        // value.
        FT_Get_Advance(face, FT_UInt(g), FT_LOAD_NO_SCALE, &a);
        sum += a;
      }
    benchmark::DoNotOptimize(sum);
  }
  FT_Done_Face(face);
  st.SetItemsProcessed(int64_t(st.iterations()) * 16 * n);
}
BENCHMARK(BM_Advances_FreeType)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
