#include "fmx/png_writer.h"

#include <emmintrin.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace fmx::codec {

namespace {

constexpr uint16_t LenBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                  31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t LenExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t DistBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,    65,    97,    129,
                                   193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t DistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which the code lengths of the code-length alphabet are stored.
constexpr uint8_t CodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
constexpr size_t BlockTokens = size_t(1) << 16;
constexpr size_t MaxDistance = 32768;
constexpr size_t MaxMatch = 258;
constexpr size_t MinMatch = 3;
constexpr size_t IdatChunk = size_t(1) << 24;
constexpr int HashBits = 15;

inline uint32_t Hash4(const uint8_t* P) {
  uint32_t v;
  std::memcpy(&v, P, 4);
  return (v * 2654435761u) >> (32 - HashBits);
}

// The length code of every match length.
struct TLengthCodes {
  uint8_t Code[MaxMatch + 1] = {};
  TLengthCodes() {
    for (size_t n = MinMatch; n <= MaxMatch; ++n) {
      int i = 28;
      while (LenBase[i] > n) --i;
      Code[n] = uint8_t(i);
    }
  }
};
const TLengthCodes LengthCodes;

int LengthCode(size_t Len) { return LengthCodes.Code[Len]; }

int DistanceCode(size_t Dist) {
  if (Dist <= 4) return int(Dist) - 1;
  const uint32_t d = uint32_t(Dist - 1);
  const int top = 31 - __builtin_clz(d);  // 2 .. 14
  return 2 * top + int((d >> (top - 1)) & 1);
}

// Whether the three bytes at A and B agree (four are read).
inline bool Starts(const uint8_t* A, const uint8_t* B) {
  uint32_t x, y;
  std::memcpy(&x, A, 4);
  std::memcpy(&y, B, 4);
  return ((x ^ y) & 0xFFFFFFu) == 0;
}

// How many of the first Max bytes of A and B agree.
inline size_t MatchLength(const uint8_t* A, const uint8_t* B, size_t Max) {
  size_t n = 0;
  while (n + 8 <= Max) {
    uint64_t x, y;
    std::memcpy(&x, A + n, 8);
    std::memcpy(&y, B + n, 8);
    if (x != y) return n + size_t(__builtin_ctzll(x ^ y) / 8);
    n += 8;
  }
  while (n < Max && A[n] == B[n]) ++n;
  return n;
}

// The Adler-32 checksum of the stored bytes, sixteen at a time: within a block of 16, byte k
// counts 16 - k times into the second sum, and every earlier block's bytes 16 times more.
uint32_t Adler32(uint32_t Adler, const uint8_t* P, size_t N) {
  constexpr uint32_t Mod = 65521;
  uint32_t a = Adler & 0xFFFF, b = Adler >> 16;
  const __m128i zero = _mm_setzero_si128();
  const __m128i wHi = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9), wLo = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
  while (N >= 16) {
    // At most 5552 bytes before the sums are reduced, as the 32-bit sums allow.
    size_t blocks = std::min<size_t>(N / 16, 347);
    const size_t n = blocks * 16;
    __m128i s1 = zero, s2 = zero, prev = zero;
    for (; blocks > 0; --blocks, P += 16) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P));
      prev = _mm_add_epi32(prev, s1);
      s1 = _mm_add_epi32(s1, _mm_sad_epu8(x, zero));
      s2 = _mm_add_epi32(s2, _mm_madd_epi16(_mm_unpacklo_epi8(x, zero), wHi));
      s2 = _mm_add_epi32(s2, _mm_madd_epi16(_mm_unpackhi_epi8(x, zero), wLo));
    }
    uint32_t v1[4], v2[4], vp[4];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(v1), s1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(v2), s2);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(vp), prev);
    const uint64_t sum1 = uint64_t(v1[0]) + v1[2];
    const uint64_t sum2 = uint64_t(v2[0]) + v2[1] + v2[2] + v2[3] + 16 * (uint64_t(vp[0]) + vp[2]);
    b = uint32_t((b + uint64_t(n) * a + sum2) % Mod);
    a = uint32_t((a + sum1) % Mod);
    N -= n;
  }
  for (; N > 0; --N, ++P) {
    a += *P;
    if (a >= Mod) a -= Mod;
    b += a;
    if (b >= Mod) b -= Mod;
  }
  return (b << 16) | a;
}

// Code lengths of at most Limit bits for the N symbols of Freq (none for a frequency of 0);
// at least two symbols get a code, so that every code is complete.
void CodeLengths(const uint32_t* Freq, int N, int Limit, uint8_t* Len) {
  std::vector<uint32_t> f(Freq, Freq + N);
  int used = 0;
  for (int i = 0; i < N; ++i) used += f[i] != 0;
  for (int i = 0; i < N && used < 2; ++i)
    if (f[i] == 0) f[i] = 1, ++used;
  std::vector<int> sym;
  for (int i = 0; i < N; ++i)
    if (f[i]) sym.push_back(i);
  const int n = int(sym.size());
  std::vector<uint64_t> w(size_t(2 * n - 1));
  std::vector<int> parent(size_t(2 * n - 1), -1), depth(size_t(2 * n - 1));
  for (;;) {
    std::sort(sym.begin(), sym.end(), [&](int a, int b) { return f[a] != f[b] ? f[a] < f[b] : a < b; });
    for (int k = 0; k < n; ++k) w[size_t(k)] = f[size_t(sym[size_t(k)])];
    // Two queues: the sorted leaves and the inner nodes, which are made in rising weight.
    int q1 = 0, q2 = n, next = n;
    auto pick = [&] { return q1 < n && (q2 >= next || w[size_t(q1)] <= w[size_t(q2)]) ? q1++ : q2++; };
    while (next < 2 * n - 1) {
      int a = pick(), b = pick();
      w[size_t(next)] = w[size_t(a)] + w[size_t(b)];
      parent[size_t(a)] = parent[size_t(b)] = next;
      ++next;
    }
    depth[size_t(2 * n - 2)] = 0;
    int deepest = 0;
    for (int k = 2 * n - 3; k >= 0; --k) {
      depth[size_t(k)] = depth[size_t(parent[size_t(k)])] + 1;
      if (k < n) deepest = std::max(deepest, depth[size_t(k)]);
    }
    if (deepest <= Limit) break;
    // Too deep: flatten the frequencies and build again.
    for (int s : sym) f[size_t(s)] = (f[size_t(s)] >> 1) + 1;
  }
  std::fill(Len, Len + N, uint8_t(0));
  for (int k = 0; k < n; ++k) Len[sym[size_t(k)]] = uint8_t(depth[size_t(k)]);
}

// Canonical codes of the lengths, bit-reversed, as the stream sends them first bit first.
void Codes(const uint8_t* Len, int N, uint16_t* Code) {
  int count[16] = {0}, next[16] = {0};
  for (int i = 0; i < N; ++i) ++count[Len[i]];
  count[0] = 0;
  int code = 0;
  for (int b = 1; b < 16; ++b) next[b] = code = (code + count[b - 1]) << 1;
  for (int i = 0; i < N; ++i) {
    if (!Len[i]) continue;
    uint32_t c = uint32_t(next[Len[i]]++), r = 0;
    for (int b = 0; b < Len[i]; ++b) r |= ((c >> b) & 1u) << (Len[i] - 1 - b);
    Code[i] = uint16_t(r);
  }
}

void PutBE32(std::vector<uint8_t>& Out, uint32_t V) {
  const uint8_t b[4] = {uint8_t(V >> 24), uint8_t(V >> 16), uint8_t(V >> 8), uint8_t(V)};
  Out.insert(Out.end(), b, b + 4);
}

void Chunk(std::vector<uint8_t>& Out, const char* Type, const uint8_t* Data, size_t Size) {
  PutBE32(Out, uint32_t(Size));
  size_t at = Out.size();
  Out.insert(Out.end(), Type, Type + 4);
  if (Size) Out.insert(Out.end(), Data, Data + Size);
  uLong crc = crc32(0L, Out.data() + at, uInt(4));
  for (size_t done = 0; done < Size;) {
    size_t n = std::min<size_t>(Size - done, size_t(1) << 30);
    crc = crc32(crc, Data + done, uInt(n));
    done += n;
  }
  PutBE32(Out, uint32_t(crc));
}

}  // namespace

TPngWriter::TBuffer::~TBuffer() { std::free(Data); }

uint8_t* TPngWriter::TBuffer::Grow(size_t More) {
  if (Size + More > Capacity) {
    size_t cap = std::max(Capacity * 2, Size + More);
    auto* p = static_cast<uint8_t*>(std::realloc(Data, cap));
    if (!p) throw std::bad_alloc();
    Data = p;
    Capacity = cap;
  }
  return Data + Size;
}

TPngWriter::TPngWriter(int32_t Width, int32_t Height, int32_t Channels, int32_t Bits)
    : FWidth(Width), FHeight(Height), FChannels(Channels), FSampleBits(Bits) {
  const bool Colour = (Channels == 3 || Channels == 4) && Bits == 8, Grey = Channels == 1 && (Bits == 8 || Bits == 1);
  if (Width < 1 || Height < 1 || !(Colour || Grey)) throw std::invalid_argument("PNG layout");
  FRowLen = 1 + (size_t(Width) * size_t(Channels) * size_t(Bits) + 7) / 8;
  FSlots = std::clamp<size_t>((size_t(1) << 20) / FRowLen, 2, 64);
  FBuf.assign(FSlots * FRowLen + 8, 0);  // the last bytes may be read four at a time
  FHeads.assign(size_t(1) << HashBits, 0);
  FTokens.reserve(BlockTokens + FRowLen);
  // The zlib header: deflate with a 32 KB window, no dictionary.
  uint8_t* w = FOut.Grow(2);
  w[0] = 0x78, w[1] = 0x01;
  FOut.Size = 2;
}

void TPngWriter::AddRow(const uint8_t* Row) {
  std::memcpy(NextRow(), Row, FRowLen - 1);
  CommitRow();
}

void TPngWriter::CommitRow() {
  if (FRows >= FHeight) return;
  uint8_t* B = FBuf.data();
  const size_t L = FRowLen, C = size_t(FChannels), at = FSlot * L, end = at + L;
  B[at] = 0;  // no filter
  const bool above = FRows > 0 && L <= MaxDistance;
  const size_t first = FRows > 0 ? at - L : at;  // the first byte the stream already holds here
  size_t p = at;
  // A row like the one above (blank space of a page): the longest matches at once. A row
  // shorter than the shortest match goes byte by byte below.
  if (above && L >= MinMatch && std::memcmp(B + at - L, B + at, L) == 0) {
    for (size_t n = L; n > 0;) {
      size_t k = std::min(MaxMatch, n);
      if (n - k > 0 && n - k < MinMatch) k = n - MinMatch;
      FTokens.push_back({uint16_t(k), uint16_t(L)});
      n -= k;
    }
    p = end;
  }
  while (p < end) {
    const size_t max = std::min(MaxMatch, end - p);
    size_t best = 0, dist = 0;
    if (max >= MinMatch) {
      if (above && Starts(B + p - L, B + p)) {
        size_t n = MatchLength(B + p - L, B + p, max);
        if (n >= MinMatch) best = n, dist = L;
      }
      if (best < max && p >= first + C && Starts(B + p - C, B + p)) {
        size_t n = MatchLength(B + p - C, B + p, max);
        if (n >= MinMatch && n > best) best = n, dist = C;
      }
    }
    if (!best && max >= 4) {
      // Anything else seen before in reach: the bytes of an earlier glyph, say.
      uint64_t& head = FHeads[Hash4(B + p)];
      const uint64_t here = FBase + p;
      if (head > FBase && here - (head - 1) <= MaxDistance) {
        const size_t q = size_t(head - 1 - FBase);
        size_t n = MatchLength(B + q, B + p, max);
        if (n >= 4) best = n, dist = p - q;
      }
      head = here + 1;
    }
    if (best) {
      FTokens.push_back({uint16_t(best), uint16_t(dist)});
      p += best;
    } else {
      FTokens.push_back({B[p], 0});
      ++p;
    }
  }
  FAdler = Adler32(FAdler, B + at, L);
  ++FRows;
  // The window is full: its last row moves to the front, as the row above the next one.
  if (++FSlot == FSlots) {
    std::memcpy(B, B + at, L);
    FBase += at;
    FSlot = 1;
  }
  if (FTokens.size() >= BlockTokens) FlushBlock(false);
}

void TPngWriter::FlushBlock(bool Last) {
  // A row has two distances only: their codes are found once.
  size_t lastDist = 0;
  int lastCode = 0;
  auto distanceCode = [&](size_t Dist) {
    if (Dist != lastDist) lastDist = Dist, lastCode = DistanceCode(Dist);
    return lastCode;
  };
  uint32_t lf[286] = {0}, df[30] = {0};
  for (const TToken& t : FTokens) {
    if (!t.Dist) {
      ++lf[t.LitLen];
    } else {
      ++lf[257 + LengthCode(t.LitLen)];
      ++df[distanceCode(t.Dist)];
    }
  }
  lf[256] = 1;
  uint8_t ll[286], dl[30];
  CodeLengths(lf, 286, 15, ll);
  CodeLengths(df, 30, 15, dl);
  uint16_t lc[286] = {0}, dc[30] = {0};
  Codes(ll, 286, lc);
  Codes(dl, 30, dc);
  int hlit = 286, hdist = 30;
  while (hlit > 257 && !ll[hlit - 1]) --hlit;
  while (hdist > 1 && !dl[hdist - 1]) --hdist;

  // The code lengths of both alphabets as one sequence, runs coded with 16, 17 and 18.
  std::vector<uint8_t> seq(ll, ll + hlit);
  seq.insert(seq.end(), dl, dl + hdist);
  struct TCl {
    uint8_t Sym, Extra;
  };
  std::vector<TCl> cls;
  for (size_t i = 0; i < seq.size();) {
    const uint8_t v = seq[i];
    size_t r = 1;
    while (i + r < seq.size() && seq[i + r] == v) ++r;
    i += r;
    if (v == 0) {
      while (r >= 11) {
        size_t t = std::min<size_t>(r, 138);
        cls.push_back({18, uint8_t(t - 11)});
        r -= t;
      }
      if (r >= 3) cls.push_back({17, uint8_t(r - 3)}), r = 0;
    } else {
      cls.push_back({v, 0});
      --r;
      while (r >= 3) {
        size_t t = std::min<size_t>(r, 6);
        cls.push_back({16, uint8_t(t - 3)});
        r -= t;
      }
    }
    for (; r > 0; --r) cls.push_back({v, 0});
  }
  uint32_t cf[19] = {0};
  for (const TCl& c : cls) ++cf[c.Sym];
  uint8_t cl[19];
  uint16_t cc[19] = {0};
  CodeLengths(cf, 19, 7, cl);
  Codes(cl, 19, cc);
  int hclen = 19;
  while (hclen > 4 && !cl[CodeLengthOrder[hclen - 1]]) --hclen;

  // At most 48 bits a token and 14 a code length, the header and the end code beside.
  uint8_t* w = FOut.Grow(FTokens.size() * 6 + cls.size() * 2 + 64);
  uint64_t acc = FAcc;
  int32_t bits = FBits;
  auto put = [&](uint32_t Value, int32_t Count) {
    acc |= uint64_t(Value) << bits;
    bits += Count;
    if (bits >= 32) {
      for (int i = 0; i < 4; ++i) *w++ = uint8_t(acc >> (8 * i));
      acc >>= 32;
      bits -= 32;
    }
  };
  put(Last ? 1 : 0, 1);
  put(2, 2);  // Huffman codes of this block
  put(uint32_t(hlit - 257), 5);
  put(uint32_t(hdist - 1), 5);
  put(uint32_t(hclen - 4), 4);
  for (int k = 0; k < hclen; ++k) put(cl[CodeLengthOrder[k]], 3);
  for (const TCl& c : cls) {
    put(cc[c.Sym], cl[c.Sym]);
    if (c.Sym == 16) put(c.Extra, 2);
    else if (c.Sym == 17) put(c.Extra, 3);
    else if (c.Sym == 18) put(c.Extra, 7);
  }
  // Each token in at most two writes: a length's code with its extra bits, a distance's likewise.
  uint32_t litBits[256], lenBits[MaxMatch + 1];
  uint8_t litCount[256], lenCount[MaxMatch + 1];
  for (int b = 0; b < 256; ++b) litBits[b] = lc[b], litCount[b] = ll[b];
  for (size_t n = MinMatch; n <= MaxMatch; ++n) {
    const int l = LengthCode(n);
    lenBits[n] = lc[257 + l] | (uint32_t(n - LenBase[l]) << ll[257 + l]);
    lenCount[n] = uint8_t(ll[257 + l] + LenExtra[l]);
  }
  size_t codedDist = 0;
  uint32_t distBits = 0;
  int32_t distCount = 0;
  for (const TToken& t : FTokens) {
    if (!t.Dist) {
      put(litBits[t.LitLen], litCount[t.LitLen]);
      continue;
    }
    put(lenBits[t.LitLen], lenCount[t.LitLen]);
    if (t.Dist != codedDist) {
      const int d = distanceCode(t.Dist);
      codedDist = t.Dist;
      distBits = dc[d] | (uint32_t(t.Dist - DistBase[d]) << dl[d]);
      distCount = dl[d] + DistExtra[d];
    }
    put(distBits, distCount);
  }
  put(lc[256], ll[256]);
  FOut.Size = size_t(w - FOut.Data);
  FAcc = acc;
  FBits = bits;
  FTokens.clear();
}

std::vector<uint8_t> TPngWriter::Finish() {
  while (FRows < FHeight) {
    std::memset(NextRow(), 0, FRowLen - 1);
    CommitRow();
  }
  FlushBlock(true);
  uint8_t* w = FOut.Grow(8);
  for (; FBits > 0; FBits -= 8, FAcc >>= 8) *w++ = uint8_t(FAcc);
  FBits = 0;
  for (int i = 3; i >= 0; --i) *w++ = uint8_t(FAdler >> (8 * i));
  FOut.Size = size_t(w - FOut.Data);

  std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  file.reserve(FOut.Size + FOut.Size / IdatChunk * 12 + 64);
  std::vector<uint8_t> ihdr;
  PutBE32(ihdr, uint32_t(FWidth));
  PutBE32(ihdr, uint32_t(FHeight));
  // The bits per sample, colour type 0 (grey), 2 (RGB) or 6 (RGBA), deflate, adaptive filtering,
  // no interlace.
  const uint8_t rest[5] = {uint8_t(FSampleBits), uint8_t(FChannels == 4 ? 6 : FChannels == 3 ? 2 : 0), 0, 0, 0};
  ihdr.insert(ihdr.end(), rest, rest + 5);
  Chunk(file, "IHDR", ihdr.data(), ihdr.size());
  for (size_t at = 0; at < FOut.Size; at += IdatChunk)
    Chunk(file, "IDAT", FOut.Data + at, std::min(IdatChunk, FOut.Size - at));
  Chunk(file, "IEND", nullptr, 0);
  return file;
}

}  // namespace fmx::codec
