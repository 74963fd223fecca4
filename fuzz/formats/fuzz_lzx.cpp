// The LZX decoder on arbitrary streams: the first byte chooses the window (2^15 to 2^21), then
// each call takes a control byte (bit 0: reset before the call), two bytes of output length (up
// to the window), two bytes of input length and that many input bytes. Bad data and damaged
// tables are answers; the output buffer is exactly as long as asked, so any write beyond it or
// the window is a sanitizer report. After bad data the decoder goes on without a reset as often
// as with one: its state is undefined then, but never unsafe.
#include <cstdint>
#include <cstring>
#include <vector>

#include "formats/help/lzx_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 1 << 20) return 0;
  const int32_t bits = 15 + data[0] % 7;
  qv::TLZXDecoder d(bits);
  size_t p = 1;
  int calls = 0;
  while (p + 5 <= size && calls++ < 64) {
    const uint8_t control = data[p];
    int32_t out = int32_t(data[p + 1] | data[p + 2] << 8) + 1;
    if (control & 2) out <<= 5;
    if (out > d.WindowSize()) out = d.WindowSize();
    size_t in = size_t(data[p + 3] | data[p + 4] << 8);
    p += 5;
    if (in > size - p) in = size - p;
    if (control & 1) d.Reset();
    std::vector<uint8_t> input(data + p, data + p + in);
    std::vector<uint8_t> output(static_cast<size_t>(out));
    p += in;
    try {
      d.Decompress(input.data(), int32_t(input.size()), output.data(), out);
    } catch (const qv::ELZXException&) {
      d.Reset();
    }
  }
  return 0;
}
