#include "markup/text_scan.h"

namespace qv {

String DecodeUTF8Text(const uint8_t* P, size_t N) {
  // Every byte gives at most one UTF-16 unit (a four-byte sequence gives two), so N units are
  // always enough; the string is cut to what was written at the end.
  String out(N, Char(0));
  Char* d = out.data();
  size_t i = 0;
  while (i < N) {
    size_t ascii = AsciiPrefixLength(P + i, N - i);
    WidenAscii(P + i, ascii, d);
    d += ascii;
    i += ascii;
    // A short run of non-ASCII bytes is decoded one sequence at a time.
    while (i < N && P[i] >= 0x80) {
      uint8_t b = P[i];
      char32_t cp;
      size_t need;
      uint8_t lo = 0x80, hi = 0xBF;  // the allowed range of the second byte
      if (b >= 0xC2 && b <= 0xDF) {
        cp = b & 0x1F;
        need = 1;
      } else if (b >= 0xE0 && b <= 0xEF) {
        cp = b & 0x0F;
        need = 2;
        if (b == 0xE0) lo = 0xA0;       // no overlong forms
        else if (b == 0xED) hi = 0x9F;  // no surrogates
      } else if (b >= 0xF0 && b <= 0xF4) {
        cp = b & 0x07;
        need = 3;
        if (b == 0xF0) lo = 0x90;
        else if (b == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
      } else {
        *d++ = Char(rtl::kReplacementChar);
        ++i;
        continue;
      }
      size_t j = i + 1;
      bool ok = true;
      for (size_t k = 0; k < need; ++k, ++j) {
        if (j >= N) {
          ok = false;
          break;
        }
        uint8_t c = P[j];
        if (k == 0 ? (c < lo || c > hi) : (c & 0xC0) != 0x80) {
          ok = false;
          break;
        }
        cp = (cp << 6) | (c & 0x3F);
      }
      i = j;
      if (!ok) {
        *d++ = Char(rtl::kReplacementChar);  // a maximal invalid subpart
      } else if (cp < 0x10000) {
        *d++ = Char(cp);
      } else {
        cp -= 0x10000;
        *d++ = Char(0xD800 + (cp >> 10));
        *d++ = Char(0xDC00 + (cp & 0x3FF));
      }
    }
  }
  out.resize(size_t(d - out.data()));
  return out;
}

}  // namespace qv
