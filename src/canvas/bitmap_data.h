// Raw raster buffers: rows of pixels of one depth (1 to 32 bits, 48-bit input), converted to
// 32-bit colour through a colour space, masked, combined, resized and cropped. The byte array
// is shared on assignment: a buffer that takes a caller's rows keeps that very array.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/object.h"
#include "rtl/geometry.h"
#include "rtl/stream.h"
#include "rtl/strings.h"

namespace qv {

// A byte array shared by its holders; a change through one is seen by all.
using TSharedBytes = std::shared_ptr<TBytes>;

inline TSharedBytes MakeSharedBytes(size_t n = 0) { return std::make_shared<TBytes>(n); }

enum THtPixelOperation : uint8_t { poOr, poAnd, poXor, poNXor, poCopy };

// Converts samples of a foreign colour model to 32-bit colours 0xAARRGGBB. The base class is
// the identity RGB space.
class THtColorSpace : public TObject {
 public:
  virtual uint32_t ConvertColor(uint32_t c) { return c; }
  virtual uint32_t ConvertFloat(double a, double b, double c, double d);
  virtual int32_t InComponentCount() { return 3; }
  virtual int32_t OutComponentCount() { return 3; }
  virtual bool IsIdentity() { return true; }
  // Converts all 8-bit rows at once and answers true, or answers false to let the caller
  // build a lookup table through ConvertColor.
  virtual bool Convert8to32(const uint8_t* SourceData, uint32_t* DestData, int32_t SourceWidth,
                            int32_t SourceHeight, int32_t SourceStride) {
    return false;
  }
};

// The one CMYK to RGB conversion: byte 0 cyan, 1 magenta, 2 yellow, 3 black; answers an
// opaque 0xFFRRGGBB.
uint32_t CMYKToColor(uint32_t Value);

class THtBitmapData : public TObject {
 public:
  explicit THtBitmapData(int32_t AWidth = 0, int32_t AHeight = 0, int32_t ABits = 32);

  // Bytes per row: the pixels' bits rounded up to bytes, then to a multiple of 4.
  static int32_t CalcStride(int32_t AWidth, int32_t ABits);

  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  void SetWidth(int32_t Value);
  void SetHeight(int32_t Value);
  const TSharedBytes& Data() const { return FData; }
  int32_t PixelBits() const { return FBits; }
  int32_t Stride() const { return FStride; }
  int32_t PixelBytes() const { return FBits / 8; }
  // A flag for the owner of the buffer; no operation here reads or writes it.
  bool IsClear = false;

  // Takes pixel rows of any row length and stores them in the stride layout; rows that are
  // already of stride length are shared, not copied. 48-bit rows (three 16-bit components)
  // become opaque 32-bit pixels of their high bytes.
  void SetData(const TSharedBytes& AData, int32_t AWidth, int32_t AHeight, int32_t ABits);
  // Reads a device-independent bitmap from ST (at its header). The pixel bytes come from
  // AData when it is given, else from the stream after the palette. Palette pictures expand
  // to ABits (24: red, green, blue; 8: red only). With AFlip the rows come top row first.
  void LoadfromDIB(TStream& ST, const TSharedBytes& AData, int32_t ABits, bool AFlip);

  uint8_t* GetScanLine(int32_t Index) { return FData->data() + int64_t(Index) * FStride; }
  const uint8_t* GetScanLine(int32_t Index) const { return FData->data() + int64_t(Index) * FStride; }
  uint32_t GetPixel(int32_t X, int32_t Y) const;
  void SetPixel(int32_t X, int32_t Y, uint32_t Value);

  void Resize(int32_t NewWidth, int32_t NewHeight);
  void ApplyMask(THtBitmapData& AMask);
  void Convertto32(THtColorSpace* AColorSpace = nullptr);
  void Convertto32Mask(THtBitmapData& AMask);
  void InvertComponents();
  void BGRtoRGB();
  void CMYKtoRGBA();
  void FlipVertical();
  void ApplyColorMask(uint32_t AColor);
  void ApplyColorRangeMask(uint8_t R1, uint8_t R2, uint8_t G1, uint8_t G2, uint8_t B1, uint8_t B2);
  void Combine(const THtBitmapData& ASource, int32_t X, int32_t Y, THtPixelOperation AOperation);
  void Clear(uint32_t AColor);
  void ConverttoMask();
  void Crop(const TRect& CropRect);

 private:
  // Takes over rows made by an operation.
  void TakeRows(TSharedBytes AData, int32_t ABits, int32_t AStride);
  // The sample at column X of a row of a depth below 8 bits, first sample in the high bits.
  static uint32_t SubByteSample(const uint8_t* Row, int32_t X, int32_t Bits);
  static void SetSubByteSample(uint8_t* Row, int32_t X, int32_t Bits, uint32_t Value);

  int32_t FWidth = 0;
  int32_t FHeight = 0;
  TSharedBytes FData;
  int32_t FBits = 0;
  int32_t FStride = 0;
};

}  // namespace qv
