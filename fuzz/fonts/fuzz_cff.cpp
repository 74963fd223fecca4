// libFuzzer entry point for CFF programs: arbitrary bytes are loaded as a CFF program, every
// glyph is drawn by the charstring interpreter (in Type 2 mode, and in Type 1 mode with the
// local subroutines) and encoded as a TrueType glyph; the glyph-name look-ups run too.
#include <cstddef>
#include <cstdint>

#include "fonts/cff_font.h"
#include "fonts/charstring_interpreter.h"
#include "fonts/opentype_tables.h"
#include "fonts/truetype_glyph_encoding.h"
#include "rtl/exceptions.h"

using namespace qv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  TCFFFont font;
  rtl::TBytesStream stream(TBytes(data, data + size));
  font.LoadFromStream(stream);
  (void)font.IndexOfGlyph(u"A");
  (void)font.FindGlyphByUnicode(0x41);
  const int32_t n = std::min(font.FCharStrings.Count(), 256);
  for (int32_t g = 0; g < n; ++g) {
    for (bool type2 : {true, false}) {
      THtCustomPath path(false);
      TOTFGlyph glyph;
      TCharstringState s;
      s.Path = &path;
      s.IsType2 = type2;
      s.WidthPending = type2;
      s.Glyph = &glyph;
      s.Font = &font;
      s.GlobalSubrs = &font.FGlobalSubrs;
      s.LocalSubrs = &font.GetLocalSubrs(g);
      try {
        RunCharstring(s, font.FCharStrings.Items[size_t(g)]);
      } catch (const rtl::Exception&) {
      }
      TOTFGlyph out;
      EncodeGlyphOutline(out, path);
    }
  }
  return 0;
}
