// The byte form of recorded drawings: little-endian primitives, tool blocks and the checked
// reader. The format has no header and no lengths, so the reader checks every count and
// length against the bytes left before it allocates, and raises EHtMetaStreamError on a short
// read.
#pragma once

#include <cstdint>

#include "canvas/canvas.h"
#include "canvas/drawing_tools.h"
#include "canvas/matrix.h"
#include "rtl/stream.h"
#include "rtl/strings.h"

namespace qv {

inline constexpr const char16_t* SMetaStreamTruncated = u"Meta stream ends inside a record";
inline constexpr const char16_t* SMetaStreamBadLength = u"Meta stream holds an impossible length";

class TMetaReader {
 public:
  explicit TMetaReader(TStream& AStream);

  uint8_t U8();
  bool Bool() { return U8() != 0; }
  uint16_t U16();
  int32_t I32();
  uint32_t U32();
  float F32();
  String Str();
  TRectF Rect();
  THtMatrixData Matrix();
  TBytes Bytes();
  TSingleArray SingleArray();
  TCardinalArray CardinalArray();
  void Skip(int64_t n);
  int64_t Left() const { return FSize - FPos; }

  // A font from the collection, nil when there is no collection.
  THtFont* Font(THtFontCollection* Collection);
  THtBrush* Brush(const THtCanvasClass* CanvasClass);
  THtPen* Pen(const THtCanvasClass* CanvasClass);
  THtTextStyle TextStyle();
  // A path of the class's path class parsed from stored path data, with clip flag and fill mode.
  THtPath* Path(const THtCanvasClass* CanvasClass);

 private:
  void Need(int64_t n);
  // An element count of elements of ElemSize bytes that must fit in what is left.
  int32_t Count(int64_t ElemSize);

  TStream& FStream;
  int64_t FPos, FSize;
};

// Writing.
void MetaWriteU8(TStream& ST, uint8_t V);
void MetaWriteU16(TStream& ST, uint16_t V);
void MetaWriteI32(TStream& ST, int32_t V);
void MetaWriteU32(TStream& ST, uint32_t V);
void MetaWriteF32(TStream& ST, float V);
void MetaWriteStr(TStream& ST, const String& V);
void MetaWriteRect(TStream& ST, const TRectF& R);
void MetaWriteMatrix(TStream& ST, const THtMatrixData& M);
void MetaWriteBytes(TStream& ST, const uint8_t* P, int64_t n);
void MetaWriteSingles(TStream& ST, const TSingleArray& A);
void MetaWriteCardinals(TStream& ST, const TCardinalArray& A);
void MetaWriteFont(TStream& ST, const THtFont* Font);
void MetaWriteBrush(TStream& ST, const THtBrush& B);
void MetaWritePen(TStream& ST, const THtPen& P);
void MetaWriteTextStyle(TStream& ST, const THtTextStyle& S);
// Path data, clip flag and winding fill mode.
void MetaWritePath(TStream& ST, const THtPath& P);

}  // namespace qv
