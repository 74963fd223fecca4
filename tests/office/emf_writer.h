// Builds small enhanced metafiles for the player's tests: a 108-byte header with its bounds and
// handle count, records given by type and 32-bit parameters (or raw bytes), EMF+ records packed
// into comments, and the sizes filled in.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace qvtest {

class TEMFWriter {
 public:
  using Bytes = std::vector<uint8_t>;

  // A record of 32-bit parameters.
  TEMFWriter& Rec(uint32_t Type, std::initializer_list<int64_t> Params) {
    Bytes p;
    for (int64_t v : Params) Put32(p, uint32_t(v));
    return Raw(Type, p);
  }
  // A record of raw parameter bytes (padded to whole 32-bit words).
  TEMFWriter& Raw(uint32_t Type, Bytes Params) {
    while (Params.size() % 4) Params.push_back(0);
    return Sized(Type, uint32_t(8 + Params.size()), Params);
  }
  // A record whose size is given as it stands.
  TEMFWriter& Sized(uint32_t Type, uint32_t Size, const Bytes& Params) {
    Put32(FRecords, Type);
    Put32(FRecords, Size);
    FRecords.insert(FRecords.end(), Params.begin(), Params.end());
    ++FCount;
    return *this;
  }

  // Points as (x, y) pairs: bounds, count, points; 16-bit points for the ...16 records.
  TEMFWriter& Poly(uint32_t Type, std::initializer_list<int32_t> XY) {
    const bool Small = Type >= 85 && Type <= 91;
    Bytes p(16, 0);
    Put32(p, uint32_t(XY.size() / 2));
    for (int32_t v : XY) Small ? Put16(p, uint16_t(v)) : Put32(p, uint32_t(v));
    return Raw(Type, p);
  }
  TEMFWriter& MoveTo(int32_t X, int32_t Y) { return Rec(27, {X, Y}); }
  TEMFWriter& Rectangle(int32_t L, int32_t T, int32_t R, int32_t B) { return Rec(43, {L, T, R, B}); }
  // EMR_CREATEPEN (handle, style, width, colour 0x00BBGGRR) and EMR_CREATEBRUSHINDIRECT.
  TEMFWriter& Pen(uint32_t Handle, uint32_t Style, int32_t Width, uint32_t Color) {
    return Rec(38, {Handle, Style, Width, 0, Color});
  }
  TEMFWriter& Brush(uint32_t Handle, uint32_t Style, uint32_t Color, uint32_t Hatch = 0) {
    return Rec(39, {Handle, Style, Color, Hatch});
  }
  TEMFWriter& Select(uint32_t Handle) { return Rec(37, {Handle}); }
  // EMR_EXTCREATEFONTINDIRECTW: handle, height, weight and face name.
  TEMFWriter& Font(uint32_t Handle, int32_t Height, int32_t Weight, const std::u16string& Face) {
    Bytes p;
    Put32(p, Handle);
    for (int32_t v : {Height, 0, 0, 0, Weight}) Put32(p, uint32_t(v));
    for (int i = 0; i < 8; ++i) p.push_back(0);
    for (size_t i = 0; i < 32; ++i) Put16(p, i < Face.size() ? Face[i] : 0);
    p.resize(4 + 320, 0);
    return Raw(82, p);
  }
  // EMR_EXTTEXTOUTW at (X, Y).
  TEMFWriter& Text(int32_t X, int32_t Y, const std::u16string& S) {
    Bytes p(16, 0);  // bounds
    Put32(p, 2);      // graphics mode
    Put32(p, 0), Put32(p, 0);
    Put32(p, uint32_t(X)), Put32(p, uint32_t(Y));
    Put32(p, uint32_t(S.size()));
    Put32(p, 76);  // string offset from the record start
    Put32(p, 0);
    for (int i = 0; i < 4; ++i) Put32(p, 0);
    Put32(p, 0);
    for (char16_t c : S) Put16(p, c);
    return Raw(84, p);
  }
  // EMR_STRETCHDIBITS of a packed DIB (40-byte header, pixels) at (X, Y), W x H, with a raster
  // operation.
  TEMFWriter& StretchDIBits(int32_t X, int32_t Y, int32_t W, int32_t H, uint32_t Rop, const Bytes& Dib) {
    Bytes p(16, 0);
    for (int64_t v : {int64_t(X), int64_t(Y), int64_t(0), int64_t(0), int64_t(W), int64_t(H), int64_t(80), int64_t(40),
                      int64_t(120), int64_t(Dib.size() - 40), int64_t(0), int64_t(Rop), int64_t(W), int64_t(H)})
      Put32(p, uint32_t(v));
    p.insert(p.end(), Dib.begin(), Dib.end());
    return Raw(81, p);
  }

  // An EMF comment holding EMF+ records.
  TEMFWriter& Plus(const Bytes& PlusRecords) {
    Bytes p;
    Put32(p, uint32_t(4 + PlusRecords.size()));
    Put32(p, 0x2B464D45);
    p.insert(p.end(), PlusRecords.begin(), PlusRecords.end());
    return Raw(70, p);
  }
  // One EMF+ record: type, flags, data.
  static Bytes PlusRec(uint16_t Type, uint16_t Flags, const Bytes& Data) {
    Bytes r;
    Put16(r, Type);
    Put16(r, Flags);
    Put32(r, uint32_t(12 + Data.size()));
    Put32(r, uint32_t(Data.size()));
    r.insert(r.end(), Data.begin(), Data.end());
    return r;
  }
  // The EmfPlusHeader record: dual (EMF records too) or EMF+ only.
  static Bytes PlusHeader(bool Dual) { return PlusRec(0x4001, Dual ? 1 : 0, {2, 0x10, 0xC0, 0xDB, 0, 0, 0, 0, 96, 0, 0, 0, 96, 0, 0, 0}); }
  static Bytes Floats(std::initializer_list<float> V) {
    Bytes b;
    for (float f : V) {
      uint32_t u;
      std::memcpy(&u, &f, 4);
      Put32(b, u);
    }
    return b;
  }
  static Bytes Words(std::initializer_list<uint32_t> V) {
    Bytes b;
    for (uint32_t v : V) Put32(b, v);
    return b;
  }
  static Bytes Cat(std::initializer_list<Bytes> Parts) {
    Bytes b;
    for (const Bytes& p : Parts) b.insert(b.end(), p.begin(), p.end());
    return b;
  }

  // The file: header (with nHandles), records, EMR_EOF.
  Bytes File(int32_t L = 0, int32_t T = 0, int32_t R = 100, int32_t B = 100, uint16_t Handles = 16) const {
    Bytes out;
    Put32(out, 1);
    Put32(out, 108);
    for (int32_t v : {L, T, R, B}) Put32(out, uint32_t(v));
    for (int i = 0; i < 4; ++i) Put32(out, 0);
    Put32(out, 0x464D4520);
    Put32(out, 0x10000);
    const uint32_t total = uint32_t(108 + FRecords.size() + 20);
    Put32(out, total);
    Put32(out, FCount + 2);
    Put16(out, Handles);
    Put16(out, 0);
    out.resize(108, 0);
    out.insert(out.end(), FRecords.begin(), FRecords.end());
    for (uint32_t v : {14u, 20u, 0u, 16u, 20u}) Put32(out, v);
    return out;
  }

  static void Put16(Bytes& o, uint16_t v) {
    o.push_back(uint8_t(v));
    o.push_back(uint8_t(v >> 8));
  }
  static void Put32(Bytes& o, uint32_t v) {
    Put16(o, uint16_t(v));
    Put16(o, uint16_t(v >> 16));
  }

 private:
  Bytes FRecords;
  uint32_t FCount = 0;
};

}  // namespace qvtest
