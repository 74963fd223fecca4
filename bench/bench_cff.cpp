// CFF outlines against FreeType: drawing every glyph of a CFF program into paths (the
// charstring interpreter) beside FreeType loading the same glyphs unscaled and unhinted and
// decomposing their outlines. Programs: Noto Sans CJK (CID-keyed) and the URW OpenType fonts.
// One thread throughout. The CFF program is parsed once, outside the timed loop, as FreeType's
// face is opened once.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fonts/cff_font.h"
#include "fonts/charstring_interpreter.h"
#include "fonts/font_stream.h"
#include "fonts/opentype_tables.h"

#ifdef QV_HAVE_FREETYPE
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#endif

using namespace qv;

namespace {

// Measures glyph throughput twice over the same fonts: once through the project's charstring
// interpreter, once through FreeType. Programs loads each font set on first use and keeps, per
// font, the whole file and its CFF table cut out. BM_DrawGlyphs parses the tables and
// BM_FreeTypeGlyphs opens the files, both before timing starts. Each then walks every glyph of
// every font per iteration and reports glyphs as items, so the two rates can be compared.
struct TProgram {
  TBytes File;  // the OpenType font (for FreeType)
  TBytes CFF;   // its CFF table
};

TBytes ReadAll(const std::string& p) {
  std::ifstream f(p, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

TBytes CFFTable(const TBytes& font) {
  size_t base = 0;
  // In a collection the first font's offset stands at byte 12, so base selects font 0, the same
  // face index FreeType is given below.
  if (font.size() >= 16 && GetU32BE(font.data()) == MakeTag("ttcf")) base = GetU32BE(&font[12]);
  if (base + 12 > font.size()) return {};
  size_t n = GetU16BE(&font[base + 4]);
  // The 12-byte header is followed by 16-byte records, so record i ends at base + 28 + 16 * i;
  // with base 0, record 2 ends at byte 60.
  for (size_t i = 0; i < n && base + 28 + 16 * i <= font.size(); ++i) {
    const uint8_t* r = &font[base + 12 + 16 * i];
    if (GetU32BE(r) == MakeTag("CFF ")) {
      // Table offsets count from the start of the file even inside a collection, so base is not
      // added.
      size_t off = GetU32BE(r + 8), len = GetU32BE(r + 12);
      if (off + len <= font.size()) return TBytes(font.begin() + long(off), font.begin() + long(off + len));
    }
  }
  return {};
}

const std::vector<TProgram>& Programs(int Which) {
  static std::vector<TProgram> cjk, urw;
  // Each set has its own static vector, so the returned reference and the bytes in it outlive the
  // benchmarks.
  std::vector<TProgram>& r = Which == 0 ? cjk : urw;
  if (!r.empty()) return r;
  std::vector<std::string> files;
  if (Which == 0) {
    files.push_back("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc");
  } else {
    // With an error code, a missing directory gives an empty loop instead of an exception.
    std::error_code ec;
    for (auto& e : std::filesystem::directory_iterator("/usr/share/fonts/opentype/urw-base35", ec))
      if (e.path().extension() == ".otf") files.push_back(e.path().string());
    // Directory order is unspecified; sorting keeps the font order the same from run to run.
    std::sort(files.begin(), files.end());
  }
  for (const std::string& f : files) {
    TProgram p;
    p.File = ReadAll(f);
    p.CFF = CFFTable(p.File);
    if (!p.CFF.empty()) r.push_back(std::move(p));
  }
  return r;
}

void BM_DrawGlyphs(benchmark::State& state) {
  const auto& programs = Programs(int(state.range(0)));
  if (programs.empty()) {
    state.SkipWithError("fonts not installed");
    return;
  }
  std::vector<std::unique_ptr<TCFFFont>> fonts;
  for (const TProgram& p : programs) {
    fonts.push_back(std::make_unique<TCFFFont>());
    rtl::TBytesStream s(p.CFF);
    fonts.back()->LoadFromStream(s);
  }
  int64_t glyphs = 0;
  THtCustomPath path(false);
  for (auto _ : state) {
    for (const auto& f : fonts) {
      for (int32_t g = 0; g < f->FCharStrings.Count(); ++g) {
        path.Clear();
        TOTFGlyph glyph;
        TCharstringState s;
        s.Path = &path;
        s.Glyph = &glyph;
        s.WidthPending = true;
        s.GlobalSubrs = &f->FGlobalSubrs;
        // Looked up per glyph, because a CID-keyed font can assign different local subroutines to
        // different glyphs.
        s.LocalSubrs = &f->GetLocalSubrs(g);
        RunCharstring(s, f->FCharStrings.Items[size_t(g)]);
        benchmark::DoNotOptimize(path.Count());
        ++glyphs;
      }
    }
  }
  state.SetItemsProcessed(glyphs);
}
// The argument goes to Programs: urw:0 runs the CJK collection, urw:1 the URW fonts.
BENCHMARK(BM_DrawGlyphs)->Arg(0)->Arg(1)->ArgName("urw")->Unit(benchmark::kMillisecond);

#ifdef QV_HAVE_FREETYPE
void BM_FreeTypeGlyphs(benchmark::State& state) {
  const auto& programs = Programs(int(state.range(0)));
  if (programs.empty()) {
    state.SkipWithError("fonts not installed");
    return;
  }
  FT_Library lib;
  FT_Init_FreeType(&lib);
  std::vector<FT_Face> faces;
  for (const TProgram& p : programs) {
    FT_Face f;
    // FreeType reads from the caller's buffer without copying it, which the static cache keeps
    // alive; a zero result means success.
    if (!FT_New_Memory_Face(lib, p.File.data(), FT_Long(p.File.size()), 0, &f)) faces.push_back(f);
  }
  FT_Outline_Funcs funcs{};
  // The comma expression counts the segment and returns 0, since a nonzero result would stop the
  // decomposition.
  funcs.move_to = [](const FT_Vector*, void* u) { return ++*static_cast<int*>(u), 0; };
  funcs.line_to = funcs.move_to;
  funcs.conic_to = [](const FT_Vector*, const FT_Vector*, void* u) { return ++*static_cast<int*>(u), 0; };
  funcs.cubic_to = [](const FT_Vector*, const FT_Vector*, const FT_Vector*, void* u) {
    return ++*static_cast<int*>(u), 0;
  };
  int64_t glyphs = 0;
  for (auto _ : state) {
    for (FT_Face f : faces) {
      for (FT_Long g = 0; g < f->num_glyphs; ++g) {
        if (FT_Load_Glyph(f, FT_UInt(g), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING)) continue;
        int segments = 0;
        FT_Outline_Decompose(&f->glyph->outline, &funcs, &segments);
        benchmark::DoNotOptimize(segments);
        ++glyphs;
      }
    }
  }
  state.SetItemsProcessed(glyphs);
  // Faces belong to the library, so they are released before it.
  for (FT_Face f : faces) FT_Done_Face(f);
  FT_Done_FreeType(lib);
}
BENCHMARK(BM_FreeTypeGlyphs)->Arg(0)->Arg(1)->ArgName("urw")->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
