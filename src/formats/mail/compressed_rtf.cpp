/*
 * Expands a body in one pass, sending each output byte both to the result and to a ring from which
 * later references copy.
 */
#include "formats/mail/compressed_rtf.h"

#include <cstring>

namespace qv {

const char* const CompressedRTFDictionary =
    "{\\rtf1\\ansi\\mac\\deff0\\deftab720{\\fonttbl;}{\\f0\\fnil \\froman \\fswiss \\fmodern \\fscript "
    "\\fdecor MS Sans SerifSymbolArialTimes New RomanCourier{\\colortbl\\red0\\green0\\blue0\r\n\\par "
    "\\pard\\plain\\f0\\fs20\\b\\i\\u\\tab\\tx";

namespace {

constexpr size_t kHeaderSize = 16;
constexpr uint32_t kDictionarySize = 4096;
constexpr uint32_t kDictionaryMask = kDictionarySize - 1;

}  // namespace

TBytes DecompressRTF(rtl::TStream& Stream) {
  TBytes in = Stream.ReadRemaining();
  if (in.size() < kHeaderSize) return TBytes();
  if (std::memcmp(in.data() + 8, "MELA", 4) == 0) return TBytes(in.begin() + kHeaderSize, in.end());

  // A reference to a position not yet written yields zeros, which ReadBody later turns into
  // spaces.
  uint8_t dict[kDictionarySize] = {};
  const size_t preset = std::strlen(CompressedRTFDictionary);
  std::memcpy(dict, CompressedRTFDictionary, preset);
  uint32_t write = uint32_t(preset);

  TBytes out;
  out.reserve((in.size() - kHeaderSize) * 2);
  const uint8_t* p = in.data() + kHeaderSize;
  const uint8_t* const end = in.data() + in.size();
  while (end - p >= 2) {
    const uint8_t control = *p++;
    for (int bit = 0; bit < 8; ++bit) {
      // Flags are taken lowest bit first: control 0x04 means two literals, a reference, then five
      // literals.
      if ((control >> bit & 1) == 0) {
        if (p >= end) return out;
        const uint8_t c = *p++;
        out.push_back(c);
        dict[write] = c;
        write = (write + 1) & kDictionaryMask;
        continue;
      }
      if (end - p < 2) return out;
      const uint32_t word = uint32_t(p[0]) << 8 | p[1];
      p += 2;
      uint32_t offset = word >> 4;
      // Word 0x0063 gives offset 6 and length 3 + 2 = 5, which copies \ansi from the preset text.
      const uint32_t length = (word & 15) + 2;
      if (offset == write) return out;
      // Going byte by byte lets a reference run into its own output: offset write - 1 with length
      // 5 repeats the last byte five times.
      for (uint32_t k = 0; k < length; ++k) {
        const uint8_t c = dict[offset];
        offset = (offset + 1) & kDictionaryMask;
        out.push_back(c);
        dict[write] = c;
        write = (write + 1) & kDictionaryMask;
      }
    }
  }
  return out;
}

}  // namespace qv
