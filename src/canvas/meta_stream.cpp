/*
 * Turns a list of recorded drawing calls into a flat byte stream and rebuilds the records from
 * one. The list writes a count, then each record writes a 16-bit type code and its payload through
 * the MetaWrite functions. Loading wraps the stream in a TMetaReader, which checks lengths before
 * reading, and passes it to the LoadFromStream that fits each code; tools come from the given
 * canvas class, fonts from the given collection. Payloads carry no field tags or total length, so
 * a writer and its reader must handle the same fields in the same order and width.
 */
#include "canvas/meta_stream.h"

#include <cstring>
#include <memory>

#include "canvas/font_collection.h"
#include "canvas/meta_records.h"

namespace qv {

// ---------------------------------------------------------------------------------------
// Primitives

namespace {

// The width in the stream is sizeof(T), so the argument type is part of the format; the wrappers
// below pin it for their callers.
template <typename T>
void Put(TStream& ST, T V) {
  uint8_t b[sizeof(T)];
  std::memcpy(b, &V, sizeof(T));  // the machine is little-endian, as the format
  ST.WriteBuffer(b, sizeof(T));
}

// An ordinal read from the stream, the first member when it is out of range.
template <typename E>
E Ordinal(uint8_t V, uint8_t Last) {
  // Works for enumerations that run from 0 to Last without gaps: with Last = 2, a byte of 2 is
  // kept and a byte of 9 becomes member 0.
  return V <= Last ? E(V) : E(0);
}

}  // namespace

void MetaWriteU8(TStream& ST, uint8_t V) { Put(ST, V); }
void MetaWriteU16(TStream& ST, uint16_t V) { Put(ST, V); }
void MetaWriteI32(TStream& ST, int32_t V) { Put(ST, V); }
void MetaWriteU32(TStream& ST, uint32_t V) { Put(ST, V); }
void MetaWriteF32(TStream& ST, float V) { Put(ST, V); }

// The length counts 16-bit units, not bytes, and no terminator follows: "abc" takes 4 + 6 = 10
// bytes, an empty string just the 4 bytes of its zero length.
void MetaWriteStr(TStream& ST, const String& V) {
  MetaWriteI32(ST, int32_t(V.size()));
  if (!V.empty()) ST.WriteBuffer(V.data(), int64_t(V.size()) * 2);
}

void MetaWriteRect(TStream& ST, const TRectF& R) {
  MetaWriteF32(ST, R.Left);
  MetaWriteF32(ST, R.Top);
  MetaWriteF32(ST, R.Right);
  MetaWriteF32(ST, R.Bottom);
}

void MetaWriteMatrix(TStream& ST, const THtMatrixData& M) {
  for (float v : M.Data) MetaWriteF32(ST, v);
  // The flag byte is padded to four bytes; TMetaReader::Matrix skips the same three.
  uint8_t b[4] = {uint8_t(M.Flags), 0, 0, 0};
  ST.WriteBuffer(b, 4);
}

void MetaWriteBytes(TStream& ST, const uint8_t* P, int64_t n) {
  MetaWriteI32(ST, int32_t(n));
  if (n > 0) ST.WriteBuffer(P, n);
}

void MetaWriteSingles(TStream& ST, const TSingleArray& A) {
  MetaWriteI32(ST, int32_t(A.size()));
  for (float v : A) MetaWriteF32(ST, v);
}

void MetaWriteCardinals(TStream& ST, const TCardinalArray& A) {
  MetaWriteI32(ST, int32_t(A.size()));
  for (uint32_t v : A) MetaWriteU32(ST, v);
}

// The font is stored by family, height and style, not as an object, so that loading can look up an
// equal one in another collection. There is no encoding for a missing font, hence the exception.
void MetaWriteFont(TStream& ST, const THtFont* Font) {
  if (!Font) throw EHtMetaStreamError(u"A text record without a font cannot be written");
  MetaWriteStr(ST, Font->Family());
  MetaWriteF32(ST, Font->Height());
  MetaWriteU8(ST, FontStyleByte(Font->Style()));
}

// Every field is written whatever the kind, so a solid brush has the same layout as a gradient and
// the reader can take in the whole brush before it looks at the kind.
void MetaWriteBrush(TStream& ST, const THtBrush& B) {
  MetaWriteU8(ST, uint8_t(B.Kind));
  MetaWriteU32(ST, B.Color());
  for (float v : {B.OffsetX, B.OffsetY, B.CX, B.CY, B.FX, B.FY, B.Radius}) MetaWriteF32(ST, v);
  MetaWriteMatrix(ST, B.Matrix);
  MetaWriteF32(ST, B.Angle);
  MetaWriteRect(ST, B.GradientRect);
  MetaWriteRect(ST, B.FillRect);
  // Colours and positions are two arrays with a count each, colours first; the reader has to cope
  // with counts that differ.
  MetaWriteCardinals(ST, B.GradientColors);
  MetaWriteSingles(ST, B.GradientPositions);
}

void MetaWritePen(TStream& ST, const THtPen& P) {
  MetaWriteU8(ST, uint8_t(P.LineJoin()));
  MetaWriteU8(ST, uint8_t(P.LineCap()));
  MetaWriteU32(ST, P.Color());
  MetaWriteF32(ST, P.Width());
  MetaWriteU8(ST, uint8_t(P.Style()));
  MetaWriteF32(ST, P.DashOffset());
  MetaWriteU8(ST, uint8_t(P.Mode));
  MetaWriteSingles(ST, P.Dashes);
}

void MetaWriteTextStyle(TStream& ST, const THtTextStyle& S) {
  // A fixed block with hand-placed offsets, independent of how the compiler lays out THtTextStyle.
  // Zeroing it first gives the unused bytes (29 to 31 and 45 to 55) a defined value.
  // TMetaReader::TextStyle uses the same offsets.
  uint8_t b[56] = {};
  auto f = [&](int o, float v) { std::memcpy(b + o, &v, 4); };
  auto u = [&](int o, uint32_t v) { std::memcpy(b + o, &v, 4); };
  f(0, S.WordSpacing);
  f(4, S.LetterSpacing);
  f(8, S.Opacity);
  b[12] = uint8_t(S.Overflow);
  b[13] = S.Shadow;
  b[14] = S.RTL;
  b[15] = S.EditorMode;
  u(16, S.Color);
  u(20, S.ShadowColor);
  u(24, S.DecorationColor);
  b[28] = uint8_t(S.DecorationStyle);
  f(32, S.ShadowX);
  f(36, S.ShadowY);
  f(40, S.ShadowBlur);
  b[44] = uint8_t(S.WritingMode);
  ST.WriteBuffer(b, 56);
}

void MetaWritePath(TStream& ST, const THtPath& P) {
  MetaWriteStr(ST, P.AsString());
  MetaWriteU8(ST, P.ForClip());
  MetaWriteU8(ST, P.FillModeWinding());
}

// ---------------------------------------------------------------------------------------
// The checked reader

TMetaReader::TMetaReader(TStream& AStream) : FStream(AStream) {
  // FPos is kept in step with the stream by hand from here on, and the bounds checks rely on it:
  // code that reads from FStream must advance FPos by the same amount. The size is taken once, so
  // data appended later is not seen.
  FPos = FStream.Position();
  FSize = FStream.Size();
  // A stream positioned past its end counts as having nothing left, not a negative amount.
  if (FSize < FPos) FSize = FPos;
}

// Must run before the read it guards, so that a short stream raises the exception without a
// partial read.
void TMetaReader::Need(int64_t n) {
  if (n > Left()) throw EHtMetaStreamError(SMetaStreamTruncated);
}

// Reads an element count and proves that the elements fit in the rest of the stream before the
// caller allocates room for them. A count of 1000000 with 4-byte elements and 100 bytes left is
// refused here instead of allocating 4 MB.
int32_t TMetaReader::Count(int64_t ElemSize) {
  int32_t n = I32();
  // The product is taken in 64 bits: 0x40000000 elements of 4 bytes would wrap to 0 in 32 bits and
  // pass the test.
  if (n < 0 || int64_t(n) * ElemSize > Left()) throw EHtMetaStreamError(SMetaStreamBadLength);
  return n;
}

void TMetaReader::Skip(int64_t n) {
  Need(n);
  FStream.Seek(n, rtl::soCurrent);
  FPos += n;
}

// Expands to a whole function body, with its own variable v and a return, so it can only stand
// alone in a function.
#define QV_META_READ(T)            \
  Need(sizeof(T));                 \
  T v;                             \
  FStream.ReadBuffer(&v, sizeof(T)); \
  FPos += sizeof(T);               \
  return v

uint8_t TMetaReader::U8() { QV_META_READ(uint8_t); }
uint16_t TMetaReader::U16() { QV_META_READ(uint16_t); }
int32_t TMetaReader::I32() { QV_META_READ(int32_t); }
uint32_t TMetaReader::U32() { QV_META_READ(uint32_t); }
float TMetaReader::F32() { QV_META_READ(float); }
#undef QV_META_READ

String TMetaReader::Str() {
  // Count has already checked the n * 2 bytes, so the direct read below needs no further Need.
  int32_t n = Count(2);
  String s(static_cast<size_t>(n), u'\0');
  if (n > 0) FStream.ReadBuffer(s.data(), int64_t(n) * 2);
  FPos += int64_t(n) * 2;
  return s;
}

TRectF TMetaReader::Rect() {
  TRectF R;
  R.Left = F32();
  R.Top = F32();
  R.Right = F32();
  R.Bottom = F32();
  return R;
}

THtMatrixData TMetaReader::Matrix() {
  THtMatrixData M;
  for (float& v : M.Data) v = F32();
  M.Flags = Ordinal<THtMatrixFlag>(U8(), mfRotation);
  Skip(3);
  return M;
}

TBytes TMetaReader::Bytes() {
  int32_t n = Count(1);
  TBytes b(static_cast<size_t>(n));
  if (n > 0) FStream.ReadBuffer(b.data(), n);
  FPos += n;
  return b;
}

TSingleArray TMetaReader::SingleArray() {
  int32_t n = Count(4);
  TSingleArray a(static_cast<size_t>(n));
  // F32 checks and advances for each element, so FPos must not be moved again after the loop.
  for (float& v : a) v = F32();
  return a;
}

TCardinalArray TMetaReader::CardinalArray() {
  int32_t n = Count(4);
  TCardinalArray a(static_cast<size_t>(n));
  for (uint32_t& v : a) v = U32();
  return a;
}

THtFont* TMetaReader::Font(THtFontCollection* Collection) {
  String Family = Str();
  float Height = F32();
  THtFontStyles Style = FontStylesOfByte(U8());
  // Tested only after the three fields were read: leaving earlier would put the next field of the
  // record out of step.
  if (!Collection) return nullptr;
  return Collection->GetFont(Family, Style, {}, Height);
}

// Reads all fields first and builds the brush afterwards, because the fields are present for solid
// brushes too. The caller owns the result.
THtBrush* TMetaReader::Brush(const THtCanvasClass* CanvasClass) {
  // Not range-checked: a value that is neither of the two gradient kinds ends as a solid brush of
  // Color, and its geometry and stops are dropped.
  uint8_t Kind = U8();
  uint32_t Color = U32();
  float v[7];
  for (float& x : v) x = F32();
  THtMatrixData M = Matrix();
  float Angle = F32();
  TRectF GR = Rect();
  TRectF FR = Rect();
  TCardinalArray Colors = CardinalArray();
  TSingleArray Positions = SingleArray();
  const THtBrushClass* BC = CanvasClass->BrushClass();
  std::unique_ptr<THtBrush> B;
  // Color stands in for both end colours at creation; the recorded stops are handed over by
  // SetGradientColors below.
  if (Kind == hbGradient)
    B.reset(BC->CreateGradient(GR, Color, Color, Angle, FR));
  else if (Kind == hbRadial)
    B.reset(BC->CreateRadialGradient(v[0], v[1], v[2], v[3], v[4], v[5], v[6], M));
  else
    return BC->Create(Color);
  // The stops are paired by index; a stream with fewer positions than colours keeps the pairs.
  if (Positions.size() != Colors.size()) {
    // With 3 colours and 2 positions, n is 2 and the third colour is dropped.
    size_t n = std::min(Positions.size(), Colors.size());
    Positions.resize(n);
    Colors.resize(n);
  }
  B->SetGradientColors(Positions, Colors);
  return B.release();
}

// Reads the fields in the order of MetaWritePen, into locals, and creates the pen once all of them
// have arrived. Join, cap, style and mode fall back to their first member when out of range. The
// caller owns the pen.
THtPen* TMetaReader::Pen(const THtCanvasClass* CanvasClass) {
  THtLineJoin Join = Ordinal<THtLineJoin>(U8(), ljRound);
  THtLineCap Cap = Ordinal<THtLineCap>(U8(), lcRound);
  uint32_t Color = U32();
  float Width = F32();
  THtPenStyle Style = Ordinal<THtPenStyle>(U8(), hpsClear);
  float DashOffset = F32();
  THtLineDrawMode Mode = Ordinal<THtLineDrawMode>(U8(), ldmXOR);
  TSingleArray Dashes = SingleArray();
  // Held by a unique_ptr so that an exception in one of the setters does not leak the pen.
  std::unique_ptr<THtPen> P(CanvasClass->PenClass()->Create(Color, Width));
  // The stream holds the dashes in pen-width units already: they are stored as they are.
  if (!Dashes.empty()) P->SetDashUnits(Dashes);
  P->SetStyle(Style);
  P->SetLineJoin(Join);
  P->SetLineCap(Cap);
  P->SetDashOffset(DashOffset);
  P->Mode = Mode;
  return P.release();
}

THtTextStyle TMetaReader::TextStyle() {
  // One check covers the whole block; the accessors below then work on the local copy alone.
  Need(56);
  uint8_t b[56];
  FStream.ReadBuffer(b, 56);
  FPos += 56;
  auto f = [&](int o) {
    float v;
    std::memcpy(&v, b + o, 4);
    return v;
  };
  auto u = [&](int o) {
    uint32_t v;
    std::memcpy(&v, b + o, 4);
    return v;
  };
  THtTextStyle S;
  S.WordSpacing = f(0);
  S.LetterSpacing = f(4);
  S.Opacity = f(8);
  S.Overflow = Ordinal<TCSSTextOverflow>(b[12], toEllipsis);
  S.Shadow = b[13] != 0;
  S.RTL = b[14] != 0;
  S.EditorMode = b[15] != 0;
  S.Color = u(16);
  S.ShadowColor = u(20);
  S.DecorationColor = u(24);
  S.DecorationStyle = Ordinal<TCSSTextDecorationStyle>(b[28], tsWavy);
  S.ShadowX = f(32);
  S.ShadowY = f(36);
  S.ShadowBlur = f(40);
  S.WritingMode = Ordinal<TCSSWritingMode>(b[44], wmSidewaysLR);
  return S;
}

// The path travels as its text form plus two flags and is parsed again into a path of the target
// canvas class.
THtPath* TMetaReader::Path(const THtCanvasClass* CanvasClass) {
  String Data = Str();
  bool ForClip = Bool();
  bool Winding = Bool();
  std::unique_ptr<THtPath> P(CanvasClass->PathClass()->Create());
  // The clip flag is off while Parse runs and takes its recorded value only afterwards, so parsing
  // starts from the same state for clip and ordinary paths.
  SetPathForClip(*P, false);
  P->Parse(Data);
  SetPathForClip(*P, ForClip);
  P->SetFillModeWinding(Winding);
  return P.release();
}

// ---------------------------------------------------------------------------------------
// Records

void THtMetaCanvasRec::SavetoStream(TStream& ST) { MetaWriteU16(ST, 0); }

void THtMetaTextRec::SavetoStream(TStream& ST) {
  MetaWriteU16(ST, 1);
  MetaWriteStr(ST, Text);
  // The font is shared and may carry another style by now. MetaWriteFont takes the style from the
  // font, so the recorded one is put back first; the font keeps it after the save.
  if (Font) Font->SetStyle(FontStyle);
  MetaWriteFont(ST, Font);
  MetaWriteU8(ST, RTL);
  MetaWriteU8(ST, Ellipsis);
  MetaWriteRect(ST, R);
  MetaWriteU32(ST, UnderlineColor);
  MetaWriteF32(ST, Opacity);
  MetaWriteTextStyle(ST, TextStyle);
}

THtMetaTextRec* THtMetaTextRec::LoadFromStream(TMetaReader& ST, const THtCanvasClass*,
                                               THtFontCollection* FontCollection) {
  std::unique_ptr<THtMetaTextRec> r(new THtMetaTextRec());
  r->Text = ST.Str();
  r->Font = ST.Font(FontCollection);
  // The style comes from the font received, so a later save writes that one. Without a collection
  // Font stays nil and FontStyle keeps its default.
  if (r->Font) r->FontStyle = r->Font->Style();
  r->RTL = ST.Bool();
  r->Ellipsis = ST.Bool();
  r->R = ST.Rect();
  r->UnderlineColor = ST.U32();
  r->Opacity = ST.F32();
  r->TextStyle = ST.TextStyle();
  return r.release();
}

void THtMetaPathRec::SavetoStream(TStream& ST) {
  MetaWriteU16(ST, 2);
  MetaWritePath(ST, *Path);
  MetaWriteU8(ST, Fill);
  // Fill decides which tool follows, and one always does: a missing brush or pen is replaced by a
  // default one, since the format has no mark for an absent tool here.
  if (Fill)
    MetaWriteBrush(ST, Brush ? *Brush : THtBrush(0));
  else
    MetaWritePen(ST, Pen ? *Pen : THtPen(0, 0));
}

THtMetaPathRec* THtMetaPathRec::LoadFromStream(TMetaReader& ST, const THtCanvasClass* CanvasClass) {
  std::unique_ptr<THtMetaPathRec> r(new THtMetaPathRec());
  r->Path.reset(ST.Path(CanvasClass));
  r->Fill = ST.Bool();
  if (r->Fill)
    r->Brush.reset(ST.Brush(CanvasClass));
  else
    r->Pen.reset(ST.Pen(CanvasClass));
  // Bounds are not in the stream; they are computed again from the parsed path.
  r->Path->GetBounds(r->Bounds, nullptr);
  return r.release();
}

void THtMetaLineRec::SavetoStream(TStream& ST) {
  MetaWriteU16(ST, 3);
  for (float v : {x1, y1, x2, y2}) MetaWriteF32(ST, v);
  MetaWritePen(ST, Pen ? *Pen : THtPen(0, 0));
}

THtMetaLineRec* THtMetaLineRec::LoadFromStream(TMetaReader& ST, const THtCanvasClass* CanvasClass) {
  std::unique_ptr<THtMetaLineRec> r(new THtMetaLineRec());
  r->x1 = ST.F32();
  r->y1 = ST.F32();
  r->x2 = ST.F32();
  r->y2 = ST.F32();
  r->Pen.reset(ST.Pen(CanvasClass));
  return r.release();
}

void THtMetaImageRec::SavetoStream(TStream& ST) {
  MetaWriteU16(ST, 4);
  MetaWriteRect(ST, RSource);
  MetaWriteRect(ST, RDest);
  MetaWriteF32(ST, Opacity);
  // The encoded image bytes come from the first source that has them: the record's own copy, then
  // the data stream of the image. They go out as encoded, not as pixels.
  if (!ImageData.empty()) {
    MetaWriteBytes(ST, ImageData.data(), int64_t(ImageData.size()));
    return;
  }
  TStream* S = Image ? Image->DataStream() : nullptr;
  if (!S) {
    // A zero length keeps the layout whole, and Bytes() reads it back as an empty array.
    MetaWriteI32(ST, 0);
  } else if (auto* BS = dynamic_cast<TBytesStream*>(S)) {
    MetaWriteBytes(ST, BS->Memory(), BS->Size());
  } else {
    // A stream of another kind is read from its start, which moves its position. The bytes are
    // kept in ImageData, so the next save takes the early return above.
    S->SetPosition(0);
    ImageData = S->ReadRemaining();
    MetaWriteBytes(ST, ImageData.data(), int64_t(ImageData.size()));
  }
}

THtMetaImageRec* THtMetaImageRec::LoadFromStream(TMetaReader& ST, const THtCanvasClass* CanvasClass) {
  std::unique_ptr<THtMetaImageRec> r(new THtMetaImageRec());
  r->RSource = ST.Rect();
  r->RDest = ST.Rect();
  r->Opacity = ST.F32();
  r->ImageData = ST.Bytes();
  // The image decoders apply their own limits to the bytes.
  r->Image = THtImage::CreateFromBytes(r->ImageData, CanvasClass->ImageClass());
  // Marks the image as the record's own; images of recorded calls are only referenced.
  r->FImageSelfCreated = true;
  return r.release();
}

void THtMetaMatrixRec::SavetoStream(TStream& ST) {
  MetaWriteU16(ST, 5);
  MetaWriteMatrix(ST, M);
}

THtMetaMatrixRec* THtMetaMatrixRec::LoadFromStream(TMetaReader& ST) { return new THtMetaMatrixRec(ST.Matrix()); }

void THtMetaStateRec::SavetoStream(TStream& ST) {
  MetaWriteU16(ST, 6);
  MetaWriteU8(ST, Save);
}

THtMetaStateRec* THtMetaStateRec::LoadFromStream(TMetaReader& ST) { return new THtMetaStateRec(ST.Bool()); }

void THtMetaClipRec::SavetoStream(TStream& ST) {
  MetaWriteU16(ST, 7);
  MetaWriteRect(ST, Clip);
  // The flag tells the reader whether a path follows the rectangle.
  MetaWriteU8(ST, Path != nullptr);
  if (Path) MetaWritePath(ST, *Path);
}

THtMetaClipRec* THtMetaClipRec::LoadFromStream(TMetaReader& ST, const THtCanvasClass* CanvasClass) {
  TRectF Clip = ST.Rect();
  std::unique_ptr<THtMetaClipRec> r(new THtMetaClipRec(Clip, nullptr));
  if (ST.Bool()) r->Path.reset(ST.Path(CanvasClass));
  return r.release();
}

void THtMetaEllipseRec::SavetoStream(TStream& ST) {
  MetaWriteU16(ST, 8);
  for (float v : {X, Y, w, h}) MetaWriteF32(ST, v);
  // The flag doubles as the choice of tool: 1 means a brush follows, 0 a pen. An ellipse with a
  // brush is written without its pen.
  MetaWriteU8(ST, Brush != nullptr);
  if (Brush)
    MetaWriteBrush(ST, *Brush);
  else
    MetaWritePen(ST, Pen ? *Pen : THtPen(0, 0));
}

THtMetaEllipseRec* THtMetaEllipseRec::LoadFromStream(TMetaReader& ST, const THtCanvasClass* CanvasClass) {
  std::unique_ptr<THtMetaEllipseRec> r(new THtMetaEllipseRec());
  r->X = ST.F32();
  r->Y = ST.F32();
  r->w = ST.F32();
  r->h = ST.F32();
  if (ST.Bool())
    r->Brush.reset(ST.Brush(CanvasClass));
  else
    r->Pen.reset(ST.Pen(CanvasClass));
  return r.release();
}

void THtMetaRectRec::SavetoStream(TStream& ST) {
  MetaWriteU16(ST, 9);
  for (float v : {X, Y, w, h, Rx, Ry}) MetaWriteF32(ST, v);
  MetaWriteU8(ST, Rounded);
  MetaWriteU8(ST, Fill);
  // Two choices are stored: Fill picks brush or pen, and the next byte tells whether a full tool
  // follows or just plain values, which are a colour for a fill and a colour with a width for an
  // outline.
  if (Fill) {
    MetaWriteU8(ST, Brush != nullptr);
    if (Brush)
      MetaWriteBrush(ST, *Brush);
    else
      MetaWriteU32(ST, BrushColor);
  } else {
    MetaWriteU8(ST, Pen != nullptr);
    if (Pen) {
      MetaWritePen(ST, *Pen);
    } else {
      MetaWriteU32(ST, PenColor);
      MetaWriteF32(ST, PenWidth);
    }
  }
}

THtMetaRectRec* THtMetaRectRec::LoadFromStream(TMetaReader& ST, const THtCanvasClass* CanvasClass) {
  std::unique_ptr<THtMetaRectRec> r(new THtMetaRectRec());
  // The braced list is walked left to right, which must match the order in SavetoStream.
  for (float* v : {&r->X, &r->Y, &r->w, &r->h, &r->Rx, &r->Ry}) *v = ST.F32();
  r->Rounded = ST.Bool();
  r->Fill = ST.Bool();
  if (r->Fill) {
    if (ST.Bool())
      r->Brush.reset(ST.Brush(CanvasClass));
    else
      r->BrushColor = ST.U32();
  } else {
    // Stroke has no byte of its own: a rectangle that is not filled is taken as stroked.
    r->Stroke = true;
    if (ST.Bool()) {
      r->Pen.reset(ST.Pen(CanvasClass));
    } else {
      r->PenColor = ST.U32();
      r->PenWidth = ST.F32();
    }
  }
  return r.release();
}

// ---------------------------------------------------------------------------------------
// The list

void THtMetaList::SavetoStream(TStream& ST) {
  MetaWriteI32(ST, Count());
  for (int32_t i = 0; i < Count(); ++i) GetRec(i)->SavetoStream(ST);
}

void THtMetaList::LoadfromStream(TStream& ST, const THtCanvasClass* ACanvasClass,
                                 THtFontCollection* AFontCollection) {
  // Reading starts at the current position of ST, so the list may follow other data in the same
  // stream.
  TMetaReader R(ST);
  int32_t n = R.I32();
  // Only the sign is checked. A count that is too large does no harm to memory, as nothing is
  // reserved for it, and ends in the truncation exception, since each record needs at least its
  // 2-byte code.
  if (n < 0) throw EHtMetaStreamError(SMetaStreamBadLength);
  for (int32_t i = 0; i < n; ++i) {
    uint16_t Code = R.U16();
    THtMetaCanvasRec* Rec = nullptr;
    switch (Code) {
      // The code of records without a writer of their own, such as links and shadows. It has no
      // payload and adds nothing, yet it uses up one of the n turns: 5 records with one of these
      // load as 4.
      case 0: break;
      case 1: Rec = THtMetaTextRec::LoadFromStream(R, ACanvasClass, AFontCollection); break;
      case 2: Rec = THtMetaPathRec::LoadFromStream(R, ACanvasClass); break;
      case 3: Rec = THtMetaLineRec::LoadFromStream(R, ACanvasClass); break;
      case 4: Rec = THtMetaImageRec::LoadFromStream(R, ACanvasClass); break;
      case 5: Rec = THtMetaMatrixRec::LoadFromStream(R); break;
      case 6: Rec = THtMetaStateRec::LoadFromStream(R); break;
      case 7: Rec = THtMetaClipRec::LoadFromStream(R, ACanvasClass); break;
      case 8: Rec = THtMetaEllipseRec::LoadFromStream(R, ACanvasClass); break;
      case 9: Rec = THtMetaRectRec::LoadFromStream(R, ACanvasClass); break;
      default: return;  // an unknown code carries no length: the rest cannot be read in step
    }
    if (Rec) {
      // Keeps hold of the record until Add has returned, so that it is freed if Add throws.
      std::unique_ptr<THtMetaCanvasRec> Owner(Rec);
      Add(Rec);
      Owner.release();
    }
  }
}

}  // namespace qv
