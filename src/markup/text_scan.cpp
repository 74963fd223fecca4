#include "markup/text_scan.h"

namespace qv {

namespace {

// The decoder of rtl::UTF8ToUTF16, judging the first JudgeLen bytes the way
// THtmlParser::IsUTF8Buffer does in the same pass: that walk goes through the same positions
// as the decoder until it reaches its verdict, which the first of these settles: U+0080-U+07FF
// leads C0 or C1, a two-byte lead without its continuation (no), a three-byte sequence that is
// cut or invalid, a stray continuation byte or a four-byte lead (yes when a multi-byte
// sequence came before, else no), the end (the same). A "no" ends the decoding at once.
template <bool Judge>
bool DecodeUTF8(const uint8_t* P, size_t N, size_t JudgeLen, String& out) {
  // Decoded into a small buffer that stays in the cache and appended from there: the output
  // is written once, not cleared first and then overwritten.
  constexpr size_t kChunk = 4096;
  Char buf[kChunk + 2];  // room for a surrogate pair after the last full step
  out.clear();
  out.reserve(N);  // every byte gives at most one UTF-16 unit (four bytes give two)
  AdviseHugePages(out.data(), N * sizeof(Char));
  bool judging = Judge, seen = false;
  auto inRange = [&](size_t k, uint8_t lo, uint8_t hi) { return k < JudgeLen && P[k] >= lo && P[k] <= hi; };
  size_t i = 0;
  while (i < N) {
    Char* d = buf;
    Char* const dend = buf + kChunk;
    while (i < N && d < dend) {
      size_t room = size_t(dend - d);
      size_t ascii = WidenAsciiPrefix(P + i, N - i < room ? N - i : room, d);
      d += ascii;
      i += ascii;
      if (i >= N || d >= dend || P[i] < 0x80) continue;
      // One sequence of non-ASCII bytes.
      uint8_t b = P[i];
      if (judging) {
        if (i >= JudgeLen) {
          judging = false;
          if (!seen) return false;
        } else if (b == 0xC0 || b == 0xC1) {
          return false;
        } else if (b >= 0xC2 && b <= 0xDF) {
          if (!inRange(i + 1, 0x80, 0xBF)) return false;
          seen = true;
        } else if (b >= 0xE0 && b <= 0xEF &&
                   inRange(i + 1, b == 0xE0 ? 0xA0 : 0x80, b == 0xED ? 0x9F : 0xBF) && inRange(i + 2, 0x80, 0xBF)) {
          seen = true;
        } else {
          judging = false;
          if (!seen) return false;
        }
      }
      char32_t cp;
      size_t invalid;
      const size_t n = rtl::UTF8SequenceAt(P + i, N - i, cp, invalid);
      if (n == 0) {
        *d++ = Char(rtl::kReplacementChar);  // a maximal invalid subpart
        i += invalid;
      } else if (cp < 0x10000) {
        *d++ = Char(cp);
        i += n;
      } else {
        cp -= 0x10000;
        *d++ = Char(0xD800 + (cp >> 10));
        *d++ = Char(0xDC00 + (cp & 0x3FF));
        i += n;
      }
    }
    out.append(buf, size_t(d - buf));
  }
  return !judging || seen;
}

}  // namespace

bool DecodeUTF8TextIfUTF8(const uint8_t* P, size_t N, size_t JudgeLen, String& Out) {
  return DecodeUTF8<true>(P, N, JudgeLen < N ? JudgeLen : N, Out);
}

}  // namespace qv
