// libFuzzer entry point for Type 1 font programs: arbitrary bytes loaded into the CFF model,
// every loaded charstring drawn in Type 1 mode, and the program rebuilt as a TrueType font
// written as WOFF and read back. Every error must be one of the program's exceptions
// (interpreter, charstring or resource errors), and nothing may leak.
#include <cstddef>
#include <cstdint>

#include "canvas/path.h"
#include "fonts/charstring_interpreter.h"
#include "fonts/font_rebuilder.h"
#include "fonts/opentype_font.h"
#include "fonts/type1_font.h"

using namespace qv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  TCFFFont font;
  try {
    TPointerStream s(data, int64_t(size));
    font.LoadType1(s);
  } catch (const rtl::Exception&) {
    return 0;
  }
  for (const TBytes& cs : font.FCharStrings.Items) {
    THtCustomPath path(false);
    TCharstringState st;
    st.Path = &path;
    st.IsType2 = false;
    st.Font = &font;
    st.LocalSubrs = font.FLocalSubrs.empty() ? nullptr : &font.FLocalSubrs[0];
    st.GlobalSubrs = &font.FGlobalSubrs;
    try {
      RunCharstring(st, cs);
    } catch (const rtl::Exception&) {
    }
  }
  try {
    TOTFFont rebuilt;
    BuildFromCFF(rebuilt, font);
    TBytesStream out;
    rebuilt.SaveToWOFF(out);
    TOTFFont back;
    back.LoadFromBytes(out.Bytes());
  } catch (const rtl::Exception&) {
  }
  return 0;
}
