// Fuzz target of shaping: any bytes load as a font; its GSUB and GPOS tables are decoded and
// fixed strings (Latin, Arabic, Hebrew, Devanagari, a character outside the BMP) are shaped
// with every feature on, measured, and the layout tables re-encoded, reloaded and shaped again.
// Only EHtFontException may escape; nothing may crash, hang or leak.
#include <cstddef>
#include <cstdint>

#include "fonts/glyph_run.h"
#include "fonts/opentype_font.h"
#include "fonts/opentype_layout.h"

using namespace qv;

namespace {

const char16_t* const kTexts[] = {u"office AVATAR To fi", u"\u0643\u062a\u0627\u0628 \u0644\u0627 \u0640\u0628\u064e",
                                  u"\u05e9\u05b8\u05c1\u05dc\u05d5\u05b9\u05dd",
                                  u"\u0939\u093f\u0928\u094d\u0926\u0940", u"a\U0001D400b"};

void ShapeAll(TOTFFont& f) {
  for (const char16_t* t : kTexts) {
    THtLayout l;
    BuildLayout(&f, t, l, 12);
    for (int32_t i = 0; i <= int32_t(ofOther); ++i) l.Features.Include(TOpentypeFeature(i));
    for (int32_t i = 0; i < 20; ++i) l.StylisticSets.Include(TOTFStylisticFeature(i));
    l.StyleFlags = 2;
    ApplyLayoutFeatures(&f, l);
    (void)LayoutWidth(l);
    (void)MeasureText(&f, t, 12);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TOTFFont f;
  try {
    f.LoadFromBytes(TBytes(data, data + size));
  } catch (const EHtFontException&) {
    return 0;
  }
  ShapeAll(f);
  for (TOTFTable* raw : {f.GSUB, f.GPOS}) {
    TOTFGPOSTable* t = LayoutTable(raw);
    if (!t) continue;
    try {
      t->Data = t->Encode();
      t->Decode();
    } catch (const EHtFontException&) {
    }
  }
  ShapeAll(f);
  return 0;
}
