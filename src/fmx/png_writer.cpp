#include "fmx/png_writer.h"

#include <zlib.h>

#include <algorithm>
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
  int i = 29;
  while (DistBase[i] > Dist) --i;
  return i;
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

TPngWriter::TPngWriter(int32_t Width, int32_t Height, int32_t Channels)
    : FWidth(Width), FHeight(Height), FChannels(Channels) {
  if (Width < 1 || Height < 1 || (Channels != 3 && Channels != 4)) throw std::invalid_argument("PNG layout");
  FRowLen = 1 + size_t(Width) * size_t(Channels);
  FSlots = std::clamp<size_t>((size_t(1) << 20) / FRowLen, 2, 64);
  FBuf.assign(FSlots * FRowLen + 8, 0);  // the last bytes may be read four at a time
  FTokens.reserve(BlockTokens + FRowLen);
  // The zlib header: deflate with a 32 KB window, no dictionary.
  FOut = {0x78, 0x01};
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
    if (best) {
      FTokens.push_back({uint16_t(best), uint16_t(dist)});
      p += best;
    } else {
      FTokens.push_back({B[p], 0});
      ++p;
    }
  }
  FAdler = uint32_t(adler32(FAdler, B + at, uInt(L)));
  ++FRows;
  // The window is full: its last row moves to the front, as the row above the next one.
  if (++FSlot == FSlots) {
    std::memcpy(B, B + at, L);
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
  const size_t at = FOut.size();
  FOut.resize(at + FTokens.size() * 6 + cls.size() * 2 + 64);
  uint8_t* w = FOut.data() + at;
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
  for (const TToken& t : FTokens) {
    if (!t.Dist) {
      put(lc[t.LitLen], ll[t.LitLen]);
      continue;
    }
    const int l = LengthCode(t.LitLen), d = distanceCode(t.Dist);
    put(lc[257 + l], ll[257 + l]);
    if (LenExtra[l]) put(uint32_t(t.LitLen - LenBase[l]), LenExtra[l]);
    put(dc[d], dl[d]);
    if (DistExtra[d]) put(uint32_t(t.Dist - DistBase[d]), DistExtra[d]);
  }
  put(lc[256], ll[256]);
  FOut.resize(size_t(w - FOut.data()));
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
  for (; FBits > 0; FBits -= 8, FAcc >>= 8) FOut.push_back(uint8_t(FAcc));
  FBits = 0;
  PutBE32(FOut, FAdler);

  std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  file.reserve(FOut.size() + FOut.size() / IdatChunk * 12 + 64);
  std::vector<uint8_t> ihdr;
  PutBE32(ihdr, uint32_t(FWidth));
  PutBE32(ihdr, uint32_t(FHeight));
  // 8 bits per sample, colour type 2 (RGB) or 6 (RGBA), deflate, adaptive filtering, no interlace.
  const uint8_t rest[5] = {8, uint8_t(FChannels == 4 ? 6 : 2), 0, 0, 0};
  ihdr.insert(ihdr.end(), rest, rest + 5);
  Chunk(file, "IHDR", ihdr.data(), ihdr.size());
  for (size_t at = 0; at < FOut.size(); at += IdatChunk)
    Chunk(file, "IDAT", FOut.data() + at, std::min(IdatChunk, FOut.size() - at));
  Chunk(file, "IEND", nullptr, 0);
  FOut.clear();
  FOut.shrink_to_fit();
  return file;
}

}  // namespace fmx::codec
