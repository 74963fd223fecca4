// libFuzzer entry point for the PostScript interpreter: arbitrary bytes run as a program (a
// Type 1 font program with its eexec section, or anything else); every error must be one of the
// interpreter's exceptions, and the processor must free everything it made.
#include <cstddef>
#include <cstdint>

#include "fonts/ps_processor.h"

using namespace qv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  TPSProcessor p(data, size);
  // Smaller budgets keep each run short; the bounds themselves are what is under test.
  p.ExecuteLimit = 200000;
  p.ProcLimit = 20000;
  try {
    p.Execute();
  } catch (const rtl::Exception&) {
  }
  return 0;
}
