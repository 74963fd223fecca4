// libFuzzer entry point for the binary CMap reader: arbitrary bytes read into a code map, which
// is then sorted and searched. The only errors are the reader's two exceptions.
#include <cstddef>
#include <cstdint>

#include "fonts/cmaps.h"

using namespace qv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  THtCMap map;
  try {
    ReadBCMap(data, size, map);
  } catch (const rtl::Exception&) {
    return 0;
  }
  map.Sort();
  for (uint32_t c : {0u, 0x20u, 0x8140u, 0xFFFFu}) (void)map.Find(c);
  return 0;
}
