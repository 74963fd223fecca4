// The EMF+ drawing records: the world and page transforms, filled and outlined rectangles,
// filled ellipses, polygons and paths, and strings, with the brush, font and path objects of
// the EMF+ object table. They write straight into the picture's body; EMF+ coordinates go
// through the EMF+ world transform only.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/number_routines.h"
#include "markup/colour_values.h"
#include "markup/html_tree_builder.h"
#include "office/metafile/metafile_image.h"
#include "rtl/length_limits.h"
#include "rtl/numbers.h"

namespace qv {

namespace {

// Returns 0 unless all four bytes at At are present, so callers can read a field of a short object
// without a check of their own. They then can't tell a missing field from a stored zero.
uint32_t U32At(const TBytes& B, size_t At) {
  return At + 4 <= B.size() ? uint32_t(B[At]) | uint32_t(B[At + 1]) << 8 | uint32_t(B[At + 2]) << 16 | uint32_t(B[At + 3]) << 24
                            : 0;
}

// Copies the little-endian bits into a float rather than converting the number: 0x3F800000 comes
// back as 1.0. Data that ends too early gives 0.0 through U32At.
float FloatAt(const TBytes& B, size_t At) {
  const uint32_t u = U32At(B, At);
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

// The share of the fore colour in the flat colour of a hatch style.
float HatchWeight(uint32_t Style) {
  switch (Style) {
    case 0: case 1: case 2: case 3: case 4: case 11: return 0.4f;
    case 6: return 0.05f;
    case 7: return 0.1f;
    case 8: return 0.2f;
    case 9: case 18: case 19: case 24: case 25: return 0.25f;
    case 10: return 0.3f;
    case 13: return 0.6f;
    case 14: return 0.7f;
    case 15: case 20: case 21: case 22: case 23: return 0.75f;
    case 16: return 0.8f;
    case 17: return 0.9f;
    default: return 0.5f;
  }
}

// Limits the value once more because callers pass widths and radii worked out from points that
// were already limited, and a difference can be larger than either point.
String Num(double V) { return FloatToShortStr(double(rtl::ClampLength(float(V))), 2); }

}  // namespace

// --- objects ---

uint32_t THtEMFImage::PlusBrushColor(const TEmfPlusObject& O) {
  const TBytes& D = O.Data;
  // The type sits at byte 4 and the first field after it at byte 8, so 12 bytes are the least a
  // solid brush needs.
  if (D.size() < 12) return 0;
  switch (U32At(D, 4)) {
    case 0: return U32At(D, 8);
    case 1: {
      // A hatch brush also has its fore colour at 12 and its back colour at 16, hence 20 bytes.
      if (D.size() < 20) return 0;
      const double w = HatchWeight(U32At(D, 8));
      const uint32_t F = U32At(D, 12), B = U32At(D, 16);
      uint32_t c = 0;
      // Each channel's two rounded shares, at most 255: two opaque colours mix opaque.
      for (int shift = 0; shift < 32; shift += 8) {
        const int64_t v = rtl::Round(double(F >> shift & 0xFF) * w) + rtl::Round(double(B >> shift & 0xFF) * (1 - w));
        // With weight 0.5 and both channels at 255, each share is 127.5 and rounds to 128, which
        // makes 256. Without the limit that extra bit would spill into the next channel, or, for
        // the top channel, be shifted out and leave alpha 0.
        c |= uint32_t(std::min<int64_t>(v, 255)) << shift;
      }
      return c;
    }
    // Brushes of other types have no flat colour here and give 0, the same result as data that is
    // too short.
    default: return 0;
  }
}

uint8_t THtEMFImage::PlusFontStyle(const TEmfPlusObject& O) {
  if (O.Data.size() < 16) return 0;
  return uint8_t(U32At(O.Data, 12) & (kFontBold | kFontItalic | kFontUnderline | kFontStrikeOut));
}

// Turns the em size at byte 4 into CSS pixels, 96 to the inch, by the unit at byte 8. A size of 12
// in unit 3 gives 12 * 96 / 72 = 16, and 25.4 in unit 6 gives 96. Units not listed are taken as
// pixels already, and an object too short to hold both fields gives 1.
float THtEMFImage::PlusFontSize(const TEmfPlusObject& O) {
  if (O.Data.size() < 12) return 1;
  const float Em = FloatAt(O.Data, 4);
  float px;
  switch (U32At(O.Data, 8)) {
    case 3: px = Em * 96.0f / 72.0f; break;
    case 4: px = Em * 96.0f; break;
    case 5: px = Em * 96.0f / 300.0f; break;
    case 6: px = Em * 96.0f / 25.4f; break;
    default: px = Em; break;
  }
  return rtl::ClampLength(px);
}

String THtEMFImage::PlusFontFamily(const TEmfPlusObject& O) {
  if (O.Data.size() <= 24) return String();
  // The stored length is cut to the whole characters present: a 30-byte object yields at most (30
  // - 24) / 2 = 3, whatever its count says. The size test before this keeps the subtraction from
  // wrapping below zero.
  const size_t N = std::min<size_t>(U32At(O.Data, 20), (O.Data.size() - 24) / 2);
  String s(N, u'\0');
  for (size_t i = 0; i < N; ++i) s[i] = Char(O.Data[24 + 2 * i] | O.Data[25 + 2 * i] << 8);
  return s;
}

// With flag 0x8000 the field is the ARGB colour itself; otherwise it is an index into the object
// table, and an index past the end gives 0.
uint32_t THtEMFImage::PlusBrush(uint16_t Flags, uint32_t Field) const {
  if (Flags & 0x8000) return Field;
  return Field < PlusObjects.size() ? PlusBrushColor(PlusObjects[Field]) : 0;
}

// --- transforms ---

TPointF THtEMFImage::PlusMap(float X, float Y) const {
  const TPointF P = PlusTransform.Flags == mfIdentity ? TPointF(X, Y) : PlusTransform.TransformPoint(TPointF(X, Y));
  return TPointF(rtl::ClampLength(P.X), rtl::ClampLength(P.Y));
}

// The order changes the result: if the old transform moves by 10 and M scales by 2, x = 1 becomes
// 12 with M applied first but 22 with the old transform first.
void THtEMFImage::PlusCombine(uint16_t Flags, const THtMatrixData& M) {
  if (Flags & 0x2000) {
    PlusTransform.Multiply(M);  // M first, then the old transform
    return;
  }
  // Multiply changes the matrix it is called on, so the product is built in a copy and M, a const
  // reference, stays as it was.
  THtMatrixData R = M;
  R.Multiply(PlusTransform);  // the old transform first, then M
  PlusTransform = R;
}

void THtEMFImage::PlusSetWorldTransform(uint16_t, TMetafileRecord& Rec) {
  // PlayEMFPlus hands the record over just past its 8-byte header; these four bytes are the data
  // size.
  Rec.Skip(4);
  for (float& v : PlusTransform.Data) v = Rec.ReadFloat();
  // PlusMap skips the matrix while Flags says identity, so flags left from before would make it
  // ignore the values just read.
  PlusTransform.UpdateFlags();
}

void THtEMFImage::PlusMultiplyWorldTransform(uint16_t Flags, TMetafileRecord& Rec) {
  Rec.Skip(4);
  THtMatrixData M;
  for (float& v : M.Data) v = Rec.ReadFloat();
  M.UpdateFlags();
  PlusCombine(Flags, M);
}

void THtEMFImage::PlusScaleWorldTransform(uint16_t Flags, TMetafileRecord& Rec) {
  Rec.Skip(4);
  const float Sx = Rec.ReadFloat(), Sy = Rec.ReadFloat();
  THtMatrixData M;
  M.Init(Sx, 0, 0, Sy, 0, 0);
  M.UpdateFlags();
  PlusCombine(Flags, M);
}

// The page scale and unit are not used: EMF+ coordinates are taken as device units.
void THtEMFImage::PlusSetPageTransform(uint16_t, TMetafileRecord& Rec) {
  Rec.Skip(4);
  Rec.ReadFloat();
}

// --- shapes ---

void THtEMFImage::PlusRects(uint16_t Flags, TMetafileRecord& Rec, const String& Paint) {
  // The caller must leave the record at the rectangle count. Paint is finished attribute text and
  // is written into each element unchanged.
  const uint32_t N = Rec.ReadU32();
  const bool Small = Flags & 0x4000;
  // The product is taken in 64 bits: 0x10000000 rectangles of 16 bytes would wrap to 0 in 32 bits
  // and pass the test.
  if (int64_t(N) * (Small ? 8 : 16) > Rec.Left()) return;
  TFastString& B = *Body;
  for (uint32_t i = 0; i < N; ++i) {
    float x, y, w, h;
    if (Small) x = Rec.ReadI16(), y = Rec.ReadI16(), w = Rec.ReadI16(), h = Rec.ReadI16();
    else x = Rec.ReadFloat(), y = Rec.ReadFloat(), w = Rec.ReadFloat(), h = Rec.ReadFloat();
    // The bounding box of the mapped corners.
    const TPointF A = PlusMap(x, y), C = PlusMap(x + w, y + h), D = PlusMap(x + w, y), E = PlusMap(x, y + h);
    // Two opposite corners are not enough under rotation: a unit square turned by 45 degrees maps
    // (0,0) and (1,1) to the same x, which would give width 0 instead of about 1.41.
    const float L = std::min({A.X, C.X, D.X, E.X}), T = std::min({A.Y, C.Y, D.Y, E.Y});
    const float R = std::max({A.X, C.X, D.X, E.X}), Bt = std::max({A.Y, C.Y, D.Y, E.Y});
    B.Add(u"<rect x=\"").Add(Num(L)).Add(u"\" y=\"").Add(Num(T)).Add(u"\" width=\"").Add(Num(double(R) - L));
    B.Add(u"\" height=\"").Add(Num(double(Bt) - T)).Add(u"\" ").Add(Paint).Add(u"/>");
  }
}

void THtEMFImage::PlusFillRects(uint16_t Flags, TMetafileRecord& Rec) {
  Rec.Skip(4);
  // The brush field stands before the count, so it has to be read before PlusRects takes over.
  const uint32_t Brush = PlusBrush(Flags, Rec.ReadU32());
  PlusRects(Flags, Rec, u" fill=\"" + ColorToHTML(Brush) + u"\"");
}

// The outline is black: the pen object the record names is not used.
void THtEMFImage::PlusDrawRects(uint16_t Flags, TMetafileRecord& Rec) {
  Rec.Skip(4);
  PlusRects(Flags, Rec, u" stroke=\"#000000\" fill=\"none\"");
}

void THtEMFImage::PlusFillEllipse(uint16_t Flags, TMetafileRecord& Rec) {
  Rec.Skip(4);
  const uint32_t Brush = PlusBrush(Flags, Rec.ReadU32());
  float x, y, w, h;
  if (Flags & 0x4000) x = Rec.ReadI16(), y = Rec.ReadI16(), w = Rec.ReadI16(), h = Rec.ReadI16();
  else x = Rec.ReadFloat(), y = Rec.ReadFloat(), w = Rec.ReadFloat(), h = Rec.ReadFloat();
  const TPointF P1 = PlusMap(x, y), P2 = PlusMap(x + w, y + h);
  // The radii keep their sign so that the centre is right when the transform mirrors: from 10 to
  // 4, rx is -3, the centre is 7 and the radius written is 3.
  const double rx = (double(P2.X) - P1.X) / 2, ry = (double(P2.Y) - P1.Y) / 2;
  TFastString& B = *Body;
  B.Add(u"<ellipse cx=\"").Add(Num(rx + P1.X)).Add(u"\" cy=\"").Add(Num(ry + P1.Y));
  B.Add(u"\" rx=\"").Add(Num(std::fabs(rx))).Add(u"\" ry=\"").Add(Num(std::fabs(ry)));
  B.Add(u"\" fill=\"").Add(ColorToHTML(Brush)).Add(u"\"/>");
}

void THtEMFImage::PlusWritePath(uint32_t Brush, const String& Data, bool AnyCurve) {
  TFastString& B = *Body;
  B.Add(u"<path ");
  // AnyCurve is set by the callers here for a slanted edge, so crisp edges are asked for only when
  // they found none.
  if (!AnyCurve) B.Add(u"style=\"shape-rendering: crispEdges\" ");
  B.Add(u"fill=\"").Add(ColorToHTML(Brush)).Add(u"\" d=\"").Add(Data).Add(u"\"/>");
  Curved = false;
}

void THtEMFImage::PlusFillPolygon(uint16_t Flags, TMetafileRecord& Rec) {
  Rec.Skip(4);
  const uint32_t Brush = PlusBrush(Flags, Rec.ReadU32());
  const uint32_t N = Rec.ReadU32();
  const bool Small = Flags & 0x4000;
  if (N == 0 || int64_t(N) * (Small ? 4 : 8) > Rec.Left()) return;
  THtSVGWriter W(4096);
  TPointF Prev;
  bool AnyCurve = false;
  for (uint32_t i = 0; i < N; ++i) {
    float x, y;
    if (Small) x = Rec.ReadI16(), y = Rec.ReadI16();
    else x = Rec.ReadFloat(), y = Rec.ReadFloat();
    const TPointF P = PlusMap(x, y);
    if (i == 0) {
      W.Move(P.X, P.Y);
    } else {
      W.LineTo(P.X, P.Y);
      // Mapped points are compared, so a rectangle turned by the world transform counts as
      // slanted. A step from (0,0) to (10,0) leaves the flag alone, while one to (10,5) sets it.
      if (P.X != Prev.X && P.Y != Prev.Y) AnyCurve = true;
    }
    Prev = P;
  }
  W.Z();
  PlusWritePath(Brush, W.AsString(), AnyCurve);
}

void THtEMFImage::PlusFillPath(uint16_t Flags, TMetafileRecord& Rec) {
  Rec.Skip(4);
  const uint32_t Brush = PlusBrush(Flags, Rec.ReadU32());
  // The path comes from the low byte of the flags, while the brush has its own field in the
  // record.
  const uint8_t Id = uint8_t(Flags & 0xFF);
  if (Id >= PlusObjects.size()) return;
  const TBytes& D = PlusObjects[Id].Data;
  const uint32_t N = U32At(D, 4), PointFlags = U32At(D, 8);
  if (N == 0) return;
  const bool Relative = PointFlags & 0x00020000, Small = !Relative && (PointFlags & 0x00004000);
  const int64_t PointBytes = Small ? 4 : 8;
  // The points and their types must be in the object.
  if (D.size() < 12 || int64_t(N) * (PointBytes + 1) > int64_t(D.size()) - 12) return;
  // The type bytes follow all the points. Three small points take bytes 12 to 23 and their types
  // 24 to 26, so the object must hold at least 27 bytes.
  const size_t Types = 12 + size_t(N) * size_t(PointBytes);
  THtSVGWriter W(4096);
  TPointF Prev, Raw;
  bool AnyCurve = false;
  for (uint32_t i = 0; i < N; ++i) {
    const size_t at = 12 + size_t(i) * size_t(PointBytes);
    float x, y;
    if (Small) {
      // The cast restores the sign: bytes FF FF join to 65535 and become -1.
      x = float(int16_t(D[at] | D[at + 1] << 8));
      y = float(int16_t(D[at + 2] | D[at + 3] << 8));
    } else {
      x = FloatAt(D, at);
      y = FloatAt(D, at + 4);
    }
    if (Relative) x += Raw.X, y += Raw.Y;
    Raw = TPointF(x, y);
    const TPointF P = PlusMap(x, y);
    const uint8_t Type = D[Types + i];
    // The first point starts a figure whatever its type says, so no line is written before a move.
    if (i == 0 || !(Type & 0x0F)) {
      W.Move(P.X, P.Y);
    } else {
      W.LineTo(P.X, P.Y);
      if (P.X != Prev.X && P.Y != Prev.Y) AnyCurve = true;
    }
    // Every close is written: a figure closed by its last point is closed once more.
    if (Type & 0x80) W.s(u"z ");
    Prev = P;
  }
  W.s(u"z ");
  PlusWritePath(Brush, W.AsString(), AnyCurve);
}

// --- text ---

void THtEMFImage::PlusDrawString(uint16_t Flags, TMetafileRecord& Rec) {
  Rec.Skip(4);
  const uint32_t Brush = PlusBrush(Flags, Rec.ReadU32());
  Rec.Skip(4);  // string format
  const uint32_t L = Rec.ReadU32();
  const float x = Rec.ReadFloat(), y = Rec.ReadFloat();
  Rec.Skip(8);  // layout width and height
  // The declared length is cut to the characters left in the record: 1000 declared with 20 bytes
  // left reads 10.
  const int64_t N = std::min<int64_t>(L, Rec.Left() / 2);
  String Text(size_t(std::max<int64_t>(N, 0)), u'\0');
  for (Char& c : Text) c = Char(Rec.ReadU16());
  const TPointF P = PlusMap(x, y);
  static const TEmfPlusObject kNoFont;
  const uint8_t Id = uint8_t(Flags & 0xFF);
  // A font id past the table falls back to an empty object, which gives no style, size 1 and an
  // empty family, so the text is still written.
  const TEmfPlusObject& Font = Id < PlusObjects.size() ? PlusObjects[Id] : kNoFont;
  const uint8_t Style = PlusFontStyle(Font);
  String S;
  if (Style & kFontBold) S += u"font-weight:bold;";
  if (Style & kFontItalic) S += u"font-style:italic;";
  if (Style & kFontUnderline) S += u"text-decoration:underline;";
  if (Style & kFontStrikeOut) S += u"text-decoration:line-through;";
  S += u"fill:" + ColorToHTML(Brush) + u";";
  TFastString& B = *Body;
  B.Add(u"<text x=\"").Add(int64_t(MetafileRound(P.X))).Add(u"\" y=\"").Add(int64_t(MetafileRound(P.Y))).Add(u"\" ");
  B.Add(u" style=\"").Add(S).Add(u"font-size: ").Add(FloatToShortStr(PlusFontSize(Font), 2));
  // The family is the file's: written as a CSS string that cannot leave the attribute.
  B.Add(u"px;font-family:'").Add(MetafileFontFamily(PlusFontFamily(Font))).Add(u"'\">");
  // The text comes from the record, so it is escaped to keep characters such as < from being read
  // as markup.
  B.Add(EscapeHTMLText(Text)).Add(u"</text>");
}

}  // namespace qv
