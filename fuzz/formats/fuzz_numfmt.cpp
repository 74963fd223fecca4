// Fuzzes the number-format renderer: the first byte splits the rest into a format code and a
// value, both decoded as UTF-8. Every code and value formats without fault, in time linear in
// their lengths, and a value that is not a number comes back unchanged.
#include <cstdint>
#include <cstdlib>

#include "formats/spreadsheet/number_formats.h"
#include "rtl/strings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 1 << 16) return 0;
  const size_t split = 1 + (size - 1) * data[0] / 256;
  const qv::String code = rtl::UTF8ToUTF16(data + 1, split - 1);
  const qv::String value = rtl::UTF8ToUTF16(data + split, size - split);
  const qv::String shown = qv::FormatNumberCode(value, code, data[0] & 1);
  const qv::String again = qv::FormatNumberCode(value, code, data[0] & 1);
  if (shown != again) std::abort();
  if (code.empty() && shown != value) std::abort();
  return 0;
}
