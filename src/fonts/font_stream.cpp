/*
 * Reads and writes the big-endian numbers of font files, from streams and from memory. Stream
 * reads that meet the end of the data give zeros for the missing bytes. TFontDataReader checks its
 * bounds before each read; a number that does not fit gives 0, sets FOverrun and moves to the end,
 * so a parser can read several fields and test for an overrun once.
 */
#include "fonts/font_stream.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "foundation/number_routines.h"

namespace qv {

void SwapArray16(void* Buffer, int32_t Count) {
  auto* p = static_cast<uint8_t*>(Buffer);
  for (int32_t i = 0; i < Count; ++i, p += 2) std::swap(p[0], p[1]);
}

void SwapArray32(void* Buffer, int32_t Count) {
  auto* p = static_cast<uint8_t*>(Buffer);
  for (int32_t i = 0; i < Count; ++i, p += 4) {
    std::swap(p[0], p[3]);
    std::swap(p[1], p[2]);
  }
}

// Each half is swapped and the halves change places: 0x0102030405060708 becomes
// 0x0807060504030201.
uint64_t SwapInt64(uint64_t Value) {
  return (uint64_t(Swap32(uint32_t(Value))) << 32) | Swap32(uint32_t(Value >> 32));
}

// The highest byte comes first: 0x676C7966 gives "glyf".
String TagToString(uint32_t Tag) {
  String s(4, u' ');
  for (int i = 0; i < 4; ++i) s[size_t(i)] = Char((Tag >> (24 - 8 * i)) & 0xFF);
  return s;
}

// Returns the count of bytes really read, so a caller can tell a short read from zeros in the
// data.
int64_t ReadZeroFilled(TStream& S, void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  int64_t n = S.Read(Buffer, Count);
  if (n < 0) n = 0;
  if (n < Count) std::memset(static_cast<uint8_t*>(Buffer) + n, 0, size_t(Count - n));
  return n;
}

uint8_t ReadU8(TStream& S) {
  uint8_t b = 0;
  ReadZeroFilled(S, &b, 1);
  return b;
}

uint16_t ReadU16BE(TStream& S) {
  uint8_t b[2];
  ReadZeroFilled(S, b, 2);
  return GetU16BE(b);
}

int16_t ReadI16BE(TStream& S) { return int16_t(ReadU16BE(S)); }

uint32_t ReadU32BE(TStream& S) {
  uint8_t b[4];
  ReadZeroFilled(S, b, 4);
  return GetU32BE(b);
}

int64_t BytesLeft(TStream& S) {
  int64_t left = S.Size() - S.Position();
  return left > 0 ? left : 0;
}

TBytes ReadBytesBounded(TStream& S, int64_t Count) {
  if (Count <= 0) return {};
  // The count is cut to what the stream still holds before memory is reserved, so a huge length in
  // a damaged font reserves no more than that.
  int64_t n = std::min(Count, BytesLeft(S));
  TBytes b(static_cast<size_t>(n));
  if (n > 0) b.resize(size_t(S.Read(b.data(), n)));
  return b;
}

void WriteU16BE(TStream& S, uint16_t V) {
  uint8_t b[2];
  PutU16BE(b, V);
  S.WriteBuffer(b, 2);
}

void WriteU32BE(TStream& S, uint32_t V) {
  uint8_t b[4];
  PutU32BE(b, V);
  S.WriteBuffer(b, 4);
}

void PadTo4(TStream& S, int64_t Start) {
  static const uint8_t zeros[4] = {};
  // Six bytes written since Start leave a remainder of 2, so two zeros follow.
  int64_t rem = (S.Position() - Start) & 3;
  if (rem) S.WriteBuffer(zeros, 4 - rem);
}

void TFontDataReader::Seek(size_t Pos) {
  // A position equal to FSize is allowed and is no overrun; only a later read there is.
  if (Pos > FSize) {
    FPos = FSize;
    FOverrun = true;
  } else {
    FPos = Pos;
  }
}

uint8_t TFontDataReader::U8() {
  if (!Has(1)) {
    FOverrun = true;
    FPos = FSize;
    return 0;
  }
  return FData[FPos++];
}

uint16_t TFontDataReader::U16() {
  if (!Has(2)) {
    FOverrun = true;
    FPos = FSize;
    return 0;
  }
  uint16_t v = GetU16BE(FData + FPos);
  FPos += 2;
  return v;
}

uint32_t TFontDataReader::U24() {
  if (!Has(3)) {
    FOverrun = true;
    FPos = FSize;
    return 0;
  }
  const uint8_t* p = FData + FPos;
  FPos += 3;
  return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
}

uint32_t TFontDataReader::U32() {
  if (!Has(4)) {
    FOverrun = true;
    FPos = FSize;
    return 0;
  }
  uint32_t v = GetU32BE(FData + FPos);
  FPos += 4;
  return v;
}

TBytes TFontDataReader::Bytes(size_t Count) {
  size_t n = std::min(Count, Remaining());
  if (n < Count) FOverrun = true;
  TBytes b(FData + FPos, FData + FPos + n);
  FPos += n;
  return b;
}

int32_t HexDigitValue(Char C) {
  if (C >= u'0' && C <= u'9') return C - u'0';
  if (C >= u'A' && C <= u'F') return C - u'A' + 10;
  if (C >= u'a' && C <= u'f') return C - u'a' + 10;
  // A character that is no hex digit gives its own code, not an error, so callers get a number for
  // any text.
  return C;
}

template <typename Ch>
static uint16_t ReadHex4Of(const Ch*& P) {
  auto d = [&](int i) { return uint32_t(HexDigitValue(Char(std::make_unsigned_t<Ch>(P[i])))); };
  // "0041" gives 4 * 16 + 1 = 65. There is no end check, so four characters must be readable at P.
  uint32_t v = d(0) % 16 * 4096 + d(1) * 256 + d(2) * 16 + d(3);
  P += 4;
  return uint16_t(v);
}

uint16_t ReadHex4(const Char*& P) { return ReadHex4Of(P); }
uint16_t ReadHex4(const char*& P) { return ReadHex4Of(P); }

int32_t HexToIntAt(StringView S, int32_t Index, int32_t Count) {
  // Index counts from 1, and substr shortens a Count that runs past the end.
  if (Index < 1 || Count <= 0 || size_t(Index) > S.size()) return 0;
  return HexToInt(S.substr(size_t(Index - 1), size_t(Count)));
}

}  // namespace qv
