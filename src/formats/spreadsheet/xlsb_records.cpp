/*
 * Decodes the byte stream of a binary part in two steps: ReadRecordHeader finds a record's type
 * and size, then TBiff12Record reads its fields in order. Wider integers, doubles and strings are
 * built from U8, low byte first, so its bounds check covers them all. Only a string cut short sets
 * the overrun flag.
 */
#include "formats/spreadsheet/xlsb_records.h"

#include <cmath>
#include <cstring>

#include "rtl/numbers.h"

namespace qv {

bool ReadRecordHeader(const uint8_t* Data, size_t Size, size_t& Pos, uint32_t& Type, uint32_t& RecordSize) {
  if (Pos >= Size) return false;
  uint8_t b = Data[Pos++];
  Type = b & 0x7F;
  if (b & 0x80) {
    if (Pos >= Size) return false;
    // The second byte supplies the high seven bits: 0xE9 0x04 gives 4 * 128 + 105 = 617.
    Type = ((uint32_t(Data[Pos++]) * 128) + Type) & 0x3FFF;
  }
  RecordSize = 0;
  for (int32_t i = 0; i < 4; ++i) {
    if (Pos >= Size) return false;
    b = Data[Pos++];
    RecordSize |= uint32_t(b & 0x7F) << (7 * i);
    if (!(b & 0x80)) break;
  }
  return true;
}

uint8_t TBiff12Record::U8() { return FPos < FSize ? FData[FPos++] : 0; }

uint16_t TBiff12Record::U16() {
  const uint16_t lo = U8();
  return uint16_t(lo | (uint16_t(U8()) << 8));
}

uint32_t TBiff12Record::U32() {
  const uint32_t lo = U16();
  return lo | (uint32_t(U16()) << 16);
}

double TBiff12Record::F64() {
  uint64_t bits = U32();
  bits |= uint64_t(U32()) << 32;
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

String TBiff12Record::WideString() {
  const int32_t count = I32();
  String s;
  if (count <= 0) return s;
  // Limiting the count to the units left keeps a false count from causing a huge allocation.
  const size_t units = std::min<size_t>(size_t(count), (FSize - FPos) / 2);
  s.resize(units);
  for (size_t i = 0; i < units; ++i) s[i] = char16_t(U16());
  // A count beyond the record ends the string at the record's end.
  if (units < size_t(count)) {
    FPos = FSize;
    FOverrun = true;
  }
  return s;
}

TBiff12Color ReadBiff12Color(TBiff12Record& R) {
  TBiff12Color c;
  c.Type = uint8_t(R.U8() >> 1);
  c.Index = R.U8();
  R.Skip(2);  // tint
  c.Red = R.U8();
  c.Green = R.U8();
  c.Blue = R.U8();
  c.Alpha = R.U8();
  return c;
}

String Biff12NumberText(double Value, int32_t Decimals) {
  if (!std::isfinite(Value)) return String();
  String format = u"0";
  if (Decimals > 0) format += u"." + String(size_t(Decimals), u'#');
  return rtl::FormatFloat(format, Value);
}

String RKNumberText(uint32_t RK, double& Value) {
  const bool times100 = RK & 1;
  if (RK & 2) {
    // Bit 1 marks an integer in the upper 30 bits, and bit 0 a division by 100: 4939 holds 1234
    // with both bits set, giving 12.34.
    const int32_t whole = int32_t(RK) >> 2;
    if (!times100) {
      Value = whole;
      return rtl::IntToStr(whole);
    }
    Value = whole / 100.0;
  } else {
    // Otherwise those 30 bits are the top of a double whose remaining bits are zero.
    const uint64_t bits = uint64_t(RK & 0xFFFFFFFCu) << 32;
    double v;
    std::memcpy(&v, &bits, sizeof v);
    Value = times100 ? v / 100 : v;
  }
  return Biff12NumberText(Value);
}

}  // namespace qv
