// The record layer of binary workbook parts (.xlsb): record headers with their variable-length
// type and size, and a bounded reader of a record's data (integers, doubles, wide strings, colour
// records, RK numbers). Every read stays inside the record: past its end a read gives zero, and
// a string whose count runs past the end stops there.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rtl/strings.h"

namespace qv {

// Reads the header at Pos: a type of one or two bytes (7 bits each, 14 bits in all) and a size
// of one to four bytes of 7 bits, low group first. Pos moves to the record's data. False when
// the header does not fit in the Size bytes of Data.
bool ReadRecordHeader(const uint8_t* Data, size_t Size, size_t& Pos, uint32_t& Type, uint32_t& RecordSize);

class TBiff12Record {
 public:
  TBiff12Record(const uint8_t* Data, size_t Size) : FData(Data), FSize(Size) {}
  uint8_t U8();
  uint16_t U16();
  uint32_t U32();
  int32_t I32() { return int32_t(U32()); }
  double F64();
  void Skip(size_t N) { FPos = N > FSize - FPos ? FSize : FPos + N; }
  // A 32-bit character count and that many UTF-16 units; -1 (and any negative count) is empty.
  String WideString();
  size_t Pos() const { return FPos; }
  // The same record, read again from its start.
  TBiff12Record Restart() const { return TBiff12Record(FData, FSize); }
  size_t Size() const { return FSize; }
  // A string's count ran past the record's end.
  bool Overrun() const { return FOverrun; }

 private:
  const uint8_t* FData;
  size_t FSize;
  size_t FPos = 0;
  bool FOverrun = false;
};

// An 8-byte colour record read into its parts.
struct TBiff12Color {
  uint8_t Type = 0;  // 0 automatic, 1 indexed, 2 RGB, 3 theme
  uint8_t Index = 0;
  uint8_t Red = 0, Green = 0, Blue = 0, Alpha = 0;
};
TBiff12Color ReadBiff12Color(TBiff12Record& R);

// The value of an RK number and its text: a whole number as its decimal digits, anything else
// with at most six decimals.
String RKNumberText(uint32_t RK, double& Value);
// A double with at most Decimals decimals, "." as separator and no trailing zeros.
String Biff12NumberText(double Value, int32_t Decimals = 6);

}  // namespace qv
