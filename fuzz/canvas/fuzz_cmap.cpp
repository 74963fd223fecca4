// Fuzz target of the character maps: the bytes become ranges (start, end, base and a name
// picked by a byte, 13 bytes each; a final remainder is text to decode), added unsorted or
// inserted, then sorted and used. Ranges may be as large as the 32-bit code space: nothing
// may walk them code by code, crash or overflow.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "canvas/cmap.h"

using namespace qv;

namespace {

uint32_t Word(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char16_t* names[] = {u"", u"a", u"b", u"space"};
  THtCMap m;
  THtCMap sorted;
  size_t i = 0;
  for (; i + 13 <= size && m.Count() < 4096; i += 13) {
    const uint8_t flags = data[i + 12];
    const uint32_t start = Word(data + i), end = Word(data + i + 4), base = Word(data + i + 8);
    const String liga = flags & 0x10 ? String(u"fi") : String();
    m.AddRec(start, end, int32_t(base), liga, names[flags & 3]);
    if (flags & 0x20) sorted.InsertRec(start, end, int32_t(base), liga, names[flags & 3]);
  }
  m.Sort();
  const TBytes text(data + i, data + size);
  (void)m.DecodeBytes(text);
  (void)m.DecodeANSIBytes(text);
  (void)sorted.DecodeBytes(text);
  for (uint8_t b : text) (void)m.Decode(uint32_t(b) * 0x01010101u);
  (void)m.Unambiguous(0);
  (void)m.Unambiguous(0x7FFFFFFF);
  (void)m.UnambiguousNames();
  (void)m.CIDCount();
  (void)m.BaseMin();
  THtCMap a;
  a.Assign(m, 0);
  a.Sort();
  (void)a.DecodeBytes(text);
  return 0;
}
