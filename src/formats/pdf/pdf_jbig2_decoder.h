// The arithmetic decoding of JBIG2 data: the MQ decoder, its context tables, the integer and
// symbol ID decoders, and the generic and refinement region procedures that decode a bitmap
// pixel by pixel from the contexts of its neighbours.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "canvas/bitmap_data.h"
#include "formats/pdf/pdf_jbig2_tables.h"
#include "rtl/strings.h"

namespace qv {

using rtl::TBytes;

// Raises EHtOfficeException "Invalid JBIG2 image".
[[noreturn]] void JBIG2Invalid();

// A region's data as a byte stream of its own.
class TJBig2Stream {
 public:
  TJBig2Stream(const uint8_t* AData, int64_t ASize) : FData(AData), FSize(ASize) {}
  int64_t Size() const { return FSize; }
  int64_t Position() const { return FPos; }
  int64_t Left() const { return FSize - FPos; }
  const uint8_t* Data() const { return FData; }
  // The next big-endian numbers; reading past the end raises.
  uint8_t ReadByte();
  uint16_t ReadWord();
  uint32_t ReadLong();
  int8_t ReadSigned() { return int8_t(ReadByte()); }
  void Skip(int64_t Count);

 private:
  const uint8_t* FData;
  int64_t FSize;
  int64_t FPos = 0;
};

// The MQ decoder's registers over a byte stream; bytes past the end read as 0xFF. A decoder
// that has gone 1,000 bytes past its data raises: no real region reads that far.
class TJBig2State {
 public:
  // The interval and code registers and the bit count, which a loop over many decisions holds
  // in locals of its own while the byte input stays with the state.
  struct TRegisters {
    uint32_t A, C;
    int32_t CT;
  };
  TJBig2State(const uint8_t* AData, int64_t ASize);
  // One decision with the context byte (state index in the low 7 bits, MPS in bit 7).
  int DecodeBit(uint8_t& Context) {
    TRegisters R{A, C, CT};
    const int D = DecodeBit(R, Context);
    A = R.A, C = R.C, CT = R.CT;
    return D;
  }
  // The same on registers held by the caller (taken with Registers, given back with
  // SetRegisters before any other decision).
  [[gnu::always_inline]] inline int DecodeBit(TRegisters& R, uint8_t& Context);
  // How many decisions in a row with Context, up to Max, give its MPS without renormalising
  // (and so without changing the context): each takes Qe from A and from the top of C, and
  // stays on the MPS side while A keeps its top bit and C's top stays at least Qe. Taking
  // them at once is TakeMPSRun.
  static int32_t MPSRun(const TRegisters& R, uint8_t Context, int32_t Max) {
    const uint32_t Qe = JBIG2QeTable[Context & 0x7F].Qe;
    const uint32_t Room = std::min(R.A - 0x8000u, R.C >> 16);
    return int32_t(std::min<uint32_t>(Room / Qe, uint32_t(std::max(Max, 0))));
  }
  static void TakeMPSRun(TRegisters& R, uint8_t Context, int32_t Count) {
    const uint32_t Taken = uint32_t(Count) * JBIG2QeTable[Context & 0x7F].Qe;
    R.A -= Taken;
    R.C -= Taken << 16;
  }
  TRegisters Registers() const { return {A, C, CT}; }
  void SetRegisters(const TRegisters& R) { A = R.A, C = R.C, CT = R.CT; }

 private:
  // The next byte of the code: what it adds to C, shifted left by 4, with the new bit count
  // in the low 4 bits.
  uint32_t ByteIn();
  uint8_t ByteAt(int64_t i) const { return i < FSize ? FData[i] : 0xFF; }
  const uint8_t* FData;
  int64_t FSize;
  int64_t FPos = 0;
  uint32_t A = 0, C = 0;
  int32_t CT = 0;
  int32_t FPastEnd = 0;
};

inline int TJBig2State::DecodeBit(TRegisters& Reg, uint8_t& Context) {
  const TJBIG2QeRow& R = JBIG2QeTable[Context & 0x7F];
  int MPS = Context >> 7;
  uint32_t Qe = R.Qe;
  int D;
  uint32_t a = Reg.A - Qe, c = Reg.C;
  if ((c >> 16) < Qe) {
    // The LPS sub-interval, or the MPS where it has become the larger one.
    if (a < Qe) {
      D = MPS;
      Context = uint8_t(MPS << 7 | R.NMPS);
    } else {
      D = 1 - MPS;
      Context = uint8_t((R.Switch ? 1 - MPS : MPS) << 7 | R.NLPS);
    }
    a = Qe;
  } else {
    c -= Qe << 16;
    if (a & 0x8000) {
      Reg.A = a, Reg.C = c;
      return MPS;
    }
    if (a < Qe) {
      D = 1 - MPS;
      Context = uint8_t((R.Switch ? 1 - MPS : MPS) << 7 | R.NLPS);
    } else {
      D = MPS;
      Context = uint8_t(MPS << 7 | R.NMPS);
    }
  }
  int32_t ct = Reg.CT;
  do {
    if (ct == 0) {
      const uint32_t In = ByteIn();
      c += In >> 4;
      ct = int32_t(In & 15);
    }
    a <<= 1;
    c <<= 1;
    --ct;
  } while (!(a & 0x8000));
  Reg.A = a, Reg.C = c, Reg.CT = ct;
  return D;
}

// A context table: one byte per context.
class TJContext {
 public:
  explicit TJContext(size_t Count = 0) : FStats(Count, 0) {}
  void Resize(size_t Count) { FStats.assign(Count, 0); }
  uint8_t& operator[](size_t i) { return FStats[i]; }
  size_t Count() const { return FStats.size(); }

 private:
  std::vector<uint8_t> FStats;
};

// The integer decoders, named after their procedures.
enum TJDecoderContext : uint8_t { rdw, rdh, rdx, rdy, dh, dw, ex, ai, dt, fs, ds, it, ri, JDecoderContextCount };

class TJBIG2Decoder {
 public:
  // A decoder over the bytes, with symbol ID contexts for SymbolCount symbols.
  TJBIG2Decoder(const uint8_t* Data, int64_t Size, int64_t SymbolCount);
  // An integer; sets OOB (and answers 0) for the out-of-band value.
  int32_t DecodeInt(TJDecoderContext Which);
  // A symbol ID of SymCodeLen bits.
  uint32_t DecodeID();
  int DecodeBit(TJContext& Stats, uint32_t Context) { return FState.DecodeBit(Stats[Context]); }

  TJBig2State FState;
  TJContext Generic;
  TJContext Refinement;
  TJContext SymbolID;
  TJContext Integers[JDecoderContextCount];
  int32_t SymCodeLen = 0;
  bool OOB = false;
};

// The pixel at (x, y) of a 1-bit bitmap; 0 outside it.
inline int JBIG2Pixel(const THtBitmapData& B, int32_t x, int32_t y) {
  if (x < 0 || y < 0 || x >= B.Width() || y >= B.Height()) return 0;
  return (B.GetScanLine(y)[x >> 3] >> (7 - (x & 7))) & 1;
}
inline void JBIG2SetPixel(THtBitmapData& B, int32_t x, int32_t y) {
  B.GetScanLine(y)[x >> 3] |= uint8_t(0x80 >> (x & 7));
}

// Adaptive pixel offsets (x, y) of a template.
struct TJBIG2AdaptivePixels {
  int8_t X[4] = {0, 0, 0, 0};
  int8_t Y[4] = {0, 0, 0, 0};
};

// The generic region procedure for one template: its context pixels, the adaptive ones at
// their offsets. Decodes into a bitmap that starts all 0. Each template row is a field of the
// context kept in a register and shifted along the row; adaptive pixels away from their nominal
// places are read per pixel into their bits.
class TJBIG2RegionDecoder {
 public:
  // Raises "Invalid TemplateID" for a template other than 0 to 3.
  TJBIG2RegionDecoder(int32_t ATemplate, const TJBIG2AdaptivePixels& AAT, bool ATypicalPrediction);
  void Decode(TJBIG2Decoder& D, THtBitmapData& Bitmap) const;

 private:
  // Row y; Up1 and Up2 are the two rows above (nil above the first), padded with zero bytes.
  template <bool Moved>
  void DecodeRow(TJBIG2Decoder& D, THtBitmapData& Bitmap, int32_t y, const uint8_t* Up1, const uint8_t* Up2) const;

  struct TMovedPixel {
    int8_t X, Y;
    uint8_t Bit;  // its bit in the context
  };
  int32_t FTemplate;
  bool FTypicalPrediction;
  std::vector<TMovedPixel> FMoved;
  uint32_t FMovedMask = 0;
};

// Refinement of Target (all 0) from Reference placed at (DX, DY), template 0 (13 pixels, two
// adaptive) or 1 (10 pixels).
void JBIG2Refine(TJBIG2Decoder& D, THtBitmapData& Target, const THtBitmapData& Reference, int32_t DX, int32_t DY,
                 int32_t Template, const TJBIG2AdaptivePixels& AT);

}  // namespace qv
