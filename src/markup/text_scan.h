// Bulk scans for the readers of the markup unit. Documents are mostly long runs of plain text
// (an embedded attachment is megabytes of Base64), and the few characters that end a run are
// rare, so the runs are searched and converted many units at a time instead of one character
// per loop turn. Each function has a plain loop for the tail and for machines without SSE2.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "rtl/strings.h"
#include "rtl/text_blocks.h"

namespace qv {

// The first character of [P, End) that is A or B; End when there is none.
inline const Char* FindEitherChar(const Char* P, const Char* End, Char A, Char B) {
#if defined(__SSE2__)
  const __m128i va = _mm_set1_epi16(short(A)), vb = _mm_set1_epi16(short(B));
  while (End - P >= 16) {
    __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P));
    __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P + 8));
    __m128i h0 = _mm_or_si128(_mm_cmpeq_epi16(v0, va), _mm_cmpeq_epi16(v0, vb));
    __m128i h1 = _mm_or_si128(_mm_cmpeq_epi16(v1, va), _mm_cmpeq_epi16(v1, vb));
    if (_mm_movemask_epi8(_mm_or_si128(h0, h1))) {
      int m0 = _mm_movemask_epi8(h0);
      if (m0) return P + (__builtin_ctz(unsigned(m0)) >> 1);
      return P + 8 + (__builtin_ctz(unsigned(_mm_movemask_epi8(h1))) >> 1);
    }
    P += 16;
  }
  while (End - P >= 8) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P));
    int m = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(v, va), _mm_cmpeq_epi16(v, vb)));
    if (m) return P + (__builtin_ctz(unsigned(m)) >> 1);
    P += 8;
  }
#endif
  while (P < End && *P != A && *P != B) ++P;
  return P;
}

// The first byte of [P, End) that is A or B; End when there is none.
inline const uint8_t* FindEitherByte(const uint8_t* P, const uint8_t* End, uint8_t A, uint8_t B) {
#if defined(__SSE2__)
  const __m128i va = _mm_set1_epi8(char(A)), vb = _mm_set1_epi8(char(B));
  while (End - P >= 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P));
    int m = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb)));
    if (m) return P + __builtin_ctz(unsigned(m));
    P += 16;
  }
#endif
  while (P < End && *P != A && *P != B) ++P;
  return P;
}

// The number of leading bytes of [P, P + N) below 0x80.
inline size_t AsciiPrefixLength(const uint8_t* P, size_t N) {
  size_t i = 0;
#if defined(__SSE2__)
  for (; i + 16 <= N; i += 16) {
    int m = _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(P + i)));
    if (m) return i + size_t(__builtin_ctz(unsigned(m)));
  }
#else
  for (; i + 8 <= N; i += 8) {
    uint64_t w;
    std::memcpy(&w, P + i, 8);
    if (w & 0x8080808080808080ULL) break;
  }
#endif
  while (i < N && P[i] < 0x80) ++i;
  return i;
}

// The runtime's widening of ASCII runs and its advice for large text blocks.
using rtl::AdviseHugePages;
using rtl::WidenAsciiPrefix;

// UTF-8 bytes as UTF-16: rtl::UTF8ToUTF16 (a maximal invalid subpart becomes one U+FFFD).
inline String DecodeUTF8Text(const uint8_t* P, size_t N) { return rtl::UTF8ToUTF16(P, N); }
// Appends the UTF-8 bytes decoded exactly as DecodeUTF8Text decodes them to Out.
inline void AppendUTF8Text(String& Out, const uint8_t* P, size_t N) { rtl::AppendUTF8ToUTF16(Out, P, N); }
// The same while judging the first JudgeLen bytes as THtmlParser::IsUTF8Buffer does, in one
// pass: true with the text in Out when that judgement is yes, false (Out unspecified) when no.
bool DecodeUTF8TextIfUTF8(const uint8_t* P, size_t N, size_t JudgeLen, String& Out);

}  // namespace qv
