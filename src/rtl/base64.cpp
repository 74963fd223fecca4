// Base64 (RFC 4648 alphabet, '=' padding) as the runtime's encoder writes it: the output is
// broken into lines of 76 characters joined by CR LF, as MIME does.
#include "rtl/base64.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace rtl {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr size_t kLineLength = 76;

// The 6-bit value of each alphabet byte, -1 for every other byte.
struct DecodeTable {
  int8_t v[256];
  constexpr DecodeTable() : v() {
    for (int i = 0; i < 256; ++i) v[i] = -1;
    for (int i = 0; i < 64; ++i) v[uint8_t(kAlphabet[i])] = int8_t(i);
  }
};
constexpr DecodeTable kDecode;

template <typename Out>
void Encode(const uint8_t* data, size_t len, Out& out) {
  size_t groups = (len + 2) / 3;
  size_t chars = groups * 4;
  out.reserve(chars + (chars > 0 ? (chars - 1) / kLineLength * 2 : 0));
  size_t col = 0;
  auto put = [&](char c) {
    if (col == kLineLength) {
      out.push_back('\r');
      out.push_back('\n');
      col = 0;
    }
    out.push_back(typename Out::value_type(c));
    ++col;
  };
  size_t i = 0;
  for (; i + 3 <= len; i += 3) {
    uint32_t n = (uint32_t(data[i]) << 16) | (uint32_t(data[i + 1]) << 8) | data[i + 2];
    put(kAlphabet[n >> 18]);
    put(kAlphabet[(n >> 12) & 63]);
    put(kAlphabet[(n >> 6) & 63]);
    put(kAlphabet[n & 63]);
  }
  size_t rest = len - i;
  if (rest > 0) {
    uint32_t n = uint32_t(data[i]) << 16;
    if (rest == 2) n |= uint32_t(data[i + 1]) << 8;
    put(kAlphabet[n >> 18]);
    put(kAlphabet[(n >> 12) & 63]);
    put(rest == 2 ? kAlphabet[(n >> 6) & 63] : '=');
    put('=');
  }
}

template <typename CharT>
TBytes Decode(const CharT* p, size_t len) {
  TBytes out;
  out.reserve(len / 4 * 3 + 3);
  uint32_t acc = 0;
  int bits = 0;
  for (size_t i = 0; i < len; ++i) {
    uint32_t c = uint32_t(p[i]);
    if (c == '=') break;
    if (c > 0xFF) continue;
    int v = kDecode.v[c];
    if (v < 0) continue;  // line breaks, blanks and junk
    acc = (acc << 6) | uint32_t(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(uint8_t(acc >> bits));
      acc &= (1u << bits) - 1;
    }
  }
  // Leftover bits (fewer than 8) of an incomplete group carry no whole byte.
  return out;
}

}  // namespace

String EncodeBase64(const uint8_t* data, size_t len) {
  String out;
  Encode(data, len, out);
  return out;
}

String EncodeBase64(const TBytes& data) { return EncodeBase64(data.data(), data.size()); }

RawByteString EncodeBase64Raw(const uint8_t* data, size_t len) {
  RawByteString out;
  Encode(data, len, out);
  return out;
}

TBytes DecodeBase64(StringView text) { return Decode(text.data(), text.size()); }

size_t DecodedBase64Size(StringView text) {
  // Every character of the alphabet before the first '=' carries six bits; whole bytes count.
  size_t n = 0, i = 0;
  const char16_t* p = text.data();
  const size_t len = text.size();
#if defined(__SSE2__)
  // An attachment is megabytes of Base64: eight units at a time while no '=' comes, the alphabet
  // told by ranges (units from 0x8000 compare as negative and fall in none).
  const __m128i eq = _mm_set1_epi16('='), plus = _mm_set1_epi16('+'), slash = _mm_set1_epi16('/');
  auto in = [](__m128i v, short lo, short hi) {
    return _mm_and_si128(_mm_cmpgt_epi16(v, _mm_set1_epi16(short(lo - 1))), _mm_cmplt_epi16(v, _mm_set1_epi16(short(hi + 1))));
  };
  size_t bits = 0;
  for (; i + 8 <= len; i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(v, eq))) break;
    const __m128i ok = _mm_or_si128(_mm_or_si128(in(v, 'A', 'Z'), in(v, 'a', 'z')),
                                    _mm_or_si128(in(v, '0', '9'), _mm_or_si128(_mm_cmpeq_epi16(v, plus), _mm_cmpeq_epi16(v, slash))));
    bits += size_t(__builtin_popcount(unsigned(_mm_movemask_epi8(ok))));
  }
  n = bits / 2;  // two mask bits a unit
#endif
  for (; i < len; ++i) {
    const char16_t c = p[i];
    if (c == '=') break;
    if (c <= 0xFF && kDecode.v[c] >= 0) ++n;
  }
  return n / 4 * 3 + (n % 4) * 6 / 8;
}

TBytes DecodeBase64(std::string_view text) {
  return Decode(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

}  // namespace rtl
