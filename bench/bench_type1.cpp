// Type 1 programs against FreeType: loading each URW Type 1 font into the CFF model and drawing
// every glyph (LoadType1, RunCharstring), beside FreeType opening the same file and loading and
// decomposing every outline unscaled and unhinted; both open the programs inside the timed loop.
// The whole rebuild of each program into a TrueType font written as WOFF (LoadType1,
// BuildFromCFF, SaveToWOFF). And reading all 167 built-in CMaps (ReadBCMap and sort of each
// resource). One thread.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "canvas/path.h"
#include "fonts/charstring_interpreter.h"
#include "fonts/cmaps.h"
#include "fonts/font_rebuilder.h"
#include "fonts/opentype_font.h"
#include "fonts/type1_font.h"
#include "rtl/resources.h"

#ifdef QV_HAVE_FREETYPE
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#endif

using namespace qv;

namespace {

// Read once and shared, so the Type 1 benchmarks work on the same bytes in memory and no disk time
// is in their figures. A missing directory gives an empty list, on which the callers skip with an
// error.
const std::vector<TBytes>& UrwType1() {
  static std::vector<TBytes> fonts = [] {
    std::vector<TBytes> r;
    const char* dir = "/usr/share/fonts/type1/urw-base35";
    if (!std::filesystem::is_directory(dir)) return r;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
      if (e.path().extension() != ".t1") continue;
      std::ifstream f(e.path(), std::ios::binary);
      r.emplace_back(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    return r;
  }();
  return fonts;
}

void BM_LoadType1AndDraw(benchmark::State& state) {
  const auto& fonts = UrwType1();
  if (fonts.empty()) {
    state.SkipWithError("fonts-urw-base35 not installed");
    return;
  }
  int64_t glyphs = 0;
  for (auto _ : state) {
    for (const TBytes& data : fonts) {
      TCFFFont font;
      TPointerStream s(data.data(), int64_t(data.size()));
      font.LoadType1(s);
      for (const TBytes& cs : font.FCharStrings.Items) {
        THtCustomPath path(false);
        // A new state and path for each glyph, so nothing carries over from the one before. The
        // subroutine pointers are borrowed from font, which outlives the call; a font without
        // local subroutines passes null, since there is no first set to point to.
        TCharstringState st;
        st.Path = &path;
        // Type 1 charstrings use other operators than Type 2 ones, so the interpreter has to be
        // told which it gets.
        st.IsType2 = false;
        st.Font = &font;
        st.LocalSubrs = font.FLocalSubrs.empty() ? nullptr : &font.FLocalSubrs[0];
        st.GlobalSubrs = &font.FGlobalSubrs;
        RunCharstring(st, cs);
        benchmark::DoNotOptimize(path.Count());
        ++glyphs;
      }
    }
  }
  // glyphs already adds up over all iterations, so it is not multiplied by them.
  state.SetItemsProcessed(glyphs);
}
BENCHMARK(BM_LoadType1AndDraw)->Unit(benchmark::kMillisecond);

void BM_RebuildType1AsWOFF(benchmark::State& state) {
  const auto& fonts = UrwType1();
  if (fonts.empty()) {
    state.SkipWithError("fonts-urw-base35 not installed");
    return;
  }
  int64_t bytes = 0;
  for (auto _ : state) {
    for (const TBytes& data : fonts) {
      TCFFFont program;
      TPointerStream s(data.data(), int64_t(data.size()));
      program.LoadType1(s);
      TOTFFont font;
      BuildFromCFF(font, program);
      TBytesStream out;
      font.SaveToWOFF(out);
      // The rate counts the WOFF bytes written, not the Type 1 bytes read.
      bytes += out.Size();
    }
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_RebuildType1AsWOFF)->Unit(benchmark::kMillisecond);

#ifdef QV_HAVE_FREETYPE
void BM_FreeTypeType1(benchmark::State& state) {
  const auto& fonts = UrwType1();
  if (fonts.empty()) {
    state.SkipWithError("fonts-urw-base35 not installed");
    return;
  }
  FT_Library lib;
  FT_Init_FreeType(&lib);
  FT_Outline_Funcs funcs{};
  // Each callback counts one segment through u and returns 0 by the comma operator; any other
  // value would stop the decomposition.
  funcs.move_to = [](const FT_Vector*, void* u) { return ++*static_cast<int*>(u), 0; };
  funcs.line_to = funcs.move_to;
  funcs.conic_to = [](const FT_Vector*, const FT_Vector*, void* u) { return ++*static_cast<int*>(u), 0; };
  funcs.cubic_to = [](const FT_Vector*, const FT_Vector*, const FT_Vector*, void* u) {
    return ++*static_cast<int*>(u), 0;
  };
  int64_t glyphs = 0;
  for (auto _ : state) {
    for (const TBytes& data : fonts) {
      FT_Face f;
      // A non-zero result is an error, and such a font is passed over with no face to release.
      // FreeType reads the memory in place, so the bytes must stay until FT_Done_Face.
      if (FT_New_Memory_Face(lib, data.data(), FT_Long(data.size()), 0, &f)) continue;
      for (FT_Long g = 0; g < f->num_glyphs; ++g) {
        // Unscaled loading gives font units, so no size has to be set first. A glyph that fails to
        // load is not counted.
        if (FT_Load_Glyph(f, FT_UInt(g), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING)) continue;
        int segments = 0;
        FT_Outline_Decompose(&f->glyph->outline, &funcs, &segments);
        benchmark::DoNotOptimize(segments);
        ++glyphs;
      }
      FT_Done_Face(f);
    }
  }
  state.SetItemsProcessed(glyphs);
  FT_Done_FreeType(lib);
}
BENCHMARK(BM_FreeTypeType1)->Unit(benchmark::kMillisecond);
#endif

void BM_ReadAllCMaps(benchmark::State& state) {
  std::vector<const rtl::ResourceEntry*> maps;
  // The directory only supplies the names; the data read in the loop are the built-in resources
  // found under them.
  const std::string root = std::string(QV_SOURCE_DIR) + "/src/fonts/resources/cmaps";
  for (const auto& e : std::filesystem::directory_iterator(root))
    if (const rtl::ResourceEntry* r = rtl::FindResource(e.path().filename().string())) maps.push_back(r);
  // Must follow the number of CMap files when one is added or removed, or the benchmark skips.
  if (maps.size() != 167) {
    state.SkipWithError("CMap resources missing");
    return;
  }
  int64_t records = 0;
  for (auto _ : state) {
    for (const rtl::ResourceEntry* r : maps) {
      THtCMap m;
      try {
        // An exception ends only this map: records that reached m before it are still sorted and
        // counted.
        ReadBCMap(r->Data, r->Size, m);
      } catch (const rtl::Exception&) {
      }
      m.Sort();
      records += m.Count();
    }
  }
  state.SetItemsProcessed(records);
}
BENCHMARK(BM_ReadAllCMaps)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
