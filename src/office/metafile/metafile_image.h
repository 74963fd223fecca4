// The metafile player: Windows metafiles (placeable WMF, WMF and EMF) become one inline svg
// element. THtEMFImage reads the headers, keeps the device context of the records it replays
// (colours, pen, brush, font, window and viewport mapping, world transform, text alignment,
// saved states, the object table) and writes paths, strokes, fills, text and bitmaps into the
// SVG body. MetafiletoSVG is the entry of every reader and of the viewer's preview.
//
// Every record is read through a TMetafileRecord, a window onto exactly that record's bytes:
// reads past its end give zeros, so no handler reads outside its record whatever its sizes say.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "canvas/matrix.h"
#include "canvas/svg_writer.h"
#include "foundation/fast_string.h"
#include "rtl/geometry.h"
#include "rtl/stream.h"
#include "rtl/strings.h"

namespace qv {

class THtBitmapData;
using rtl::TPoint;
using rtl::TPointF;
using rtl::TRect;

// The characters of SVG text one picture may write, its nested pictures included.
inline constexpr int64_t kMetafileTextBudget = int64_t(64) << 20;

// The bytes of one record, little-endian, with a read position. Reads past the end give zeros
// and leave the position at the end.
class TMetafileRecord {
 public:
  TMetafileRecord(const uint8_t* AData, int64_t ASize) : FData(AData), FSize(ASize > 0 ? ASize : 0) {}

  int64_t Size() const { return FSize; }
  int64_t Position() const { return FPos; }
  void SetPosition(int64_t APos) { FPos = APos < 0 ? 0 : APos > FSize ? FSize : APos; }
  void Skip(int64_t ACount) { SetPosition(ACount > FSize - FPos ? FSize : FPos + ACount); }
  // The bytes from the position to the end.
  int64_t Left() const { return FSize - FPos; }
  const uint8_t* Current() const { return FData + FPos; }
  const uint8_t* Data() const { return FData; }

  uint8_t ReadU8();
  uint16_t ReadU16();
  int16_t ReadI16() { return int16_t(ReadU16()); }
  uint32_t ReadU32();
  int32_t ReadI32() { return int32_t(ReadU32()); }
  float ReadFloat();
  // Count bytes (at most what is left), as a byte array.
  TBytes ReadBytes(int64_t ACount);

 private:
  const uint8_t* FData;
  int64_t FSize;
  int64_t FPos = 0;
};

enum TEMFObjectType : uint8_t {
  eotNone,
  eotPen,
  eotBrush,
  eotDC,
  eotMetaDC,
  eotPAL,
  eotFont,
  eotBitmap,
  eotRegion,
  eotMetafile,
  eotMemDC,
  eotExtPen,
  eotEnhMetaDC,
  eotEnhMetafile
};

// Font style bits.
inline constexpr uint8_t kFontBold = 1, kFontItalic = 2, kFontUnderline = 4, kFontStrikeOut = 8;

// The device context the records change; copied whole by SaveDC and RestoreDC.
struct TEMFState {
  uint32_t TextColor = 0;   // Windows colour 0x00BBGGRR
  uint32_t BrushColor = 0;  // ARGB; 0 = no fill
  uint32_t PenColor = 0;    // ARGB; 0 = no stroke
  uint32_t BkColor = 0;     // Windows colour
  int32_t BrushStyle = 0;   // -1 plain colour, 0..11 hatch and pattern codes
  int32_t PenStyle = 0;
  float PenWidth = 0;       // device units
  uint8_t PenDash = 0;      // 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot, 5 no pen
  TPoint WindowExt, WindowOrg, ViewportExt, ViewportOrg;
  TRect ClipRect;           // kept; no clipping is written
  String FontName;
  float FontHeight = 0;     // negative: character height, positive: cell height
  uint16_t FontCharset = 0;
  uint8_t FontStyle = 0;    // kFontBold | kFontItalic | kFontUnderline | kFontStrikeOut
  bool RTLLayout = false;
  bool WindingFill = false;
  THtMatrixData WorldTransform;
  float FontEscapement = 0;  // degrees, counter-clockwise
  uint8_t TextAlignV = 0;    // 0 baseline, 1 top, 2 bottom
  uint8_t TextAlignH = 0;    // 3 left, 4 right, 5 centre; 0 also left
  int32_t MapMode = 0;
  int32_t ArcDirection = 0;  // 2 clockwise, anything else counter-clockwise
  int32_t BkMode = 0;        // 1 transparent, 2 opaque
  bool TextUpdateCP = false; // WMF text is drawn at the current position, which it moves on
};

// One slot of the object table.
struct TEMFObject {
  TEMFObjectType Kind = eotNone;
  uint32_t BrushColor = 0;
  uint32_t PenColor = 0;
  int32_t BrushStyle = 0;
  int32_t PenStyle = 0;
  float PenWidth = 0;  // logical units
  uint8_t PenDash = 0;
  String FontName;
  uint16_t FontCharset = 0;
  float FontHeight = 0;
  uint8_t FontStyle = 0;
  float FontEscapement = 0;
  bool InUse = false;
};

// One EMF+ object: its bytes (for a bitmap image its picture file, PNG unless MediaType says
// otherwise) and, for an image holding a metafile, that metafile as SVG.
struct TEmfPlusObject {
  TBytes Data;
  String Svg;
  const char16_t* MediaType = u"PNG";
};

// A remembered EMR_STRETCHDIBITS record that may be the mask of the next one. Position is the
// offset of its parameters in the records (its start + 8): 0 when nothing was remembered, -1
// after it was drawn on its own.
struct TEMFPossibleMask {
  int64_t Position = 0;
  int32_t BmiOffset = 0;
  int32_t BitsOffset = 0;
  int32_t BitsSize = 0;
  int32_t DestWidth = 0;
  int32_t DestHeight = 0;
  int64_t RecordSize = 0;
};

// Which records of an EMF with EMF+ records draw: all of them (no EMF+ header), the EMF
// records alone, or the EMF+ records with the EMF records of their GetDC sections.
enum TEMFPlayMode : uint8_t { epmAll, epmEMFOnly, epmPlus };

struct TEMFPlusState {
  THtMatrixData Transform;
};

#pragma pack(push, 1)
// The 108-byte EMF header record as it lies in the file.
struct TEMFHEADER {
  uint32_t iType;
  uint32_t nSize;
  int32_t rclBounds[4];  // left, top, right, bottom
  int32_t rclFrame[4];
  uint32_t dSignature;
  uint32_t nVersion;
  uint32_t nBytes;
  uint32_t nRecords;
  uint16_t nHandles;
  uint16_t sReserved;
  uint32_t nDescription;
  uint32_t offDescription;
  uint32_t nPalEntries;
  int32_t szlDevice[2];
  int32_t szlMillimeters[2];
  uint32_t cbPixelFormat;
  uint32_t offPixelFormat;
  uint32_t bOpenGL;
  int32_t szlMicrometers[2];
};

// The 18-byte WMF header.
struct TWMFHEADER {
  uint16_t mtType;
  uint16_t mtHeaderSize;  // in 16-bit words
  uint16_t mtVersion;
  uint32_t mtSize;        // whole file in 16-bit words
  uint16_t mtNoObjects;
  uint32_t mtMaxRecord;
  uint16_t mtNoParameters;
};
#pragma pack(pop)
static_assert(sizeof(TEMFHEADER) == 108 && sizeof(TWMFHEADER) == 18);

class THtEMFImage {
 public:
  // Reads the headers and leaves the stream at the first record. Short data reads as zeros.
  explicit THtEMFImage(rtl::TStream& AStream);
  ~THtEMFImage();
  THtEMFImage(const THtEMFImage&) = delete;
  THtEMFImage& operator=(const THtEMFImage&) = delete;

  // The picture as one svg element, or the empty string when it cannot be played. R overrides
  // the picture's size when its width is not zero; Style is the root element's style.
  String AsSVG(const TRect& R, const String& Style);

  // The header of a new metafile of the size (bounds, frame at 96 pixels an inch, signature,
  // version, ten handles), as the metafile canvas writes it.
  static TEMFHEADER CreateNew(int32_t Width, int32_t Height);

  // The entry of every caller: never raises for a damaged picture, which gives the empty string.
  static String MetafiletoSVG(const TBytes& Bytes, const TRect& R, const String& Style, bool SkipGraphics);

  // --- device context (shared by the WMF and EMF records) ---
  TPoint LogicalToDevice(TPoint P) const;
  TPoint WindowToViewport(TPoint P) const;
  float ScaleFontHeight(float H) const;
  static float LengthToPixels(const TEMFState& AState, float L);
  // A free slot marked in use, or -1 when the table is at its bound.
  int32_t NewObjectSlot();
  // The slot, growing the table as needed; null for a negative index or one beyond the bound.
  TEMFObject* ObjectSlot(int32_t Index);
  // Frees a slot (its values stay, so it can still be selected); indexes outside the table are
  // ignored.
  void DeleteObject(int32_t Index);
  // Reads the object number from the record (16 bits for a WMF, 32 for an EMF) and selects it.
  void SelectObject(TMetafileRecord& Rec);
  void SelectObjectNumber(int32_t Number);
  void SaveDC();
  void RestoreDC();
  static void IntersectClipRect(TEMFState& AState, const TRect& R);
  // Reads an XFORM and a mode from the record.
  void ModifyWorldTransform(TMetafileRecord& Rec);
  int32_t NextId() { return ++IdCounter; }
  // The largest object table the header allows for, with a margin.
  int32_t MaxObjects() const;

  // --- output primitives ---
  void EnsurePath();
  void FlushPath(bool Stroke, bool Fill);
  String StrokeAttributes();
  uint32_t PenStrokeColor(const TEMFState& AState) const;
  uint32_t BrushFillColor(const TEMFState& AState) const;
  String BrushColorText(const TEMFState& AState) const;
  String FillAttribute();
  // EMR_EXTTEXTOUTA (83) and EMR_EXTTEXTOUTW (84); Rec is the whole record, at its parameters.
  void ExtTextOut(TMetafileRecord& Rec, uint32_t RecordType);
  // EMR_SMALLTEXTOUT (108); Rec is the whole record, at its parameters.
  void SmallTextOut(TMetafileRecord& Rec);
  static int32_t CharsetToCodePage(int32_t Charset);
  // The bitmap at the stream's position (its info header) as an image element; DIB gets the
  // encoded picture. A bitmap whose pixels the stream does not hold writes nothing.
  void DrawDIB(int32_t X, int32_t Y, int32_t W, int32_t H, rtl::TStream& ST, TBytes& DIB);
  // A picture already encoded (JPEG or PNG) as an image element without position.
  void DrawEncodedImage(const char16_t* TypeName, const TBytes& Data);

  // --- players ---
  void PlayWMF(int64_t AEndPos);
  void PlayEMF(int64_t AEndPos);
  // The EMF+ records of one comment: Rec stands at the first of them, Size bytes long.
  void PlayEMFPlus(TMetafileRecord& Rec, int64_t Size);

  // The EMF+ object's brush colour, font style bits, font size in pixels and family name.
  static uint32_t PlusBrushColor(const TEmfPlusObject& Object);
  static uint8_t PlusFontStyle(const TEmfPlusObject& Object);
  static float PlusFontSize(const TEmfPlusObject& Object);
  static String PlusFontFamily(const TEmfPlusObject& Object);

  bool SkipGraphics = false;
  std::vector<TEMFObject> Objects;
  std::vector<TEmfPlusObject> PlusObjects;
  std::vector<TEMFState> SavedStates;
  std::vector<TEMFPlusState> PlusSavedStates;
  TEMFState State;
  THtMatrixData PlusTransform;
  std::unique_ptr<TFastString> Body;
  std::unique_ptr<THtSVGWriter> Path;
  TPoint CurrentPos;
  TPoint FigureStart;
  TRect Bounds;
  bool Curved = false;
  rtl::TStream* Stream = nullptr;
  int64_t EndPos = 0;
  String Defs;
  int32_t IdCounter = 0;
  TEMFHEADER Header{};
  TWMFHEADER WMFHeader{};
  bool IsWMF = false;
  // True between EMR_BEGINPATH and EMR_ENDPATH: line records add to the figure without drawing.
  bool InPath = false;
  TEMFPossibleMask PossibleMask;
  // How deep this picture is nested in EMF+ image objects; pictures deeper than
  // kMaxMetafileNesting draw nothing.
  int32_t NestDepth = 0;
  // The characters of SVG text this picture may write, nested pictures included.
  int64_t TextBudget = kMetafileTextBudget;
  TEMFPlayMode PlayMode = epmAll;
  // True after an EmfPlusGetDC record, until the next EMF+ comment.
  bool InGetDC = false;

 private:
  // transform="rotate(...)" turning text at P by the font's escapement, or empty.
  String TextRotation(TPoint P) const;
  // The text element of the EMF text records.
  void WriteEMFText(TPoint P, const String& Text, bool IntegerOffsets);
  // The records from the stream position to AEndPos, from memory: the stream's own when it is
  // over memory, else read once into FOwned.
  const uint8_t* RecordBytes(int64_t AEndPos, int64_t& ASize);

  // The WMF records.
  void PlayWMFRecord(uint16_t Function, TMetafileRecord& Rec);
  void CreatePen(TMetafileRecord& Rec);
  void CreateFont(TMetafileRecord& Rec);
  void CreatePlaceholder(TEMFObjectType Kind);
  void CreatePatternBrush(uint32_t Color, int32_t Style);
  void AddPoints(const TPoint* Points, size_t N, bool Close);
  void Polygon(TMetafileRecord& Rec, bool Closed);
  void PolyPolygon(TMetafileRecord& Rec);
  void RectangleOrEllipse(TMetafileRecord& Rec, bool Ellipse);
  void WMFText(TMetafileRecord& Rec, bool Extended);
  void DIBBitBlt(TMetafileRecord& Rec);
  void StretchDIB(TMetafileRecord& Rec, bool WithColorUsage);
  // The bitmap whose info header is at the record's position; EncodedSize < 0 takes the bytes
  // of a JPEG or PNG from the header's image-size field, else the rest of the record.
  void DrawRecordDIB(TMetafileRecord& Rec, int32_t X, int32_t Y, int32_t W, int32_t H, int32_t EncodedSize);

  // The EMF records.
  void PlayEMFRecord(uint32_t Type, TMetafileRecord& Rec);
  // Whether an EMF record of this type draws when the picture is played in PlayMode.
  bool EMFRecordDraws(uint32_t Type) const;
  // Looks at every record once to choose PlayMode.
  void ChoosePlayMode(const uint8_t* Data, int64_t Size);
  void EmfPolygon(TMetafileRecord& Rec, uint32_t Type);
  void EmfPolyPolygon(TMetafileRecord& Rec, uint32_t Type);
  void EmfPolyBezier(TMetafileRecord& Rec, uint32_t Type);
  void EmfRectangle(TMetafileRecord& Rec, bool Round);
  void EmfEllipse(TMetafileRecord& Rec);
  void EmfArc(TMetafileRecord& Rec, bool IsArcTo);
  void EmfChordPie(TMetafileRecord& Rec, bool Pie);
  // The slot of an EMF handle (1-based) taken by a new object of the kind, or null.
  TEMFObject* EmfObjectSlot(int32_t Handle, TEMFObjectType Kind);
  void EmfCreatePen(TMetafileRecord& Rec);
  void EmfExtCreatePen(TMetafileRecord& Rec);
  void EmfCreateBrush(TMetafileRecord& Rec);
  void EmfCreateFont(TMetafileRecord& Rec);
  void EmfComment(TMetafileRecord& Rec);
  void EmfGradientFill(TMetafileRecord& Rec);
  void EmfBitBlt(TMetafileRecord& Rec, bool Stretch);
  void EmfStretchDIBits(TMetafileRecord& Rec);
  // Draws a STRETCHDIBITS record (Rec at its start) as a picture, with the remembered record
  // as its alpha mask when WithMask.
  void DrawStretchDIBits(TMetafileRecord& Rec, bool WithMask);
  // The remembered record drawn on its own, once.
  void DrawPossibleMask();
  // The points of a record: N of them, 16 or 32 bits each coordinate, mapped to the device.
  // False when the record does not hold them all.
  bool ReadPoints(TMetafileRecord& Rec, int64_t N, bool Small, std::vector<TPoint>& Points);
  // The stroke attributes of the pen for shape elements.
  String ShapeStroke();
  // Raises when the picture's text has grown beyond its budget, which empties the picture.
  void CheckBudget() const;

  // The EMF+ records.
  void PlayPlusRecord(uint16_t Type, uint16_t Flags, TMetafileRecord& Rec);
  void PlusObject(uint16_t Flags, TMetafileRecord& Rec);
  void PlusStoreObject(uint8_t Id, uint8_t ObjectType, TBytes&& Data);
  void PlusReadImage(TEmfPlusObject& Object, const TBytes& Data);
  void PlusDrawImage(uint16_t Flags, TMetafileRecord& Rec);
  void PlusDrawImagePoints(uint16_t Flags, TMetafileRecord& Rec);
  void PlusImageElement(const TEmfPlusObject& Object, double X, double Y, double W, double H);
  // The EMF+ drawing records.
  void PlusSetWorldTransform(uint16_t Flags, TMetafileRecord& Rec);
  void PlusMultiplyWorldTransform(uint16_t Flags, TMetafileRecord& Rec);
  void PlusScaleWorldTransform(uint16_t Flags, TMetafileRecord& Rec);
  void PlusSetPageTransform(uint16_t Flags, TMetafileRecord& Rec);
  void PlusFillRects(uint16_t Flags, TMetafileRecord& Rec);
  void PlusDrawRects(uint16_t Flags, TMetafileRecord& Rec);
  // N rectangles of the record, each written with the paint attributes.
  void PlusRects(uint16_t Flags, TMetafileRecord& Rec, const String& Paint);
  void PlusFillPolygon(uint16_t Flags, TMetafileRecord& Rec);
  void PlusFillEllipse(uint16_t Flags, TMetafileRecord& Rec);
  void PlusFillPath(uint16_t Flags, TMetafileRecord& Rec);
  void PlusDrawString(uint16_t Flags, TMetafileRecord& Rec);
  // The record's brush field as a colour: ARGB with 0x8000, else the brush object's colour.
  uint32_t PlusBrush(uint16_t Flags, uint32_t Field) const;
  // Combines M with PlusTransform: M first when Flags has 0x2000, else after it.
  void PlusCombine(uint16_t Flags, const THtMatrixData& M);
  // A point mapped through PlusTransform, non-finite coordinates as 0.
  TPointF PlusMap(float X, float Y) const;
  // A filled path element of the path data.
  void PlusWritePath(uint32_t Brush, const String& Data, bool AnyCurve);

  // The records of the EMF while PlayEMF runs.
  const uint8_t* FEMFData = nullptr;
  int64_t FEMFSize = 0;
  // True from EMR_BEGINPATH until its figure is painted, made the clip or given up.
  bool FPathPending = false;
  // The SVG text of the metafile images stored so far, which counts against the text budget.
  int64_t FNestedText = 0;
  // An EMF+ object continued over several records, joined piece by piece.
  struct TPlusPending {
    int32_t Id = -1;
    uint8_t ObjectType = 0;
    uint32_t Total = 0;
    TBytes Data;
  } FPlusPending;

  TBytes FOwned;
  // The slots not in use, lowest first, so that taking the lowest free slot costs no scan.
  std::set<int32_t> FFreeSlots;
  // SaveDC records beyond the saved-state bound: their RestoreDC records restore nothing.
  int32_t FIgnoredSaves = 0;
};

// The deepest nesting of metafile pictures inside EMF+ image objects.
inline constexpr int32_t kMaxMetafileNesting = 4;
// The saved-state bound: SaveDC records past it are ignored.
inline constexpr size_t kMaxSavedStates = 10000;
// Extra slots beyond the header's object count that the object table may grow to.
inline constexpr int32_t kObjectTableMargin = 1024;

// The face name as a CSS string value inside a double-quoted attribute: quotes, backslashes,
// markup characters and control characters become CSS escapes.
String MetafileFontFamily(const String& Name);
// Whether the packed DIB at the stream's position holds the pixels its header promises, so that
// a picture's size stays in proportion to its bytes: uncompressed rows must be there (the last
// one may be short), run-length pictures may cover at most 4,096 pixels a byte. The stream is
// left where it was; a header the DIB reader refuses raises its error.
bool DIBPixelsPresent(rtl::TStream& ST);
// The packed DIB at the stream's position as a 24-bit bitmap of blue, green, red rows (palette
// pictures included), top row first with Flip.
void LoadMetafileDIB(THtBitmapData& Bitmap, rtl::TStream& ST, bool Flip);
// A Windows colour 0x00BBGGRR as opaque ARGB.
inline uint32_t OpaqueWindowsColor(uint32_t C) {
  return 0xFF000000u | (C & 0xFFu) << 16 | (C & 0xFF00u) | (C >> 16 & 0xFFu);
}
// A double rounded half to even into the 32-bit range; NaN gives 0.
int32_t MetafileRound(double V);

}  // namespace qv
