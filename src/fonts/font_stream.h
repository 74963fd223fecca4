// Byte-order helpers and big-endian readers over streams and memory for the font programs, the
// font subsystem's exception class and the small hexadecimal readers of the glyph-name data.
//
// Every number in an sfnt, CFF or WOFF file is big-endian. The table classes read their fixed
// parts in file order and swap them in place (SwapArray16/32); the readers below are for code
// that walks data field by field. Reading past the end of the data never faults: the
// stream readers give zero for missing bytes, TFontDataReader raises nothing and reports it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rtl/exceptions.h"
#include "rtl/stream.h"
#include "rtl/strings.h"

namespace qv {

// Raised by the font programs ("Required table %s not found in font file", "Incorrect WOFF file").
RTL_DECLARE_EXCEPTION(EHtFontException, rtl::Exception)

// Reverse the byte order of Count consecutive 16-bit or 32-bit words in place.
void SwapArray16(void* Buffer, int32_t Count);
void SwapArray32(void* Buffer, int32_t Count);
// The eight bytes of a 64-bit value reversed.
uint64_t SwapInt64(uint64_t Value);
inline uint16_t Swap16(uint16_t V) { return uint16_t((V >> 8) | (V << 8)); }
inline uint32_t Swap32(uint32_t V) {
  return (V >> 24) | ((V >> 8) & 0xFF00u) | ((V << 8) & 0xFF0000u) | (V << 24);
}

// Big-endian values at P (no bounds check: the caller has checked the length).
inline uint16_t GetU16BE(const uint8_t* P) { return uint16_t((P[0] << 8) | P[1]); }
inline int16_t GetI16BE(const uint8_t* P) { return int16_t(GetU16BE(P)); }
inline uint32_t GetU32BE(const uint8_t* P) {
  return (uint32_t(P[0]) << 24) | (uint32_t(P[1]) << 16) | (uint32_t(P[2]) << 8) | uint32_t(P[3]);
}
inline void PutU16BE(uint8_t* P, uint16_t V) {
  P[0] = uint8_t(V >> 8);
  P[1] = uint8_t(V);
}
inline void PutU32BE(uint8_t* P, uint32_t V) {
  P[0] = uint8_t(V >> 24);
  P[1] = uint8_t(V >> 16);
  P[2] = uint8_t(V >> 8);
  P[3] = uint8_t(V);
}

// A tag from its four letters ("cmap" is 0x636D6170); a shorter text is padded with blanks.
constexpr uint32_t MakeTag(const char* Letters) {
  uint32_t t = 0;
  bool ended = false;
  for (int i = 0; i < 4; ++i) {
    if (!ended && Letters[i] == 0) ended = true;
    t = (t << 8) | (ended ? uint32_t(' ') : uint32_t(uint8_t(Letters[i])));
  }
  return t;
}
// The four tag letters, most significant byte first.
String TagToString(uint32_t Tag);

// Reads from a stream; bytes beyond the end read as zero (a short read is not an error).
uint8_t ReadU8(TStream& S);
uint16_t ReadU16BE(TStream& S);
int16_t ReadI16BE(TStream& S);
uint32_t ReadU32BE(TStream& S);
// Reads Count bytes into Buffer, zero-filling what the stream lacks; returns the bytes read.
int64_t ReadZeroFilled(TStream& S, void* Buffer, int64_t Count);
// Reads up to Count bytes, but never more than the stream holds after its position: the
// allocation is bounded by the data present, not by a count from the file.
TBytes ReadBytesBounded(TStream& S, int64_t Count);
void WriteU16BE(TStream& S, uint16_t V);
void WriteU32BE(TStream& S, uint32_t V);
// Writes zero bytes until (position - Start) is a multiple of 4.
void PadTo4(TStream& S, int64_t Start);
// Bytes left after the stream's position (0 when it stands at or beyond the end).
int64_t BytesLeft(TStream& S);

// A bounds-checked cursor over memory that it does not own, for walking font data field by
// field. A read beyond the end gives 0 and sets Overrun; the position never passes the end.
class TFontDataReader {
 public:
  TFontDataReader() = default;
  TFontDataReader(const uint8_t* AData, size_t ASize) : FData(AData), FSize(ASize) {}
  explicit TFontDataReader(const TBytes& B) : FData(B.data()), FSize(B.size()) {}

  size_t Size() const { return FSize; }
  size_t Position() const { return FPos; }
  size_t Remaining() const { return FPos < FSize ? FSize - FPos : 0; }
  const uint8_t* Data() const { return FData; }
  bool Overrun() const { return FOverrun; }
  // Moves to Pos; a position past the end stands at the end and sets Overrun.
  void Seek(size_t Pos);
  void Skip(size_t Count) { Seek(Count > Remaining() ? FSize + 1 : FPos + Count); }
  // True when Count bytes are available at the position.
  bool Has(size_t Count) const { return Count <= Remaining(); }

  uint8_t U8();
  uint16_t U16();
  int16_t I16() { return int16_t(U16()); }
  uint32_t U24();
  uint32_t U32();
  int32_t I32() { return int32_t(U32()); }
  // Count bytes (fewer when the data end first, with Overrun set).
  TBytes Bytes(size_t Count);

 private:
  const uint8_t* FData = nullptr;
  size_t FSize = 0;
  size_t FPos = 0;
  bool FOverrun = false;
};

// 0 to 9 for the digits, 10 to 15 for A to F and a to f, any other character its own code.
int32_t HexDigitValue(Char C);
// The 16-bit value of the four hexadecimal digits at P, which advances by four: first * 4096 +
// second * 256 + third * 16 + fourth, the first taken modulo 16. The caller guarantees four
// characters.
uint16_t ReadHex4(const Char*& P);
uint16_t ReadHex4(const char*& P);
// HexToInt of the Count characters of S from the 1-based position Index (clipped to S).
int32_t HexToIntAt(StringView S, int32_t Index, int32_t Count);

}  // namespace qv
