// Bulk helpers of the text codecs: ASCII runs widened many bytes at a time, and the advice that
// lets a large text block be backed by huge pages.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "rtl/strings.h"

namespace rtl {

// Widens the leading ASCII bytes of [P, P + N) to UTF-16 units at Out, which has room for N
// units (beyond the count returned it may hold scratch), and returns how many there were.
inline size_t WidenAsciiPrefix(const uint8_t* P, size_t N, Char* Out) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (; i + 16 <= N; i += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Out + i), _mm_unpacklo_epi8(v, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Out + i + 8), _mm_unpackhi_epi8(v, zero));
    int m = _mm_movemask_epi8(v);
    if (m) return i + size_t(__builtin_ctz(unsigned(m)));
  }
#endif
  for (; i < N && P[i] < 0x80; ++i) Out[i] = Char(P[i]);
  return i;
}

// Asks the system to back a large block that is about to be filled with huge pages: a whole
// document decoded at once otherwise costs thousands of page faults, a good part of its
// reading time. Does nothing for blocks under 8 MB or where there is no such advice.
void AdviseHugePages(void* P, size_t Bytes);

}  // namespace rtl
