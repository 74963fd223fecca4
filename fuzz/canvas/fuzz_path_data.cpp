// Fuzz target of the SVG path-data parser: any bytes, read as UTF-8 text, are parsed into a
// record-list path, which is then written as text and read back, flattened, measured,
// hit-tested and transformed. The parser may raise only its own error; nothing may crash,
// hang, leak, or write a non-finite number into the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "canvas/path.h"
#include "rtl/exceptions.h"

using namespace qv;

namespace {

void Exercise(const THtCustomPath& p) {
  const String text = p.AsString();
  const std::string u8 = rtl::UTF16ToUTF8(text);
  if (u8.find("nan") != std::string::npos || u8.find("inf") != std::string::npos) std::abort();
  THtCustomPath back;
  back.Parse(text);  // the path's own text must always read back
  THtCustomPath flat;
  p.Flatten(0.25f, flat);
  TRectF r;
  p.GetBounds(r, nullptr);
  (void)p.ContainsPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  (void)p.IsRect();
  (void)p.LastPoint();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const String text = rtl::UTF8ToUTF16(data, size);
  THtCustomPath p;
  try {
    p.Parse(text);
  } catch (const rtl::Exception&) {
  }
  Exercise(p);
  THtMatrixData m;
  m.Init(0.5f, 0.25f, -0.25f, 2, 3, -4);
  THtCustomPath q;
  q.Assign(p);
  q.Transform(m);
  Exercise(q);
  return 0;
}
