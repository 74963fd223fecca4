// Fuzz target of the font loader: any bytes load as sfnt, collection or WOFF (the first
// byte picks a collection index; a WOFF form of the input is also tried), every character map
// is asked, the glyph marks are applied, and the font is written back as sfnt and WOFF and
// loaded again. Only EHtFontException and the zlib errors may escape the loader; nothing may
// crash, hang or leak.
#include <cstddef>
#include <cstdint>

#include "fonts/cmap_tables.h"
#include "fonts/opentype_font.h"
#include "fonts/opentype_tables.h"
#include "foundation/zip_stream.h"

using namespace qv;

namespace {

void Exercise(TOTFFont& f) {
  if (f.Cmap) {
    for (uint32_t c : {0x20u, 0x41u, 0xE9u, 0x4E00u, 0xFFFFu, 0x1F600u}) (void)f.Cmap->CharToGlyph(c);
    for (int32_t i = 0; i < f.Cmap->SubtableCount(); ++i) (void)f.Cmap->GetSubtable(i)->GlyphToCode(3);
    (void)f.Cmap->MaxCode();
  }
  (void)f.GlyphAdvance(5);
  if (f.Glyf && f.Glyf->Count() > 0) {
    f.Glyf->Glyphs[0].Used = true;
    f.Glyf->Glyphs[size_t(f.Glyf->Count() - 1)].Used = true;
    f.SetGlyphUsed(0, false);
    f.SetGlyphUsed(f.Glyf->Count() - 1, true);
    f.MarkAllGlyphs();
  }
  TBytesStream sfnt, woff;
  f.SaveToStream(sfnt);
  f.SaveToWOFF(woff);
  for (TBytesStream* s : {&sfnt, &woff}) {
    TOTFFont g;
    try {
      g.LoadFromBytes(s->Bytes());
    } catch (const EHtFontException&) {
      // A font whose required tables were lost on the way (a damaged maxp, say).
    }
  }
}

void Load(const TBytes& bytes, int32_t index) {
  TOTFFont f;
  f.CollectionIndex = index;
  f.MaxWOFFSize = 16 << 20;
  try {
    f.LoadFromBytes(bytes);
  } catch (const EHtFontException&) {
    return;
  } catch (const rtl::EStreamError&) {
    return;
  }
  Exercise(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  TBytes bytes(data + 1, data + size);
  Load(bytes, data[0] & 3);
  // The same bytes behind a WOFF header, so that the WOFF reader sees them too.
  if (bytes.size() >= 4 && bytes[0] == 'w' && bytes[1] == 'O') return 0;
  TBytes w = {'w', 'O', 'F', 'F'};
  w.insert(w.end(), bytes.begin(), bytes.end());
  Load(w, 0);
  return 0;
}
