// The records of enhanced metafiles: the record loop, state and object records, lines, Béziers,
// polygons and paths, rectangles, ellipses, arcs, chords and pies, and gradient fills. Every
// record is read within its own bytes; the bitmap records are in emf_records_bitmaps.cpp.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundation/number_routines.h"
#include "markup/colour_values.h"
#include "office/metafile/metafile_image.h"
#include "office/office_conversions.h"
#include "office/office_exceptions.h"
#include "rtl/length_limits.h"
#include "rtl/numbers.h"

namespace qv {

namespace {

// Plays the records of an enhanced metafile and writes the picture as SVG text. A first pass over
// the data decides whether the EMF records, the EMF+ records or both are drawn; a second pass
// hands each record to a dispatcher that changes the drawing state, fills an object slot, extends
// the pending path or writes a shape to the body. Lines, curves and arcs gather in one shared
// path, so records that write shapes directly, change the transform or begin a path bracket flush
// it first. Points are mapped to device units as they are read, and the current position is kept
// in those units.
enum : uint32_t {
  EMR_HEADER = 1,
  EMR_POLYBEZIER = 2,
  EMR_POLYGON = 3,
  EMR_POLYLINE = 4,
  EMR_POLYBEZIERTO = 5,
  EMR_POLYLINETO = 6,
  EMR_POLYPOLYLINE = 7,
  EMR_POLYPOLYGON = 8,
  EMR_SETWINDOWEXTEX = 9,
  EMR_SETWINDOWORGEX = 10,
  EMR_SETVIEWPORTEXTEX = 11,
  EMR_SETVIEWPORTORGEX = 12,
  EMR_SETBRUSHORGEX = 13,
  EMR_EOF = 14,
  EMR_SETMAPMODE = 17,
  EMR_SETBKMODE = 18,
  EMR_SETPOLYFILLMODE = 19,
  EMR_SETTEXTALIGN = 22,
  EMR_SETTEXTCOLOR = 24,
  EMR_SETBKCOLOR = 25,
  EMR_MOVETOEX = 27,
  EMR_INTERSECTCLIPRECT = 30,
  EMR_SAVEDC = 33,
  EMR_RESTOREDC = 34,
  EMR_SETWORLDTRANSFORM = 35,
  EMR_MODIFYWORLDTRANSFORM = 36,
  EMR_SELECTOBJECT = 37,
  EMR_CREATEPEN = 38,
  EMR_CREATEBRUSHINDIRECT = 39,
  EMR_ELLIPSE = 42,
  EMR_RECTANGLE = 43,
  EMR_ROUNDRECT = 44,
  EMR_ARC = 45,
  EMR_CHORD = 46,
  EMR_PIE = 47,
  EMR_LINETO = 54,
  EMR_ARCTO = 55,
  EMR_SETARCDIRECTION = 57,
  EMR_BEGINPATH = 59,
  EMR_ENDPATH = 60,
  EMR_CLOSEFIGURE = 61,
  EMR_FILLPATH = 62,
  EMR_STROKEANDFILLPATH = 63,
  EMR_STROKEPATH = 64,
  EMR_SELECTCLIPPATH = 67,
  EMR_ABORTPATH = 68,
  EMR_COMMENT = 70,
  EMR_BITBLT = 76,
  EMR_STRETCHBLT = 77,
  EMR_STRETCHDIBITS = 81,
  EMR_EXTCREATEFONTINDIRECTW = 82,
  EMR_EXTTEXTOUTA = 83,
  EMR_EXTTEXTOUTW = 84,
  EMR_POLYBEZIER16 = 85,
  EMR_POLYGON16 = 86,
  EMR_POLYLINE16 = 87,
  EMR_POLYBEZIERTO16 = 88,
  EMR_POLYLINETO16 = 89,
  EMR_POLYPOLYLINE16 = 90,
  EMR_POLYPOLYGON16 = 91,
  EMR_EXTCREATEPEN = 95,
  EMR_SMALLTEXTOUT = 108,
  EMR_SETLAYOUT = 115,
  EMR_GRADIENTFILL = 118,
};

constexpr uint32_t kEmfPlusSignature = 0x2B464D45;  // "EMF+"

// The records skipped when the caller leaves line art and pictures out.
bool IsGraphicsRecord(uint32_t T) {
  // Text, state, object and path bracket records are not listed, so with SkipGraphics set they
  // still play and later text finds the right font, colour and mapping.
  switch (T) {
    case EMR_POLYBEZIER: case EMR_POLYGON: case EMR_POLYLINE: case EMR_POLYBEZIERTO: case EMR_POLYLINETO:
    case EMR_POLYPOLYLINE: case EMR_POLYPOLYGON: case EMR_ELLIPSE: case EMR_RECTANGLE: case EMR_ROUNDRECT:
    case EMR_ARC: case EMR_CHORD: case EMR_PIE: case EMR_LINETO: case EMR_ARCTO: case EMR_BITBLT:
    case EMR_STRETCHBLT: case EMR_STRETCHDIBITS: case EMR_POLYBEZIER16: case EMR_POLYGON16:
    case EMR_POLYLINE16: case EMR_POLYBEZIERTO16: case EMR_POLYLINETO16: case EMR_POLYPOLYLINE16:
    case EMR_POLYPOLYGON16: case EMR_GRADIENTFILL:
      return true;
    default: return false;
  }
}

// The records that put something on the picture: line art, pictures, text and path painting.
bool IsDrawingRecord(uint32_t T) {
  return IsGraphicsRecord(T) || T == EMR_EXTTEXTOUTA || T == EMR_EXTTEXTOUTW || T == EMR_SMALLTEXTOUT ||
         T == EMR_FILLPATH || T == EMR_STROKEANDFILLPATH || T == EMR_STROKEPATH;
}

// The EMF+ record types.
constexpr uint16_t kPlusHeader = 0x4001, kPlusGetDC = 0x4004;

// The EMF+ records that draw, and those of them this player draws.
bool IsPlusDrawingRecord(uint16_t T) { return T == 0x4009 || (T >= 0x400A && T <= 0x401C) || T == 0x4036 || T == 0x4037; }
// Must agree with what the EMF+ player really draws: a drawing record missing from this list
// clears AllDrawn in ChoosePlayMode and can turn a dual file over to its EMF records.
bool PlusRecordDrawn(uint16_t T) {
  switch (T) {
    case 0x400A: case 0x400B: case 0x400C: case 0x400E: case 0x4014: case 0x401A: case 0x401B: case 0x401C:
      return true;
    default: return false;
  }
}

}  // namespace

// --- the record loop ---

void THtEMFImage::ChoosePlayMode(const uint8_t* Data, int64_t Size) {
  // Nothing is drawn in this pass; it only collects the facts that the choice at the end needs.
  // AllDrawn starts true and is cleared by the first EMF+ drawing record that the player does not
  // draw.
  bool Header = false, Dual = false, AllDrawn = true, EMFDraws = false, GetDC = false;
  int64_t Pos = 0;
  while (Size - Pos >= 8) {
    TMetafileRecord Head(Data + Pos, Size - Pos);
    const uint32_t Type = Head.ReadU32();
    const uint32_t Len = Head.ReadU32();
    // The scan just stops at a bad length; PlayEMF raises the error if it reaches the same record.
    if (Type == 0xFFFFFFFF || Len < 8) break;
    if (Type == EMR_COMMENT) {
      const uint32_t DataSize = Head.ReadU32();
      if (Head.ReadU32() == kEmfPlusSignature) {
        // EMF records after an EMF+ GetDC record belong to the EMF+ picture, until the next EMF+
        // comment. They must not count as a second, independent EMF picture, so EMFDraws ignores
        // them.
        GetDC = false;
        // Type, length, data size and signature take 16 bytes, and the data size counts the 4
        // bytes of the signature. A comment with Len 44 and DataSize 32 thus holds 28 bytes of
        // EMF+ records; the smallest of the three limits wins when the fields disagree.
        TMetafileRecord Plus(Data + Pos + 16, std::min<int64_t>({int64_t(DataSize) - 4, int64_t(Len) - 16, Size - Pos - 16}));
        while (Plus.Left() >= 12) {
          const int64_t At = Plus.Position();
          const uint16_t T = Plus.ReadU16();
          const uint16_t F = Plus.ReadU16();
          const uint32_t L = Plus.ReadU32();
          if (L < 8) break;
          if (T == kPlusHeader) {
            Header = true;
            // Bit 0 of the header's flags marks a dual file, which carries the whole picture in
            // both record sets.
            Dual = (F & 1) != 0;
          } else if (T == kPlusGetDC) {
            GetDC = true;
          } else if (IsPlusDrawingRecord(T) && !PlusRecordDrawn(T)) {
            AllDrawn = false;
          }
          // The step is taken from the record's start by its stated length, whatever part of it
          // was read.
          Plus.SetPosition(At + L);
        }
      }
    } else if (!GetDC && IsDrawingRecord(Type)) {
      EMFDraws = true;
    }
    Pos += Len;
  }
  // The EMF records are used alone only if all three hold: the file is dual, it has EMF drawing of
  // its own, and some EMF+ drawing record is not drawn here. A dual file with an EMF rectangle and
  // a 0x400D record gives epmEMFOnly; the same file without the dual flag gives epmPlus.
  if (!Header) PlayMode = epmAll;
  else if (!Dual || AllDrawn || !EMFDraws) PlayMode = epmPlus;
  else PlayMode = epmEMFOnly;
}

// False drops the record whole, with its effect on the current position. In epmPlus mode, moves
// and path brackets are dropped along with the drawing, as they would otherwise leave figures in
// the shared path. State and object records still pass, because a later GetDC section draws with
// the pens, brushes and mapping they set.
bool THtEMFImage::EMFRecordDraws(uint32_t Type) const {
  if (SkipGraphics && IsGraphicsRecord(Type)) return false;
  // A picture drawn from its EMF+ records takes of its EMF drawing records those the EMF+
  // records hand over to (their GetDC sections).
  if (PlayMode == epmPlus && !InGetDC &&
      (IsDrawingRecord(Type) || Type == EMR_MOVETOEX || (Type >= EMR_BEGINPATH && Type <= EMR_CLOSEFIGURE)))
    return false;
  return true;
}

// Body, definitions and nested text count against one limit. The check runs after each record, so
// the text can exceed the limit by no more than what one record adds.
void THtEMFImage::CheckBudget() const {
  if (Body && int64_t(Body->TotalLength()) + int64_t(Defs.size()) + FNestedText > TextBudget)
    throw EHtOfficeException("Metafile picture too large");
}

// Plays the data from the stream's position up to AEndPos and leaves the stream after the last
// record played. FEMFData and FEMFSize expose the whole data while records are playing and are
// cleared when the loop is done.
void THtEMFImage::PlayEMF(int64_t AEndPos) {
  const int64_t Start = Stream->Position();
  int64_t Size = 0;
  const uint8_t* Data = RecordBytes(AEndPos, Size);
  FEMFData = Data;
  FEMFSize = Size;
  // Must come before the loop: EMFRecordDraws and EmfComment both decide by PlayMode.
  ChoosePlayMode(Data, Size);
  // Path bracket, GetDC and mask state start afresh, so nothing left by an earlier play affects
  // this one.
  InPath = false;
  FPathPending = false;
  InGetDC = false;
  PossibleMask = TEMFPossibleMask();
  int64_t Pos = 0;
  while (Pos < Size) {
    TMetafileRecord Head(Data + Pos, Size - Pos);
    const uint32_t Type = Head.ReadU32();
    const uint32_t Len = Head.ReadU32();
    if (Type == 0xFFFFFFFF) break;
    // The length includes the 8 bytes of type and length. A length of 0 would keep the loop on the
    // same record for ever.
    if (Len < 8) throw EHtOfficeException("Incorrect EMF: zero length record");
    // A record cut short by the end of the data is read as far as it goes.
    TMetafileRecord Rec(Data + Pos, std::min<int64_t>(Len, Size - Pos));
    // The handlers expect the record just past its type and length.
    Rec.SetPosition(8);
    if (EMFRecordDraws(Type)) PlayEMFRecord(Type, Rec);
    CheckBudget();
    // Pos can pass Size on a record cut short: with Size 100, Pos 80 and Len 40 it becomes 120.
    // The loop then ends, and the stream position set below is capped at Size.
    Pos += Len;
  }
  // A possible mask that no later record used is a picture of its own.
  DrawPossibleMask();
  Stream->SetPosition(Start + std::min(Pos, Size));
  FEMFData = nullptr;
  FEMFSize = 0;
}

// Handlers read the fields in the order they lie in the record, so the reads in each case must not
// be reordered.
void THtEMFImage::PlayEMFRecord(uint32_t Type, TMetafileRecord& Rec) {
  TEMFState& S = State;
  // The two reads are separate statements because C++ does not fix the order in which function
  // arguments are evaluated; reading inside the TPoint call could swap x and y.
  auto ReadPoint = [&Rec]() {
    const int32_t x = Rec.ReadI32();
    const int32_t y = Rec.ReadI32();
    return TPoint(x, y);
  };
  switch (Type) {
    case EMR_POLYGON: case EMR_POLYLINE: case EMR_POLYLINETO:
    case EMR_POLYGON16: case EMR_POLYLINE16: case EMR_POLYLINETO16:
      EmfPolygon(Rec, Type);
      break;
    case EMR_POLYPOLYLINE: case EMR_POLYPOLYGON: case EMR_POLYPOLYLINE16: case EMR_POLYPOLYGON16:
      EmfPolyPolygon(Rec, Type);
      break;
    case EMR_POLYBEZIER: case EMR_POLYBEZIERTO: case EMR_POLYBEZIER16: case EMR_POLYBEZIERTO16:
      EmfPolyBezier(Rec, Type);
      break;
    // The text mapping mode (1) maps one logical unit to one device unit: choosing it drops the
    // extents, and extents set while it holds have no effect.
    case EMR_SETWINDOWEXTEX: {
      const TPoint P = ReadPoint();
      if (S.MapMode != 1) S.WindowExt = P;
      break;
    }
    case EMR_SETWINDOWORGEX: S.WindowOrg = ReadPoint(); break;
    case EMR_SETVIEWPORTEXTEX: {
      const TPoint P = ReadPoint();
      if (S.MapMode != 1) S.ViewportExt = P;
      break;
    }
    case EMR_SETVIEWPORTORGEX: S.ViewportOrg = ReadPoint(); break;
    case EMR_SETBRUSHORGEX: ReadPoint(); break;
    case EMR_SETMAPMODE:
      S.MapMode = Rec.ReadI32();
      if (S.MapMode == 1) S.WindowExt = S.ViewportExt = TPoint(0, 0);
      break;
    case EMR_SETBKMODE: S.BkMode = Rec.ReadI32(); break;
    case EMR_SETPOLYFILLMODE: {
      const uint32_t m = Rec.ReadU32();
      // Other values leave the fill rule as it was.
      if (m == 1) S.WindingFill = false;
      else if (m == 2) S.WindingFill = true;
      break;
    }
    case EMR_SETTEXTALIGN: {
      const uint32_t f = Rec.ReadU32();
      // The two-bit values are tested first, because baseline (0x18) contains the bit of bottom
      // (0x08) and centre (0x06) contains the bit of right (0x02). Flags 0x1E give 0 and 5,
      // baseline and centre; flags 0 give 1 and 3, top and left.
      S.TextAlignV = (f & 0x18) == 0x18 ? 0 : (f & 0x08) ? 2 : 1;
      S.TextAlignH = (f & 0x06) == 0x06 ? 5 : (f & 0x02) ? 4 : 3;
      break;
    }
    case EMR_SETTEXTCOLOR: {
      const uint32_t c = Rec.ReadU32();
      S.TextColor = c == 0x1FFFFFFF ? 0 : c;
      break;
    }
    case EMR_SETBKCOLOR: S.BkColor = Rec.ReadU32(); break;
    case EMR_MOVETOEX: {
      EnsurePath();
      // CurrentPos is in device units, so a later change of mapping or transform does not move it.
      CurrentPos = LogicalToDevice(ReadPoint());
      Path->Move(float(CurrentPos.X), float(CurrentPos.Y));
      break;
    }
    case EMR_INTERSECTCLIPRECT: {
      // The declarators of one declaration are evaluated from left to right, so these reads keep
      // the order of the record, unlike reads placed among function arguments.
      const int32_t l = Rec.ReadI32(), t = Rec.ReadI32(), r = Rec.ReadI32(), b = Rec.ReadI32();
      IntersectClipRect(S, TRect(l, t, r, b));
      break;
    }
    case EMR_SAVEDC: SaveDC(); break;
    case EMR_RESTOREDC: RestoreDC(); break;
    case EMR_SETWORLDTRANSFORM:
      // The lines gathered so far belong to the old transform, so they are written out before it
      // changes.
      FlushPath(true, true);
      for (float& v : S.WorldTransform.Data) v = Rec.ReadFloat();
      S.WorldTransform.UpdateFlags();
      break;
    case EMR_MODIFYWORLDTRANSFORM:
      FlushPath(true, true);
      ModifyWorldTransform(Rec);
      break;
    case EMR_SELECTOBJECT:
      // A path bracket keeps its figure until it is painted: its pen or brush may come first.
      if (!InPath && !FPathPending) FlushPath(true, false);
      // Outside a bracket the pending lines have just been flushed, so they keep the pen they were
      // drawn with.
      SelectObject(Rec);
      break;
    case EMR_CREATEPEN: EmfCreatePen(Rec); break;
    case EMR_CREATEBRUSHINDIRECT: EmfCreateBrush(Rec); break;
    case EMR_ELLIPSE: EmfEllipse(Rec); break;
    case EMR_RECTANGLE: EmfRectangle(Rec, false); break;
    case EMR_ROUNDRECT: EmfRectangle(Rec, true); break;
    case EMR_ARC: EmfArc(Rec, false); break;
    case EMR_ARCTO: EmfArc(Rec, true); break;
    case EMR_CHORD: EmfChordPie(Rec, false); break;
    case EMR_PIE: EmfChordPie(Rec, true); break;
    case EMR_LINETO: {
      const TPoint P = LogicalToDevice(ReadPoint());
      EnsurePath();
      // A line needs a point to start from: a figure begins at the current position.
      if (Path->GetEmpty()) Path->Move(float(CurrentPos.X), float(CurrentPos.Y));
      Path->LineTo(float(P.X), float(P.Y));
      // Curved is also set by slanted lines; horizontal and vertical ones leave it alone. From (0,
      // 0), a line to (10, 0) does not set it and one to (10, 5) does. The test needs the old
      // CurrentPos, so it comes before the update.
      if (P.X != CurrentPos.X && P.Y != CurrentPos.Y) Curved = true;
      CurrentPos = P;
      break;
    }
    case EMR_SETARCDIRECTION: S.ArcDirection = Rec.ReadI32(); break;
    case EMR_BEGINPATH:
      // Earlier lines are flushed so that they do not become part of the bracket's figure.
      FlushPath(true, true);
      EnsurePath();
      // Two flags are needed because a bracket ends before it is painted. InPath, cleared by
      // EMR_ENDPATH, makes polygon and Bézier records hold their flush; FPathPending stays set
      // until the path is painted or dropped and keeps it whole while objects are selected.
      InPath = true;
      FPathPending = true;
      break;
    case EMR_ENDPATH: InPath = false; break;
    case EMR_CLOSEFIGURE:
      if (Path) Path->Z();
      break;
    case EMR_FILLPATH:
      if (Path) Path->Z();
      FlushPath(false, true);
      FPathPending = false;
      break;
    case EMR_STROKEANDFILLPATH:
      if (Path) Path->Z();
      FlushPath(true, true);
      FPathPending = false;
      break;
    case EMR_STROKEPATH:
      // Unlike the two filling cases, the figure is not closed first, so an open line is stroked
      // open.
      FlushPath(true, false);
      FPathPending = false;
      break;
    case EMR_SELECTCLIPPATH:
    case EMR_ABORTPATH:
      // A path that becomes the clip, or is given up, is not drawn.
      if (FPathPending) {
        // Only the path of a bracket is dropped; lines gathered outside one stay pending.
        Path.reset();
        Curved = false;
        InPath = false;
        FPathPending = false;
      }
      break;
    case EMR_COMMENT: EmfComment(Rec); break;
    case EMR_BITBLT: EmfBitBlt(Rec, false); break;
    case EMR_STRETCHBLT: EmfBitBlt(Rec, true); break;
    case EMR_STRETCHDIBITS: EmfStretchDIBits(Rec); break;
    case EMR_EXTCREATEFONTINDIRECTW: EmfCreateFont(Rec); break;
    case EMR_EXTTEXTOUTA:
    case EMR_EXTTEXTOUTW: ExtTextOut(Rec, Type); break;
    case EMR_EXTCREATEPEN: EmfExtCreatePen(Rec); break;
    case EMR_SMALLTEXTOUT: SmallTextOut(Rec); break;
    case EMR_SETLAYOUT: S.RTLLayout = Rec.ReadU32() == 1; break;
    case EMR_GRADIENTFILL: EmfGradientFill(Rec); break;
    default: break;  // EMR_HEADER, EMR_EOF and the records that change nothing drawn here
  }
}

// Passes the EMF+ records inside a comment to the EMF+ player; comments with another signature are
// ignored.
void THtEMFImage::EmfComment(TMetafileRecord& Rec) {
  const uint32_t DataSize = Rec.ReadU32();
  if (Rec.ReadU32() != kEmfPlusSignature) return;
  // A picture drawn from its EMF records alone leaves its EMF+ records out.
  if (PlayMode == epmEMFOnly) return;
  // DataSize counts the signature just read, hence the 4; a comment holding nothing else gives 0
  // and is left. The record's remaining bytes cap a size that is too large.
  const int64_t Size = std::min<int64_t>(int64_t(DataSize) - 4, Rec.Left());
  if (Size <= 0) return;
  TMetafileRecord Plus(Rec.Current(), Size);
  PlayEMFPlus(Plus, Size);
}

// --- line art ---

bool THtEMFImage::ReadPoints(TMetafileRecord& Rec, int64_t N, bool Small, std::vector<TPoint>& Points) {
  // The whole array is checked before memory is taken: 100 small points need 400 bytes in the
  // record. On false, Points keeps what it held.
  if (N < 0 || N * (Small ? 4 : 8) > Rec.Left()) return false;
  Points.resize(size_t(N));
  for (TPoint& p : Points) {
    if (Small) {
      const int16_t x = Rec.ReadI16();
      const int16_t y = Rec.ReadI16();
      p = LogicalToDevice(TPoint(x, y));
    } else {
      const int32_t x = Rec.ReadI32();
      const int32_t y = Rec.ReadI32();
      p = LogicalToDevice(TPoint(x, y));
    }
  }
  return true;
}

// Adds the points to the pending path. Inside a bracket they wait there for the record that paints
// it; outside, they are flushed at once, and only closed figures are filled.
void THtEMFImage::EmfPolygon(TMetafileRecord& Rec, uint32_t Type) {
  // The 16-bit forms of the point records are numbered from 85 up and the 32-bit forms lie below,
  // so one comparison tells them apart.
  const bool Small = Type >= EMR_POLYBEZIER16;
  const bool Closed = Type == EMR_POLYGON || Type == EMR_POLYGON16;
  const bool Continuing = Type == EMR_POLYLINETO || Type == EMR_POLYLINETO16;
  Rec.Skip(16);  // bounds
  const uint32_t N = Rec.ReadU32();
  std::vector<TPoint> P;
  if (N == 0 || !ReadPoints(Rec, N, Small, P)) return;
  size_t Start = 1;
  TPoint Prev = P[0];
  if (Path && !Path->GetEmpty()) {
    if (Continuing) {
      // A continuing record draws a line to its first point as well, so the loop starts at 0 and
      // the slant test compares that point with the current position.
      Start = 0;
      Prev = CurrentPos;
    } else {
      Path->Move(float(P[0].X), float(P[0].Y));
    }
  } else {
    EnsurePath();
    Path->Move(float(P[0].X), float(P[0].Y));
  }
  for (size_t i = Start; i < P.size(); ++i) {
    Path->LineTo(float(P[i].X), float(P[i].Y));
    if (P[i].X != Prev.X && P[i].Y != Prev.Y) Curved = true;
    Prev = P[i];
  }
  // P is not empty here, since a count of 0 has already returned.
  CurrentPos = P.back();
  if (Closed) Path->Z();
  if (!InPath) FlushPath(true, Closed);
}

// All polygons go into one path as separate figures and are painted together, so one figure inside
// another can leave a hole under the fill rule.
void THtEMFImage::EmfPolyPolygon(TMetafileRecord& Rec, uint32_t Type) {
  const bool Small = Type >= EMR_POLYBEZIER16;
  const bool Closed = Type == EMR_POLYPOLYGON || Type == EMR_POLYPOLYGON16;
  Rec.Skip(16);  // bounds
  const uint32_t K = Rec.ReadU32();
  Rec.Skip(4);  // total point count
  // Checked before the counts are allocated: three polygons need 12 bytes.
  if (int64_t(K) * 4 > Rec.Left()) return;
  std::vector<uint32_t> Counts(K);
  int64_t Total = 0;
  // The counts are summed here rather than taken from the skipped total. The sum is 64-bit so that
  // it cannot wrap: two counts of 0x80000000 would add up to 0 in 32 bits and pass the check
  // below.
  for (uint32_t& c : Counts) Total += (c = Rec.ReadU32());
  // Every polygon's points must be in the record.
  if (Total * (Small ? 4 : 8) > Rec.Left()) return;
  std::vector<TPoint> P;
  for (uint32_t c : Counts) {
    // The result needs no test, because the points of all polygons together fit the record. A
    // count of 0 empties P, and the polygon is passed over.
    ReadPoints(Rec, c, Small, P);
    if (P.empty()) continue;
    EnsurePath();
    Path->Move(float(P[0].X), float(P[0].Y));
    for (size_t i = 1; i < P.size(); ++i) {
      Path->LineTo(float(P[i].X), float(P[i].Y));
      if (P[i].X != P[i - 1].X && P[i].Y != P[i - 1].Y) Curved = true;
    }
    CurrentPos = P.back();
    if (Closed) Path->Z();
  }
  FlushPath(true, Closed);
}

void THtEMFImage::EmfPolyBezier(TMetafileRecord& Rec, uint32_t Type) {
  const bool Small = Type >= EMR_POLYBEZIER16;
  const bool Continuing = Type == EMR_POLYBEZIERTO || Type == EMR_POLYBEZIERTO16;
  Rec.Skip(16);  // bounds
  const uint32_t N = Rec.ReadU32();
  std::vector<TPoint> P;
  if (N == 0 || !ReadPoints(Rec, N, Small, P)) return;
  EnsurePath();
  if (Path->GetEmpty()) Path->Move(float(P[0].X), float(P[0].Y));
  const size_t Start = Continuing ? 0 : 1;
  // Each curve takes three points, after one starting point unless the record continues a figure.
  // Seven points give (7 - 1) / 3 = 2 curves, and so do six in a continuing record; points left
  // over are ignored. P has at least one point, so the subtraction cannot wrap.
  const size_t Curves = (P.size() - Start) / 3;
  THtSVGWriter& W = *Path;
  for (size_t i = 0; i < Curves; ++i) {
    // p is the curve's first control point and p + 2 its end point. With Start 1, the second curve
    // begins at index 4.
    const size_t p = Start + 3 * i;
    W.s(u"C");
    for (size_t k = 0; k < 3; ++k) {
      if (k) W.Add(u",");
      W.Add(int64_t(P[p + k].X)).AddChar(u' ').Add(int64_t(P[p + k].Y)).AddChar(u' ');
    }
  }
  // The end of the last whole curve, not the last point read: with Start 1 and two curves it is
  // P[6].
  if (Curves > 0) CurrentPos = P[Start + 3 * Curves - 1];
  Curved = true;
  if (!InPath) FlushPath(true, false);
}

// --- shapes ---

String THtEMFImage::ShapeStroke() {
  const TEMFState& S = State;
  // A null pen draws nothing, and a pen of width 0 one unit, as for paths.
  const bool NoPen = S.PenDash == 5;
  const float Width = S.PenWidth == 0 && S.PenColor != 0 ? 1.0f : rtl::ClampLength(S.PenWidth);
  // A dash of 5 is the null pen and gets colour 0; larger values are capped to it before the cast.
  return THtSVGWriter::StrokeStyle(NoPen ? 0 : PenStrokeColor(S), Width, THtPenStyle(std::min<uint8_t>(S.PenDash, 5)),
                                   TSingleArray());
}

// Writes the rectangle straight to Body, past the path. Lines still pending were drawn earlier, so
// they are flushed first to keep the painting order.
void THtEMFImage::EmfRectangle(TMetafileRecord& Rec, bool Round) {
  FlushPath(true, true);
  const int32_t l = Rec.ReadI32(), t = Rec.ReadI32(), r = Rec.ReadI32(), b = Rec.ReadI32();
  String Corner;
  if (Round) {
    const int32_t cw = Rec.ReadI32(), ch = Rec.ReadI32();
    // The record gives the full width and height of the corner ellipse, while SVG takes radii: 20
    // becomes 10. Widening to 64 bits first keeps the absolute value of the lowest 32-bit number
    // in range.
    Corner = u"rx=\"" + rtl::IntToStr(std::abs(int64_t(cw)) / 2) + u"\" ry=\"" + rtl::IntToStr(std::abs(int64_t(ch)) / 2) + u"\" ";
  }
  const TPoint P1 = LogicalToDevice(TPoint(l, t));
  const TPoint P2 = LogicalToDevice(TPoint(r, b));
  // A box given right to left or bottom to top is the same box: SVG draws no negative size.
  const int64_t x = std::min(P1.X, P2.X), y = std::min(P1.Y, P2.Y);
  // The difference of two 32-bit coordinates may need 33 bits: from -2000000000 to 2000000000 is
  // 4000000000.
  const int64_t w = std::abs(int64_t(P2.X) - P1.X), h = std::abs(int64_t(P2.Y) - P1.Y);
  TFastString& B = *Body;
  B.Add(u"<rect ").Add(Corner).Add(u"x=\"").Add(x).Add(u"\" y=\"").Add(y).Add(u"\" width=\"").Add(w);
  B.Add(u"\" height=\"").Add(h).Add(u"\" ").Add(ShapeStroke()).Add(u" fill=\"").Add(BrushColorText(State)).Add(u"\"/>");
}

void THtEMFImage::EmfEllipse(TMetafileRecord& Rec) {
  FlushPath(true, true);
  const int32_t l = Rec.ReadI32(), t = Rec.ReadI32(), r = Rec.ReadI32(), b = Rec.ReadI32();
  const TPoint P1 = LogicalToDevice(TPoint(l, t));
  const TPoint P2 = LogicalToDevice(TPoint(r, b));
  // A box from (10, 20) to (40, 60) gives radii 15 and 20 and the centre (25, 40). The absolute
  // values let the box be given in either direction.
  const long double rx = std::fabs((long double)P2.X - P1.X) / 2, ry = std::fabs((long double)P2.Y - P1.Y) / 2;
  const long double cx = ((long double)P2.X - P1.X) / 2 + P1.X, cy = ((long double)P2.Y - P1.Y) / 2 + P1.Y;
  // Odd extents give halves, so whole numbers would not do: a box from 0 to 5 has its centre at
  // 2.50.
  auto two = [](long double v) { return FormatFloatDot(u"0.00", double(v)); };
  TFastString& B = *Body;
  B.Add(u"<ellipse cx=\"").Add(two(cx)).Add(u"\" cy=\"").Add(two(cy)).Add(u"\" rx=\"").Add(two(rx));
  B.Add(u"\" ry=\"").Add(two(ry)).Add(u"\"  ").Add(ShapeStroke()).Add(u" fill=\"").Add(BrushColorText(State)).Add(u"\"/>");
}

namespace {

// The arc of an arc, chord or pie record: the box, the radial through the start point and the
// radial through the end point, mapped to the device, with its radii and whether it sweeps
// more than half the ellipse in the state's direction.
struct TArcGeometry {
  TPoint Start, End, Centre;
  float Rx = 0, Ry = 0;
  bool Large = false, Clockwise = false;
};

TArcGeometry ReadArc(const THtEMFImage& I, TMetafileRecord& Rec) {
  const int32_t l = Rec.ReadI32(), t = Rec.ReadI32(), r = Rec.ReadI32(), b = Rec.ReadI32();
  const int32_t sx = Rec.ReadI32(), sy = Rec.ReadI32(), ex = Rec.ReadI32(), ey = Rec.ReadI32();
  TArcGeometry g;
  g.Start = I.LogicalToDevice(TPoint(sx, sy));
  g.End = I.LogicalToDevice(TPoint(ex, ey));
  // The sum is taken in 64 bits, as two large 32-bit edges would overflow.
  g.Centre = I.LogicalToDevice(TPoint(int32_t((int64_t(l) + r) / 2), int32_t((int64_t(t) + b) / 2)));
  // 2 is clockwise; any other value counts as counterclockwise.
  g.Clockwise = I.State.ArcDirection == 2;
  const TPoint A = I.LogicalToDevice(TPoint(l, t)), B = I.LogicalToDevice(TPoint(r, b));
  g.Rx = float(std::fabs(double(B.X) - A.X) / 2);
  g.Ry = float(std::fabs(double(B.Y) - A.Y) / 2);
  const double cx = (double(A.X) + B.X) / 2, cy = (double(A.Y) + B.Y) / 2;
  // The angles are measured from the centre of the box in device units, the space in which the arc
  // is drawn.
  const double a0 = std::atan2(double(g.Start.Y) - cy, double(g.Start.X) - cx);
  const double a1 = std::atan2(double(g.End.Y) - cy, double(g.End.X) - cx);
  // Device y runs down: clockwise on the screen is the direction of growing angles.
  double d = g.Clockwise ? a1 - a0 : a0 - a1;
  while (d < 0) d += 2 * std::numbers::pi;
  // The loop has brought a negative sweep into range by adding full turns. From angle 0 to a
  // quarter turn, clockwise sweeps a quarter and Large is false; counterclockwise the difference
  // is minus a quarter, which becomes three quarters, and Large is true.
  g.Large = d > std::numbers::pi;
  return g;
}

void ArcTo(THtSVGWriter& W, const TArcGeometry& g) {
  W.Arc(g.Rx, g.Ry, 0, g.Large ? 1 : 0, g.Clockwise ? 1 : 0, float(g.End.X), float(g.End.Y));
}

}  // namespace

// The arc is left in the pending path without a flush, so a line record that follows joins on to
// its end.
void THtEMFImage::EmfArc(TMetafileRecord& Rec, bool IsArcTo) {
  const TArcGeometry g = ReadArc(*this, Rec);
  EnsurePath();
  // An arc starts a figure of its own; EMR_ARCTO draws a line to it from the current position.
  if (IsArcTo && !Path->GetEmpty()) Path->LineTo(float(g.Start.X), float(g.Start.Y));
  else Path->Move(float(g.Start.X), float(g.Start.Y));
  ArcTo(*Path, g);
  Curved = true;
  CurrentPos = g.End;
}

// The flush at the start keeps earlier lines out of this figure, and the one at the end paints it
// at once. A pie runs from the centre to the start, along the arc and back; a chord returns from
// the arc's end straight to its start.
void THtEMFImage::EmfChordPie(TMetafileRecord& Rec, bool Pie) {
  FlushPath(true, true);
  const TArcGeometry g = ReadArc(*this, Rec);
  EnsurePath();
  if (Pie) {
    Path->Move(float(g.Centre.X), float(g.Centre.Y));
    Path->LineTo(float(g.Start.X), float(g.Start.Y));
    ArcTo(*Path, g);
    Path->LineTo(float(g.Centre.X), float(g.Centre.Y));
  } else {
    Path->Move(float(g.Start.X), float(g.Start.Y));
    ArcTo(*Path, g);
    Path->LineTo(float(g.Start.X), float(g.Start.Y));
  }
  Path->Z();
  Curved = true;
  FlushPath(true, true);
}

// --- objects ---

TEMFObject* THtEMFImage::EmfObjectSlot(int32_t Handle, TEMFObjectType Kind) {
  // Handles count from 1 and slots from 0. The result is null when there is no slot for the
  // handle, and the callers then drop the record.
  TEMFObject* O = ObjectSlot(Handle - 1);
  if (O) {
    O->Kind = Kind;
    O->InUse = true;
  }
  return O;
}

void THtEMFImage::EmfCreatePen(TMetafileRecord& Rec) {
  const int32_t N = Rec.ReadI32();
  const uint32_t Style = Rec.ReadU32();
  const int32_t Width = Rec.ReadI32();
  Rec.Skip(4);  // width y: not used
  const uint32_t Color = Rec.ReadU32();
  TEMFObject* O = EmfObjectSlot(N, eotPen);
  if (!O) return;
  O->PenColor = OpaqueWindowsColor(Color);
  O->PenStyle = -1;
  // A negative width makes a null pen: dash 5 is what ShapeStroke tests for.
  if (Width < 0) {
    O->PenDash = 5;
    return;
  }
  // Width 0 asks for the thinnest line and is stored as 1.
  O->PenWidth = float(std::max(Width, 1));
  if (Style <= 5) O->PenDash = uint8_t(Style);
}

void THtEMFImage::EmfExtCreatePen(TMetafileRecord& Rec) {
  const int32_t N = Rec.ReadI32();
  Rec.Skip(16);  // the pattern bitmap's offsets and sizes
  const uint32_t Style = Rec.ReadU32();
  const int32_t Width = Rec.ReadI32();
  const uint32_t BrushStyle = Rec.ReadU32();
  const uint32_t Color = Rec.ReadU32();
  const int32_t Hatch = Rec.ReadI32();
  TEMFObject* O = EmfObjectSlot(N, eotPen);
  if (!O) return;
  O->PenColor = OpaqueWindowsColor(Color);
  if (Width < 0) {
    O->PenDash = 5;
    return;
  }
  O->PenWidth = float(Width);
  // Bit 0x10000 marks a geometric pen, whose width is in logical units and has to be converted
  // with the mapping in force when the pen is created.
  if (Style & 0x10000) O->PenWidth = rtl::ClampLength(LengthToPixels(State, O->PenWidth));
  // A cosmetic solid pen is one pixel wide whatever the record says. Style 0 with width 20 gives
  // 1, while style 0x10000 with width 20 keeps its converted width.
  if ((Style & 0x10007) == 0) O->PenWidth = 1.0f;
  const uint32_t Dash = Style & 7;
  // Line styles 6 and 7 have no dash pattern here and become solid.
  O->PenDash = Dash >= 1 && Dash <= 5 ? uint8_t(Dash) : 0;
  // The hatch number counts only for a hatched brush (2); -1 stands for no hatch, as in the other
  // pen and brush records.
  O->PenStyle = BrushStyle == 2 ? Hatch : -1;
}

void THtEMFImage::EmfCreateBrush(TMetafileRecord& Rec) {
  const int32_t N = Rec.ReadI32();
  const uint32_t Style = Rec.ReadU32();
  const uint32_t Color = Rec.ReadU32();
  const int32_t Hatch = Rec.ReadI32();
  TEMFObject* O = EmfObjectSlot(N, eotBrush);
  if (!O) return;
  // Style 1 is the null brush, kept as colour 0 whatever colour the record gives.
  O->BrushColor = Style == 1 ? 0 : OpaqueWindowsColor(Color);
  O->BrushStyle = Style == 2 ? Hatch : -1;
}

void THtEMFImage::EmfCreateFont(TMetafileRecord& Rec) {
  const int32_t N = Rec.ReadI32();
  const int32_t Height = Rec.ReadI32();
  Rec.Skip(8);  // width, escapement
  const int32_t Orientation = Rec.ReadI32();
  const int32_t Weight = Rec.ReadI32();
  const uint8_t Italic = Rec.ReadU8(), Underline = Rec.ReadU8(), StrikeOut = Rec.ReadU8();
  Rec.Skip(5);  // character set, precisions, quality, pitch and family
  String Face;
  // The name field holds 32 UTF-16 units and ends at the first zero; a name that fills the field
  // has no zero and is taken whole.
  for (int i = 0; i < 32; ++i) {
    const Char c = Char(Rec.ReadU16());
    if (c == 0) break;
    Face += c;
  }
  TEMFObject* O = EmfObjectSlot(N, eotFont);
  if (!O) return;
  O->FontName = Face;
  // A font height may be negative in the record, and only its size is kept. Going through double
  // avoids the overflow of negating the lowest 32-bit number.
  O->FontHeight = float(std::fabs(double(Height)));
  // Weight 400 is normal; anything above it, such as 500, is bold.
  O->FontStyle = uint8_t((Weight > 400 ? kFontBold : 0) | (Italic ? kFontItalic : 0) | (Underline ? kFontUnderline : 0) |
                         (StrikeOut ? kFontStrikeOut : 0));
  O->FontCharset = 1;
  // The record counts in tenths of a degree: 900 becomes 90.
  O->FontEscapement = float(Orientation) / 10.0f;
}

// --- gradients ---

void THtEMFImage::EmfGradientFill(TMetafileRecord& Rec) {
  // Each rectangle becomes a gradient in Defs and a rect in Body that refers to it by id. The path
  // takes no part in this.
  Rec.Skip(16);  // bounds
  const uint32_t NVer = Rec.ReadU32(), NTri = Rec.ReadU32(), Mode = Rec.ReadU32();
  if (Mode == 2) return;  // triangles
  // The vertices and rectangles must be in the record.
  if (int64_t(NVer) * 16 + int64_t(NTri) * 8 > Rec.Left()) return;
  struct TVertex {
    TPoint P;
    uint32_t Color;
  };
  std::vector<TVertex> V(NVer);
  for (TVertex& v : V) {
    const int32_t x = Rec.ReadI32(), y = Rec.ReadI32();
    const uint16_t r = Rec.ReadU16(), g = Rec.ReadU16(), b = Rec.ReadU16();
    Rec.Skip(2);  // alpha
    v.P = LogicalToDevice(TPoint(x, y));
    // Colour channels are 16 bits wide, and the high byte is the 8-bit value: 0xFF00 becomes 0xFF.
    // The vertex's alpha was skipped, so the colour is made opaque.
    v.Color = 0xFF000000u | RGBtoColor(uint8_t(r >> 8), uint8_t(g >> 8), uint8_t(b >> 8));
  }
  for (uint32_t i = 0; i < NTri; ++i) {
    const uint32_t a = Rec.ReadU32(), c = Rec.ReadU32();
    // A rectangle naming a vertex the record does not hold is left out.
    if (a >= NVer || c >= NVer) continue;
    const TVertex &A = V[a], &C = V[c];
    const int32_t id = NextId();
    // Mode 0 runs the gradient along x and any other mode that gets here along y. The first vertex
    // gives the colour at 0% and the second the colour at 100%.
    Defs += u"<linearGradient id=\"grad" + rtl::IntToStr(id) + u"\" x1=\"0\" y1=\"0\" x2=\"" +
            (Mode == 0 ? u"1\" y2=\"0" : u"0\" y2=\"1") + u"\"> <stop offset=\"0%\" stop-color=\"" +
            ColorToHTML(A.Color) + u"\"/><stop offset=\"100%\" stop-color=\"" + ColorToHTML(C.Color) +
            u"\"/></linearGradient>";
    TFastString& B = *Body;
    B.Add(u"<rect x=\"").Add(int64_t(std::min(A.P.X, C.P.X))).Add(u"\" y=\"").Add(int64_t(std::min(A.P.Y, C.P.Y)));
    B.Add(u"\" width=\"").Add(std::abs(int64_t(C.P.X) - A.P.X)).Add(u"\" height=\"").Add(std::abs(int64_t(C.P.Y) - A.P.Y));
    // The reference is built from IdCounter, so no other id may be taken between the NextId call
    // above and this line.
    B.Add(u"\" fill=\"url(#grad").Add(int64_t(IdCounter)).Add(u")\" stroke=\"none\"/>");
    // Checked for each rectangle, not just after the record: 8 bytes of input produce a few
    // hundred characters, so one record could otherwise add far more than the limit.
    CheckBudget();
  }
}

}  // namespace qv
