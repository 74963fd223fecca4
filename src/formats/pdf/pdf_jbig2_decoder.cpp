#include "formats/pdf/pdf_jbig2_decoder.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>

#include "formats/pdf/pdf_jbig2_tables.h"
#include "office/office_exceptions.h"

namespace qv {

void JBIG2Invalid() { throw EHtOfficeException("Invalid JBIG2 image"); }

// ---- byte stream ----

uint8_t TJBig2Stream::ReadByte() {
  if (FPos >= FSize) JBIG2Invalid();
  return FData[FPos++];
}

uint16_t TJBig2Stream::ReadWord() {
  uint16_t Hi = ReadByte();
  return uint16_t(Hi << 8 | ReadByte());
}

uint32_t TJBig2Stream::ReadLong() {
  uint32_t Hi = ReadWord();
  return Hi << 16 | ReadWord();
}

void TJBig2Stream::Skip(int64_t Count) {
  if (Count < 0 || Count > Left()) JBIG2Invalid();
  FPos += Count;
}

// ---- MQ decoder ----

TJBig2State::TJBig2State(const uint8_t* AData, int64_t ASize) : FData(AData), FSize(ASize) {
  C = uint32_t(ByteAt(0)) << 16;
  const uint32_t In = ByteIn();
  C += In >> 4;
  CT = int32_t(In & 15);
  C <<= 7;
  CT -= 7;
  A = 0x8000;
}

uint32_t TJBig2State::ByteIn() {
  if (FPos + 1 >= FSize && ++FPastEnd > 1000) JBIG2Invalid();
  if (ByteAt(FPos) == 0xFF) {
    uint8_t B1 = ByteAt(FPos + 1);
    // A marker (or the end of the data): 1 bits are fed from here on.
    if (B1 > 0x8F) return 0xFF00u << 4 | 8;
    ++FPos;
    return uint32_t(B1) << 9 << 4 | 7;
  }
  ++FPos;
  return uint32_t(ByteAt(FPos)) << 8 << 4 | 8;
}

// ---- integer and symbol ID decoders ----

TJBIG2Decoder::TJBIG2Decoder(const uint8_t* Data, int64_t Size, int64_t SymbolCount)
    : FState(Data, Size), Generic(65536), Refinement(65536) {
  while (SymCodeLen < 31 && (int64_t(1) << SymCodeLen) < SymbolCount) ++SymCodeLen;
  // Symbol lists are bounded by the pixel budget long before this.
  if (SymCodeLen > 24) JBIG2Invalid();
  SymbolID.Resize(size_t(1) << SymCodeLen);
  for (auto& I : Integers) I.Resize(512);
}

int32_t TJBIG2Decoder::DecodeInt(TJDecoderContext Which) {
  TJContext& S = Integers[Which];
  uint32_t Prev = 1;
  auto Bit = [&] {
    int D = FState.DecodeBit(S[Prev]);
    Prev = Prev < 256 ? (Prev << 1 | uint32_t(D)) : (((Prev << 1 | uint32_t(D)) & 511) | 256);
    return D;
  };
  int Sign = Bit();
  int Bits;
  uint32_t Offset;
  if (!Bit()) {
    Bits = 2, Offset = 0;
  } else if (!Bit()) {
    Bits = 4, Offset = 4;
  } else if (!Bit()) {
    Bits = 6, Offset = 20;
  } else if (!Bit()) {
    Bits = 8, Offset = 84;
  } else if (!Bit()) {
    Bits = 12, Offset = 340;
  } else {
    Bits = 32, Offset = 4436;
  }
  uint32_t V = 0;
  for (int i = 0; i < Bits; ++i) V = V << 1 | uint32_t(Bit());
  int64_t Value = int64_t(V) + Offset;
  OOB = Sign && Value == 0;
  if (OOB) return 0;
  if (Value > INT32_MAX) JBIG2Invalid();
  return Sign ? -int32_t(Value) : int32_t(Value);
}

uint32_t TJBIG2Decoder::DecodeID() {
  uint32_t Prev = 1;
  for (int32_t i = 0; i < SymCodeLen; ++i) Prev = Prev << 1 | uint32_t(FState.DecodeBit(SymbolID[Prev]));
  return Prev - (uint32_t(1) << SymCodeLen);
}

// ---- generic region procedure ----

namespace {

// The rows of a template with its adaptive pixels on their nominal places: for each row above
// or at the pixel, the columns it takes, left to right.
struct TTemplateRow {
  int8_t DY, X0, X1;
};
const TTemplateRow NominalRows[4][3] = {
    {{-2, -2, 2}, {-1, -3, 3}, {0, -4, -1}},
    {{-2, -1, 2}, {-1, -2, 3}, {0, -3, -1}},
    {{-2, -1, 1}, {-1, -2, 2}, {0, -2, -1}},
    {{-1, -3, 2}, {0, -4, -1}, {0, 0, -1}},  // an empty third row
};
const int8_t NominalAT[4][8] = {
    {3, -1, -3, -1, 2, -2, -2, -2},
    {3, -1},
    {2, -1},
    {2, -1},
};
const uint32_t TypicalContexts[4] = {0x9B25, 0x0795, 0x00E5, 0x0195};

// How many of the Max bits of a row from column c on are 0, counted up to the first 1.
int32_t ZeroBits(const uint8_t* Row, int32_t c, int32_t Max) {
  int32_t n = 0;
  while (n < Max && (c & 7)) {
    if ((Row[c >> 3] >> (7 - (c & 7))) & 1) return n;
    ++n, ++c;
  }
  while (n < Max) {
    const uint8_t Byte = Row[c >> 3];
    if (Byte) return std::min(Max, n + std::countl_zero(Byte));
    n += 8, c += 8;
  }
  return Max;
}

}  // namespace

TJBIG2RegionDecoder::TJBIG2RegionDecoder(int32_t ATemplate, const TJBIG2AdaptivePixels& AT, bool ATypical)
    : FTemplate(ATemplate), FTypicalPrediction(ATypical) {
  if (ATemplate < 0 || ATemplate > 3) throw EHtOfficeException("Invalid TemplateID");
  // The bits of the adaptive pixels A1.. in the context of each template.
  static const uint8_t ATBits[4][4] = {{4, 10, 11, 15}, {3}, {2}, {4}};
  const int n = ATemplate == 0 ? 4 : 1;
  for (int i = 0; i < n; ++i) {
    if (AT.X[i] == NominalAT[ATemplate][2 * i] && AT.Y[i] == NominalAT[ATemplate][2 * i + 1]) continue;
    FMoved.push_back({AT.X[i], AT.Y[i], ATBits[ATemplate][i]});
    FMovedMask |= 1u << ATBits[ATemplate][i];
  }
}

template <bool Moved>
void TJBIG2RegionDecoder::DecodeRow(TJBIG2Decoder& D, THtBitmapData& B, int32_t y, const uint8_t* Up1,
                                    const uint8_t* Up2) const {
  const int32_t W = B.Width();
  const TTemplateRow* Rows = NominalRows[FTemplate];
  // Each template row is a field of the context: its leftmost pixel in the field's top bit, the
  // current row's in the lowest bits. Moving one pixel right drops each field's top bit,
  // shifts the rest up and brings in the pixel that enters on the right.
  const uint8_t* Line[3] = {nullptr, nullptr, nullptr};
  int32_t Shift[3] = {0, 0, 0}, Ahead[3] = {0, 0, 0};
  uint32_t Keep = 0, Ctx = 0;
  int32_t Total = 0;
  for (int r = 2; r >= 0; --r) {
    const TTemplateRow& T = Rows[r];
    const int32_t Width = T.X1 - T.X0 + 1;
    if (Width <= 0) continue;
    Line[r] = T.DY == -1 ? Up1 : T.DY == -2 ? Up2 : nullptr;
    Shift[r] = Total;
    Ahead[r] = T.X1 + 1;
    Keep |= ((1u << (Width - 1)) - 1) << Total;
    // The field for x = 0: columns X0 .. X1.
    uint32_t Field = 0;
    for (int32_t c = T.X0; c <= T.X1; ++c) {
      int Bit = Line[r] && c >= 0 ? (Line[r][c >> 3] >> (7 - (c & 7))) & 1 : 0;
      Field = Field << 1 | uint32_t(Bit);
    }
    Ctx |= Field << Total;
    Total += Width;
  }
  // The rows above are padded with zero bytes, so the pixels entering past the row's end are 0;
  // a field of no row above reads a zero row.
  static const uint8_t Zero[8] = {0};
  const uint8_t* L0 = Line[0] ? Line[0] : Zero;
  const uint8_t* L1 = Line[1] ? Line[1] : Zero;
  const int32_t S0 = Shift[0], S1 = Shift[1], A0 = Line[0] ? Ahead[0] : 0, A1 = Line[1] ? Ahead[1] : 0;
  const bool Use0 = Line[0] != nullptr, Use1 = Line[1] != nullptr;
  uint8_t* Cur = B.GetScanLine(y);
  // The decoder's registers and contexts as locals for the row, so that they stay in machine
  // registers: the pixel stores and the byte input called out of line touch neither.
  TJBig2State& S = D.FState;
  TJBig2State::TRegisters Reg = S.Registers();
  uint8_t* const Stats = &D.Generic[0];
  uint32_t Acc = 0;
  for (int32_t x = 0; x < W; ++x) {
    uint32_t Bit;
    if constexpr (Moved) {
      // The moved pixels replace their nominal ones; the row's pixels are stored at once, as
      // they may be among them.
      uint32_t Used = Ctx & ~FMovedMask;
      for (const TMovedPixel& M : FMoved) Used |= uint32_t(JBIG2Pixel(B, x + M.X, y + M.Y)) << M.Bit;
      Bit = uint32_t(S.DecodeBit(Reg, Stats[Used]));
      if (Bit) Cur[x >> 3] |= uint8_t(0x80 >> (x & 7));
    } else {
      // White among white: while the context stays 0 (the pixels decoded are 0 and those
      // entering from the rows above are 0) and its MPS is 0, a run of decisions that need no
      // renormalising is taken at once.
      int32_t Run = 0;
      if (Ctx == 0 && Stats[0] < 0x80) {
        Run = TJBig2State::MPSRun(Reg, Stats[0], W - x);
        if (Run > 1) {
          const int32_t Z0 = Use0 ? ZeroBits(L0, x + A0, Run - 1) : Run - 1;
          const int32_t Z1 = Use1 ? ZeroBits(L1, x + A1, std::min(Z0, Run - 1)) : Run - 1;
          Run = 1 + std::min(Z0, Z1);
        }
      }
      if (Run > 1) {
        TJBig2State::TakeMPSRun(Reg, Stats[0], Run);
        // Pixels x .. Last - 1 are 0, the bytes they fill stay 0; Last is stored below.
        const int32_t Last = x + Run - 1;
        if ((x >> 3) != (Last >> 3)) {
          Cur[x >> 3] = uint8_t(Acc << (8 - (x & 7)));
          Acc = 0;
        } else {
          Acc <<= Run - 1;
        }
        x = Last;
        Bit = 0;
      } else {
        Bit = uint32_t(S.DecodeBit(Reg, Stats[Ctx]));
      }
      Acc = Acc << 1 | Bit;
      if ((x & 7) == 7) {
        Cur[x >> 3] = uint8_t(Acc);
        Acc = 0;
      }
    }
    const int32_t c0 = x + A0, c1 = x + A1;
    uint32_t In0 = Use0 ? (L0[c0 >> 3] >> (7 - (c0 & 7))) & 1 : 0;
    uint32_t In1 = Use1 ? (L1[c1 >> 3] >> (7 - (c1 & 7))) & 1 : 0;
    Ctx = ((Ctx & Keep) << 1) | Bit | In0 << S0 | In1 << S1;
  }
  if (!Moved && (W & 7)) Cur[W >> 3] = uint8_t(Acc << (8 - (W & 7)));
  S.SetRegisters(Reg);
}

void TJBIG2RegionDecoder::Decode(TJBIG2Decoder& D, THtBitmapData& B) const {
  const int32_t H = B.Height();
  // A bitmap without pixels has no rows to walk, however many it names.
  if (B.Width() == 0 || H == 0) return;
  // Copies of the two rows above with zero bytes after them.
  const size_t Padded = size_t(B.Stride()) + 8;
  std::vector<uint8_t> Up1(Padded, 0), Up2(Padded, 0);
  int LTP = 0;
  for (int32_t y = 0; y < H; ++y) {
    std::swap(Up1, Up2);
    if (y > 0) std::memcpy(Up1.data(), B.GetScanLine(y - 1), size_t(B.Stride()));
    if (FTypicalPrediction) {
      LTP ^= D.DecodeBit(D.Generic, TypicalContexts[FTemplate]);
      if (LTP) {
        // A typical row repeats the row above; the first stays 0.
        if (y > 0) std::memcpy(B.GetScanLine(y), B.GetScanLine(y - 1), size_t(B.Stride()));
        continue;
      }
    }
    const uint8_t* U1 = y >= 1 ? Up1.data() : nullptr;
    const uint8_t* U2 = y >= 2 ? Up2.data() : nullptr;
    if (FMoved.empty())
      DecodeRow<false>(D, B, y, U1, U2);
    else
      DecodeRow<true>(D, B, y, U1, U2);
  }
}

// ---- refinement ----

void JBIG2Refine(TJBIG2Decoder& D, THtBitmapData& T, const THtBitmapData& R, int32_t DX, int32_t DY, int32_t Template,
                 const TJBIG2AdaptivePixels& AT) {
  const int32_t W = T.Width(), H = T.Height();
  if (W == 0) return;
  for (int32_t y = 0; y < H; ++y) {
    uint8_t* Cur = T.GetScanLine(y);
    const int32_t ry = y - DY;
    for (int32_t x = 0; x < W; ++x) {
      const int32_t rx = x - DX;
      uint32_t Ctx;
      if (Template == 0) {
        Ctx = uint32_t(JBIG2Pixel(R, rx + AT.X[1], ry + AT.Y[1])) << 12 | uint32_t(JBIG2Pixel(R, rx, ry - 1)) << 11 |
              uint32_t(JBIG2Pixel(R, rx + 1, ry - 1)) << 10 | uint32_t(JBIG2Pixel(R, rx - 1, ry)) << 9 |
              uint32_t(JBIG2Pixel(R, rx, ry)) << 8 | uint32_t(JBIG2Pixel(R, rx + 1, ry)) << 7 |
              uint32_t(JBIG2Pixel(R, rx - 1, ry + 1)) << 6 | uint32_t(JBIG2Pixel(R, rx, ry + 1)) << 5 |
              uint32_t(JBIG2Pixel(R, rx + 1, ry + 1)) << 4 | uint32_t(JBIG2Pixel(T, x + AT.X[0], y + AT.Y[0])) << 3 |
              uint32_t(JBIG2Pixel(T, x, y - 1)) << 2 | uint32_t(JBIG2Pixel(T, x + 1, y - 1)) << 1 |
              uint32_t(JBIG2Pixel(T, x - 1, y));
      } else {
        Ctx = uint32_t(JBIG2Pixel(R, rx, ry - 1)) << 9 | uint32_t(JBIG2Pixel(R, rx - 1, ry)) << 8 |
              uint32_t(JBIG2Pixel(R, rx, ry)) << 7 | uint32_t(JBIG2Pixel(R, rx + 1, ry)) << 6 |
              uint32_t(JBIG2Pixel(R, rx, ry + 1)) << 5 | uint32_t(JBIG2Pixel(R, rx + 1, ry + 1)) << 4 |
              uint32_t(JBIG2Pixel(T, x - 1, y - 1)) << 3 | uint32_t(JBIG2Pixel(T, x, y - 1)) << 2 |
              uint32_t(JBIG2Pixel(T, x + 1, y - 1)) << 1 | uint32_t(JBIG2Pixel(T, x - 1, y));
      }
      if (D.DecodeBit(D.Refinement, Ctx)) Cur[x >> 3] |= uint8_t(0x80 >> (x & 7));
    }
  }
}

}  // namespace qv
