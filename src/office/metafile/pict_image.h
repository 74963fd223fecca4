// Macintosh PICT pictures (version 2 QuickDraw opcodes), as .pict/.pct files (a 512-byte file
// header first) or embedded in presentations, played into one inline svg element: lines as
// paths, rectangles, ovals, arcs, polygons, rectangular and polygon clipping, text, and the
// bitmaps and pixel maps as PNG images. A picture that ends early or holds an operand that does
// not fit keeps what was drawn before it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "canvas/svg_writer.h"
#include "office/converters.h"
#include "office/office_document.h"
#include "rtl/geometry.h"

namespace qv {

class THtBitmapData;

// A QuickDraw point: vertical first.
struct TPictPoint {
  int16_t v = 0, h = 0;
};

class TPictImage : public THtOfficeDocument {
  QV_OFFICE_DOCUMENT_CLASS(TPictImage)
 public:
  TPictImage();
  ~TPictImage() override;

  // Skips the 512-byte file header; needs no image converter.
  void LoadFromFile(const String& FileName) override;
  // Plays the picture from the stream's position (its size word and frame).
  void LoadDocument() override;

  // The svg element of an embedded picture, at R's size (none when R is empty), with Style on
  // the element; SkipGraphics leaves the pixel maps out.
  static String PICTtoHTML(const TBytes& Bytes, const rtl::TRectF& R, const String& Style, bool SkipGraphics);

  // The colour of a 6-byte big-endian RGB triple (high bytes), opaque.
  static uint32_t PictRGBColor(const uint8_t* RGB);
  // A 16-bit x rrrrr ggggg bbbbb pixel as an opaque colour.
  static uint32_t RGB555ToColor(uint16_t W);
  // QuickDraw's eight old colour constants as opaque colours; other values black.
  static uint32_t OldColor(uint32_t Value);
  // The font family of a TxFont number.
  static String FontNameOf(int32_t FontId);

  int16_t FontId = 0;
  int16_t TextSize = 0;
  // QuickDraw's defaults: a pen of one pixel, black ink on white.
  TPictPoint PenSize{1, 1};
  TPictPoint OvalSize;
  uint32_t FgColor = 0xFF000000u;
  uint32_t BkColor = 0xFFFFFFFFu;
  String FontName;
  std::unique_ptr<THtSVGWriter> Body;
  bool InPathElement = false;
  bool InClipGroup = false;
  String Defs;
  int32_t ClipCount = 0;
  // The points the last opcode read; the first is also the text position.
  std::vector<TPictPoint> Points;
  rtl::TRect LastRect;
  // The last polygon: its bounding box as two points, then its vertices.
  std::vector<TPictPoint> Polygon;
  rtl::TRectF DisplayRect;
  String Style;
  // HeaderOp's source rectangle (left, top, right, bottom), else the picture frame.
  rtl::TRect SourceRect;

 private:
  // The picture ends here: the data is used up or an operand does not fit.
  struct TEnd {};

  int64_t Left() const;
  void Need(int64_t N) const;
  void Skip(int64_t N);
  void ReadBytes(void* Buffer, int64_t N);
  uint8_t ReadByte();
  uint16_t ReadWord();
  uint32_t ReadLong();
  void ReadPoints(int32_t N);
  rtl::TRect ReadRect();
  // A length word (or long) and that many bytes skipped.
  void SkipWordData();
  void SkipLongData();
  // A region or polygon: its size word counts itself.
  void SkipRegion();

  bool PlayOpcode(uint16_t Op);
  void PlayReserved(uint16_t Op);
  void BeginPathElement(bool Fill, bool Stroke);
  void BeginLineFromPen();
  void EndPathElement();
  void VerbColours(int32_t Verb, uint32_t& Fill, uint32_t& Stroke, float& Width) const;
  void DrawRect(int32_t Verb);
  void DrawRoundRect(int32_t Verb);
  void DrawOval(int32_t Verb);
  void DrawArc(int32_t Verb, int32_t Start, int32_t Arc);
  void ReadPolygon();
  void DrawPolygon(int32_t Verb);
  void ClipToPolygon();
  void Clip();
  String AddClipPath(const String& PathData);
  void OpenClipGroup(const String& Id);
  void DrawText();
  void ReadPattern();
  void Finish();

  // ---- Pixel maps (pict_pixmaps.cpp) ----
  struct TPixMapHeader;
  void ReadPixMap(bool ColorTable, bool Rects, bool Mode, bool Region, bool Direct);
  int64_t UnpackRGB555(THtBitmapData& Image, const uint8_t* Data, int64_t Size, const TPixMapHeader& H);
  int64_t UnpackPlanes(THtBitmapData& Image, const uint8_t* Data, int64_t Size, const TPixMapHeader& H);
  int64_t UnpackIndexed(THtBitmapData& Image, const uint8_t* Data, int64_t Size, const TPixMapHeader& H);
  void WriteImage(THtBitmapData& Image, const rtl::TRect& Dest);

  // The pen's place after the last line, where a line from the pen starts.
  TPictPoint FPen;
};

// The converter of .pict and .pct files: a stream it is given holds a whole file, whose
// 512-byte header is skipped as LoadFromFile skips it.
class TPictConverterInt : public TBaseConverterInt {
 public:
  THtOfficeDocumentClass OfficeDocumentClass() override { return &TPictImage::ClassRef; }
  String StreamtoHTML(rtl::TStream& AStream, const THtPasswordRequestEvent& APassword) override;
  String StreamtoText(rtl::TStream& AStream, const THtPasswordRequestEvent& APassword,
                      const THtTextCallback& AOnText) override;
};

}  // namespace qv
