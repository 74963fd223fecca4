// Fuzzes the compressed RTF decoder of message bodies: the input is the property stream, read
// from a position the first byte chooses. The output never outgrows 17 bytes per two input
// bytes, and a stored body is its bytes after the header.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "formats/mail/compressed_rtf.h"
#include "rtl/stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 1 << 20) return 0;
  const size_t from = 1 + data[0] % 4;
  if (from > size) return 0;
  rtl::TPointerStream s(data, int64_t(size));
  s.Seek(int64_t(from), rtl::soBeginning);
  const rtl::TBytes out = qv::DecompressRTF(s);
  const size_t in = size - from;
  if (in < 16) {
    if (!out.empty()) std::abort();
    return 0;
  }
  if (std::memcmp(data + from + 8, "MELA", 4) == 0) {
    if (out.size() != in - 16 || (!out.empty() && std::memcmp(out.data(), data + from + 16, out.size()) != 0))
      std::abort();
  } else if (out.size() > (in - 16) / 2 * 17 + 1) {
    std::abort();
  }
  return 0;
}
