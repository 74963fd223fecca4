// libFuzzer entry point for the canvas's text splitter and hyphenation: the bytes are read as
// UTF-16 units (so lone surrogates and U+0000 occur), cut into runs that must cover the text
// exactly, each word asked for its break positions under the Russian rule, and the bytes also
// loaded as a hyphenation word list.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "canvas/canvas.h"
#include "canvas/hyphenation.h"
#include "rtl/stream.h"

using namespace qv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  String s(size / 2, u'\0');
  for (size_t i = 0; i < s.size(); ++i) s[i] = Char(data[2 * i] | (data[2 * i + 1] << 8));
  THtTextRuns Runs;
  THtCanvas::ClassRef()->SplitString(s, Runs, THtTextRun::ClassRef());
  THtLanguage* ru = THtLanguage::GetLanguage(u"ru");
  int32_t next = 1;
  for (int32_t i = 0; i < Runs.Count(); ++i) {
    const THtTextRun* R = Runs.GetRun(i);
    if (R->Start != next || R->Count < 1) std::abort();
    next += R->Count;
    TCardinalArray P = ru->GetHyphenationPositions(s.substr(size_t(R->Start - 1), size_t(R->Count)));
    for (size_t k = 0; k < P.size(); ++k)
      if (P[k] < 2 || P[k] > uint32_t(R->Count) || (k > 0 && P[k] <= P[k - 1])) std::abort();
  }
  if (next != int32_t(s.size()) + 1) std::abort();
  // A word table is large to set up: every other input only.
  if (size == 0 || !(data[0] & 1)) return 0;
  THtLanguage L(u"x");
  TPointerStream ST(data, int64_t(size));
  L.LoadHyphenationfromStream(ST);
  return 0;
}
