/*
 * Computes CRC-32 over UTF-16 text, Base64, MD5 and RC4. Both PCharCRC32 overloads measure the
 * text up to its first NUL and pass it to CRCUnits, which folds whole blocks with carry-less
 * multiplication where the processor has it and finishes with lookup tables; the same running
 * register passes through both, so the result doesn't depend on the route. The CRC starts at all
 * ones and is returned without a final inversion. MD5 runs through a local context, while the RC4
 * state lives in the caller's key, which RC4Init must fill before RC4Crypt uses it.
 */
#include "foundation/checksums.h"

#include <cstring>
#include <string>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

#include "foundation/foundation_unit.h"
#include "rtl/base64.h"
#include "rtl/exceptions.h"

namespace qv {

// ---------------------------------------------------------------------------------------
// CRC-32

namespace {

// memcpy permits any alignment. Four characters land in one word, with the low byte of character k
// at bit 16 * k.
inline uint64_t Load64(const Char* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// CRC over the low bytes of n characters, eight characters per step through the sliced tables.
uint32_t CRCUnitsSliced(uint32_t crc, const Char* p, size_t n, const TFoundationTables& t) {
  const auto& s = t.CRC32Slices;
  while (n >= 8) {
    uint64_t a = Load64(p);
    uint64_t b = Load64(p + 4);
    // The register is added to the first four bytes. Data shifts go by 16 and register shifts by 8
    // because the high byte of a character is left out. s[7] serves the first byte, which has
    // seven more behind it, and s[0] the last.
    crc = s[7][(a ^ crc) & 0xFF] ^ s[6][((a >> 16) ^ (crc >> 8)) & 0xFF] ^
          s[5][((a >> 32) ^ (crc >> 16)) & 0xFF] ^ s[4][((a >> 48) ^ (crc >> 24)) & 0xFF] ^
          s[3][b & 0xFF] ^ s[2][(b >> 16) & 0xFF] ^ s[1][(b >> 32) & 0xFF] ^ s[0][(b >> 48) & 0xFF];
    p += 8;
    n -= 8;
  }
  while (n--) crc = (crc >> 8) ^ t.CRC32Table[(crc ^ uint8_t(*p++)) & 0xFF];
  return crc;
}

#if defined(__x86_64__)

// The low bytes of 16 characters as 16 bytes in order.
inline __m128i LowBytes16(const Char* p) {
  // The pack saturates, so the high bytes must be cleared first: U+0141 would otherwise become FF
  // instead of 41.
  const __m128i mask = _mm_set1_epi16(0x00FF);
  __m128i a = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), mask);
  __m128i b = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8)), mask);
  return _mm_packus_epi16(a, b);
}

// One 128-bit fold: acc moved forward by 128 bits and added to next.
__attribute__((target("pclmul"))) inline __m128i Fold128(__m128i acc, __m128i next, __m128i k) {
  // The two halves of acc lie at different distances from the target, so they are multiplied by
  // different constants, low by low and high by high.
  __m128i lo = _mm_clmulepi64_si128(acc, k, 0x00);
  __m128i hi = _mm_clmulepi64_si128(acc, k, 0x11);
  return _mm_xor_si128(_mm_xor_si128(lo, hi), next);
}

// CRC by carry-less multiplication: the data is folded 512 bits at a time into four
// 128-bit accumulators, which are folded into one and reduced to 32 bits (Barrett). The
// constants are powers of x modulo the reflected polynomial. blocks counts 16-character
// blocks and is at least 4.
__attribute__((target("pclmul"))) uint32_t CRCUnitsClmul(uint32_t crc, const Char* p, size_t blocks) {
  // _mm_set_epi64x takes the high half first. k1k2 carries an accumulator over 64 bytes, k3k4 over
  // 16.
  const __m128i k1k2 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);
  const __m128i k3k4 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
  const __m128i k5 = _mm_set_epi64x(0, 0x0163cd6124);
  const __m128i poly = _mm_set_epi64x(0x01f7011641, 0x01db710641);
  const __m128i mask32 = _mm_setr_epi32(~0, 0, ~0, 0);

  // Adding the register to the first four bytes continues a CRC already begun.
  __m128i x1 = _mm_xor_si128(LowBytes16(p), _mm_cvtsi32_si128(int(crc)));
  __m128i x2 = LowBytes16(p + 16), x3 = LowBytes16(p + 32), x4 = LowBytes16(p + 48);
  p += 64;
  blocks -= 4;
  while (blocks >= 4) {
    // The low products are taken before x1 to x4 are overwritten below; each accumulator then
    // meets the data 64 bytes after its own.
    __m128i y1 = _mm_clmulepi64_si128(x1, k1k2, 0x00), y2 = _mm_clmulepi64_si128(x2, k1k2, 0x00);
    __m128i y3 = _mm_clmulepi64_si128(x3, k1k2, 0x00), y4 = _mm_clmulepi64_si128(x4, k1k2, 0x00);
    x1 = _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x1, k1k2, 0x11), y1), LowBytes16(p));
    x2 = _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x2, k1k2, 0x11), y2), LowBytes16(p + 16));
    x3 = _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x3, k1k2, 0x11), y3), LowBytes16(p + 32));
    x4 = _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x4, k1k2, 0x11), y4), LowBytes16(p + 48));
    p += 64;
    blocks -= 4;
  }
  // The accumulators hold consecutive 16-byte pieces, so they must be merged in this order, one
  // 16-byte step at a time.
  x1 = Fold128(x1, x2, k3k4);
  x1 = Fold128(x1, x3, k3k4);
  x1 = Fold128(x1, x4, k3k4);
  // At most three blocks are left. With 6 blocks in all, four fill the accumulators and two are
  // folded here.
  for (; blocks; --blocks, p += 16) x1 = Fold128(x1, LowBytes16(p), k3k4);
  // 128 to 64 bits, then 64 to 32 by Barrett reduction.
  x2 = _mm_clmulepi64_si128(x1, k3k4, 0x10);
  // The upper half moves down and takes in the product of the lower half, leaving the 128 bits
  // shortened from the front.
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2);
  x2 = _mm_srli_si128(x1, 4);
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, mask32), k5, 0x00), x2);
  x2 = _mm_and_si128(x1, mask32);
  // The first product estimates the quotient and the second multiplies it by the polynomial. The
  // final XOR cancels the lowest 32 bits and leaves the remainder in the next 32, hence the shift
  // by 4 bytes.
  x2 = _mm_clmulepi64_si128(x2, poly, 0x10);
  x2 = _mm_and_si128(x2, mask32);
  x2 = _mm_clmulepi64_si128(x2, poly, 0x00);
  x1 = _mm_xor_si128(x1, x2);
  return uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(x1, 4)));
}

bool HaveClmul() {
  // Asked of the processor on first use: the compiler's feature table would be filled by a
  // start-up routine of every program that links this, checksums or not.
  static const bool have = [] {
    unsigned a = 0, b = 0, c = 0, d = 0;
    // __get_cpuid returns 0 when the processor lacks this leaf, which then counts as no support.
    return __get_cpuid(1, &a, &b, &c, &d) && (c & bit_PCLMUL) != 0;
  }();
  return have;
}

// Index of the first NUL among n characters, n when none.
size_t FindNul(const Char* p, size_t n) {
  const __m128i zero = _mm_setzero_si128();
  size_t i = 0;
  // Full vectors are read only while eight characters remain, so S needs no terminator and nothing
  // beyond n is touched.
  for (; i + 8 <= n; i += 8) {
    int m = _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), zero));
    // The mask has two bits per character: a NUL in character 3 sets bits 6 and 7, and 6 >> 1
    // gives 3.
    if (m) return i + size_t(__builtin_ctz(unsigned(m)) >> 1);
  }
  for (; i < n; ++i)
    if (!p[i]) return i;
  return n;
}

// Length of a NUL-terminated text, 16 aligned bytes at a time. An aligned load never
// crosses a page, so reading past the terminator within its block is safe for the
// hardware; the address sanitizer, which checks object bounds, is told so.
__attribute__((no_sanitize_address)) size_t TextLength(const Char* p) {
  const uintptr_t addr = reinterpret_cast<uintptr_t>(p);
  // At an odd address characters would straddle the aligned blocks, so the vector loop can't be
  // used.
  if (addr & 1) return std::char_traits<Char>::length(p);
  const __m128i zero = _mm_setzero_si128();
  uintptr_t block = addr & ~uintptr_t(15);
  unsigned m = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(block)), zero)));
  // The first block may begin before P. With P 6 bytes into it, the lowest 6 bits are dropped, so
  // a zero among the three characters ahead of the text isn't taken for its end.
  m &= 0xFFFFu << (addr & 15);
  while (!m) {
    block += 16;
    m = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(block)), zero)));
  }
  // The bit index counts bytes from block, not from P: P at offset 6 and a NUL at offset 10 give
  // (10 - 6) / 2 = 2 characters.
  return (block + __builtin_ctz(m) - addr) / 2;
}

#else

size_t FindNul(const Char* p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (!p[i]) return i;
  return n;
}

size_t TextLength(const Char* p) { return std::char_traits<Char>::length(p); }

#endif

uint32_t CRCUnits(uint32_t crc, const Char* p, size_t n) {
  const TFoundationTables& t = FoundationTables();
#if defined(__x86_64__)
  // 64 characters are the 4 blocks that CRCUnitsClmul needs as a minimum. Of 100 characters, 96
  // are folded in 6 blocks and 4 go through the tables.
  if (n >= 64 && HaveClmul()) {
    size_t blocks = n / 16;
    crc = CRCUnitsClmul(crc, p, blocks);
    p += blocks * 16;
    n -= blocks * 16;
  }
#endif
  return CRCUnitsSliced(crc, p, n, t);
}

}  // namespace

uint32_t PCharCRC32(const Char* P) {
  // The same value as for an empty text.
  if (!P) return 0xFFFFFFFFu;
  return CRCUnits(0xFFFFFFFFu, P, TextLength(P));
}

// Cutting the view at its first NUL makes it agree with the pointer overload on the same text.
uint32_t PCharCRC32(StringView S) { return CRCUnits(0xFFFFFFFFu, S.data(), FindNul(S.data(), S.size())); }

// ---------------------------------------------------------------------------------------
// Base64

String EncodeBase64(const TBytes& Data) { return rtl::EncodeBase64(Data); }

String EncodeBase64NoBreaks(const TBytes& Data) {
  const size_t n = Data.size();
  // Filled with the padding character beforehand, so the tail below writes just the characters
  // that carry data. Four bytes give 4 * ((4 + 2) / 3) = 8 characters.
  String out(4 * ((n + 2) / 3), u'=');
  const uint8_t* d = Data.data();
  Char* o = out.data();
  size_t i = 0;
  for (; i + 3 <= n; i += 3, o += 4) {
    uint32_t v = (uint32_t(d[i]) << 16) | (uint32_t(d[i + 1]) << 8) | d[i + 2];
    o[0] = Char(Base64Chars[v >> 18]);
    o[1] = Char(Base64Chars[(v >> 12) & 0x3F]);
    o[2] = Char(Base64Chars[(v >> 6) & 0x3F]);
    o[3] = Char(Base64Chars[v & 0x3F]);
  }
  // One byte left makes two characters and leaves two padding signs: 4D gives the indexes 19 and
  // 16.
  if (n - i == 1) {
    o[0] = Char(Base64Chars[d[i] >> 2]);
    o[1] = Char(Base64Chars[(d[i] & 3) << 4]);
  } else if (n - i == 2) {
    o[0] = Char(Base64Chars[d[i] >> 2]);
    o[1] = Char(Base64Chars[((d[i] & 3) << 4) | (d[i + 1] >> 4)]);
    o[2] = Char(Base64Chars[(d[i + 1] & 0xF) << 2]);
  }
  return out;
}

TBytes DecodeBase64(StringView S) { return rtl::DecodeBase64(S); }

// ---------------------------------------------------------------------------------------
// MD5

namespace {

// Buffer holds the input bytes that don't yet fill a block. Their number isn't stored but follows
// from Count as (Count[0] >> 3) & 63, so the two must change together.
struct TMD5Context {
  uint32_t State[4];
  uint32_t Count[2];  // bit count, low word first
  uint8_t Buffer[64];
};

// c must lie between 1 and 31, since a shift by 32 is undefined; the table R stays within 4 to 23.
inline uint32_t Rol(uint32_t x, int c) { return (x << c) | (x >> (32 - c)); }

void MD5Transform(uint32_t state[4], const uint8_t block[64]) {
  static constexpr uint32_t K[64] = {
      0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
      0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
      0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
      0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
      0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
      0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
      0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
      0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
  static constexpr int R[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
  uint32_t m[16];
  // Words are put together byte by byte, low byte first, which makes the digest independent of the
  // machine's byte order.
  for (int i = 0; i < 16; ++i)
    m[i] = uint32_t(block[4 * i]) | (uint32_t(block[4 * i + 1]) << 8) | (uint32_t(block[4 * i + 2]) << 16) |
           (uint32_t(block[4 * i + 3]) << 24);
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  for (int i = 0; i < 64; ++i) {
    uint32_t f;
    int g;
    // Every round of 16 steps uses all 16 words in its own order: the second begins with words 1,
    // 6 and 11.
    if (i < 16) {
      f = (b & c) | (~b & d);
      g = i;
    } else if (i < 32) {
      f = (d & b) | (~d & c);
      g = (5 * i + 1) & 15;
    } else if (i < 48) {
      f = b ^ c ^ d;
      g = (3 * i + 5) & 15;
    } else {
      f = c ^ (b | ~d);
      g = (7 * i) & 15;
    }
    uint32_t tmp = d;
    d = c;
    c = b;
    b = b + Rol(a + f + K[i] + m[g], R[i]);
    a = tmp;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

void MD5Update(TMD5Context& ctx, const uint8_t* data, size_t len) {
  // The fill level must be taken before Count grows by the new data.
  size_t index = (ctx.Count[0] >> 3) & 63;
  // Adding in 64 bits carries from the low word into the high one.
  uint64_t bits = (uint64_t(ctx.Count[1]) << 32 | ctx.Count[0]) + uint64_t(len) * 8;
  ctx.Count[0] = uint32_t(bits);
  ctx.Count[1] = uint32_t(bits >> 32);
  size_t i = 0;
  if (index) {
    size_t part = 64 - index;
    if (len < part) {
      std::memcpy(ctx.Buffer + index, data, len);
      return;
    }
    std::memcpy(ctx.Buffer + index, data, part);
    MD5Transform(ctx.State, ctx.Buffer);
    i = part;
  }
  for (; i + 64 <= len; i += 64) MD5Transform(ctx.State, data + i);
  // Any part block was completed above, so the rest starts at the front of Buffer.
  if (i < len) std::memcpy(ctx.Buffer, data + i, len - i);
}

// Overwrites memory in a way the optimiser may not drop.
void Wipe(void* p, size_t n) {
  volatile uint8_t* v = static_cast<volatile uint8_t*>(p);
  while (n--) *v++ = 0;
}

}  // namespace

TBytes MD5Digest(const TBytes& Data) {
  TMD5Context ctx{{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476}, {0, 0}, {}};
  MD5Update(ctx, Data.data(), Data.size());
  uint8_t lengthBytes[8];
  // The length is saved before padding because MD5Update counts the padding bytes too.
  for (int i = 0; i < 4; ++i) {
    lengthBytes[i] = uint8_t(ctx.Count[0] >> (8 * i));
    lengthBytes[4 + i] = uint8_t(ctx.Count[1] >> (8 * i));
  }
  static constexpr uint8_t Padding[64] = {0x80};
  size_t index = (ctx.Count[0] >> 3) & 63;
  // Padding brings the fill level to 56, leaving room for the 8 length bytes that complete the
  // last block. At least one byte is added: level 55 takes 1, level 56 takes 64.
  MD5Update(ctx, Padding, index < 56 ? 56 - index : 120 - index);
  MD5Update(ctx, lengthBytes, 8);
  TBytes digest(16);
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 4; ++k) digest[4 * i + k] = uint8_t(ctx.State[i] >> (8 * k));
  // Buffer still holds the end of the input.
  Wipe(&ctx, sizeof ctx);
  return digest;
}

// ---------------------------------------------------------------------------------------
// RC4

void RC4Init(TRC4Key& Key, const void* KeyData, int32_t KeyLen) {
  // The schedule cycles through the key bytes; an empty key has none to cycle through.
  if (KeyLen <= 0 || !KeyData) throw rtl::EDivByZero(u"RC4 key must not be empty");
  const uint8_t* k = static_cast<const uint8_t*>(KeyData);
  for (int i = 0; i < 256; ++i) Key.State[i] = uint8_t(i);
  uint32_t j = 0;
  for (int i = 0; i < 256; ++i) {
    // A short key is repeated by the modulo; of a key longer than 256 bytes just the first 256
    // count.
    j = (j + Key.State[i] + k[i % KeyLen]) & 0xFF;
    std::swap(Key.State[i], Key.State[j]);
  }
  Key.X = 0;
  Key.Y = 0;
}

void RC4Crypt(TRC4Key& Key, void* Buffer, int32_t Len) {
  uint8_t* b = static_cast<uint8_t*>(Buffer);
  // Position and permutation carry over between calls, so 10 bytes followed by 6 give the same as
  // 16 at once. Decrypting is the same operation but needs a key set up afresh.
  uint32_t x = uint32_t(Key.X) & 0xFF, y = uint32_t(Key.Y) & 0xFF;
  for (int32_t i = 0; i < Len; ++i) {
    x = (x + 1) & 0xFF;
    y = (y + Key.State[x]) & 0xFF;
    std::swap(Key.State[x], Key.State[y]);
    // The lookup must follow the swap, which may have changed the entry it reads.
    b[i] ^= Key.State[(Key.State[x] + Key.State[y]) & 0xFF];
  }
  Key.X = int32_t(x);
  Key.Y = int32_t(y);
}

void RC4CryptBytes(TRC4Key& Key, TBytes& Data) {
  if (!Data.empty()) RC4Crypt(Key, Data.data(), int32_t(Data.size()));
}

}  // namespace qv
