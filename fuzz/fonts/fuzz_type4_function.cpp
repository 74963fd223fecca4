// libFuzzer entry point for PDF calculator functions (type 4): the first byte gives the number
// of inputs, the rest is the function's text. The program runs once to leave its procedure,
// which is then evaluated a few times with different inputs, as the PDF importer does.
#include <cstddef>
#include <cstdint>

#include "fonts/ps_processor.h"

using namespace qv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 1 << 16) return 0;
  const int inputs = data[0] % 8;
  TPSProcessor p(data + 1, size - 1);
  p.ExecuteLimit = 100000;
  p.ProcLimit = 20000;
  try {
    p.Execute();
    if (p.Stack->Count == 0) return 0;
    TPSItemRef proc = p.Stack->Pop();
    for (int round = 0; round < 3; ++round) {
      p.ClearStack();
      for (int i = 0; i < inputs; ++i) p.Stack->PushNumber(psiNumber, (i + 1) * 0.25 * round - 0.5);
      try {
        p.ExecuteProc(proc);
      } catch (const rtl::Exception&) {
      }
      for (int32_t i = 0; i < p.Stack->Count; ++i) (void)p.Stack->Items[size_t(i)]->GetNumber();
    }
  } catch (const rtl::Exception&) {
  }
  return 0;
}
