// The records of 16-bit Windows metafiles: state, objects, lines, polygons, rectangles,
// ellipses, text and bitmaps. Every record is read within its own bytes; a record that runs
// past the end of the picture ends playing.
#include <algorithm>
#include <cmath>

#include "canvas/bitmap_data.h"
#include "canvas/dib_reader.h"
#include "foundation/number_routines.h"
#include "markup/colour_values.h"
#include "markup/html_tree_builder.h"
#include "office/metafile/metafile_image.h"
#include "office/symbol_font_map.h"
#include "office/office_conversions.h"
#include "office/office_exceptions.h"
#include "rtl/length_limits.h"
#include "rtl/numbers.h"

namespace qv {

namespace {

enum : uint16_t {
  META_EOF = 0x0000,
  META_SAVEDC = 0x001E,
  META_CREATEPALETTE = 0x00F7,
  META_SETBKMODE = 0x0102,
  META_SETPOLYFILLMODE = 0x0106,
  META_RESTOREDC = 0x0127,
  META_SELECTOBJECT = 0x012D,
  META_SETTEXTALIGN = 0x012E,
  META_DIBCREATEPATTERNBRUSH = 0x0142,
  META_SETLAYOUT = 0x0149,
  META_DELETEOBJECT = 0x01F0,
  META_CREATEPATTERNBRUSH = 0x01F9,
  META_SETBKCOLOR = 0x0201,
  META_SETTEXTCOLOR = 0x0209,
  META_SETWINDOWORG = 0x020B,
  META_SETWINDOWEXT = 0x020C,
  META_SETVIEWPORTORG = 0x020D,
  META_SETVIEWPORTEXT = 0x020E,
  META_LINETO = 0x0213,
  META_MOVETO = 0x0214,
  META_CREATEPENINDIRECT = 0x02FA,
  META_CREATEFONTINDIRECT = 0x02FB,
  META_CREATEBRUSHINDIRECT = 0x02FC,
  META_POLYGON = 0x0324,
  META_POLYLINE = 0x0325,
  META_INTERSECTCLIPRECT = 0x0416,
  META_ELLIPSE = 0x0418,
  META_RECTANGLE = 0x041B,
  META_FRAMEREGION = 0x0429,
  META_TEXTOUT = 0x0521,
  META_POLYPOLYGON = 0x0538,
  META_ESCAPE = 0x0626,
  META_CREATEREGION = 0x06FF,
  META_DIBBITBLT = 0x0940,
  META_EXTTEXTOUT = 0x0A32,
  META_DIBSTRETCHBLT = 0x0B41,
  META_STRETCHDIB = 0x0F43,
};

// A (Y, X) pair as the two-coordinate records store it.
TPoint ReadYX(TMetafileRecord& Rec) {
  const int16_t y = Rec.ReadI16();
  const int16_t x = Rec.ReadI16();
  return TPoint(x, y);
}

// How a pattern brush fills as one flat colour: a colour, or (Style 8 to 11) the drawing-time
// colour code of a monochrome pattern.
struct TPatternFill {
  uint32_t Color = 0xFF808080u;
  int32_t Style = -1;
};

// A monochrome pattern paints its clear bits in the text colour and its set bits in the
// background colour of the moment it is drawn: all clear is the text colour, all set the
// background colour, a mixed one the colour that covers the more of it.
TPatternFill MonochromeFill(int64_t Set, int64_t All) {
  if (Set == 0) return {0xFF000000u, 8};
  if (Set >= All) return {0xFF000000u, 10};
  return {0xFF000000u, Set * 2 <= All ? 9 : 11};
}

// The set bits of the W x H 1-bit rows at Rows, Stride bytes apart.
int64_t SetBits(const uint8_t* Rows, int64_t Stride, int32_t W, int32_t H) {
  int64_t set = 0;
  for (int32_t y = 0; y < H; ++y) {
    const uint8_t* row = Rows + int64_t(y) * Stride;
    for (int32_t x = 0; x < W; ++x) set += row[x >> 3] >> (7 - (x & 7)) & 1;
  }
  return set;
}

// The flat fill of the packed DIB at the record's position: its mean colour (opaque ARGB), or
// for a monochrome pattern of a BS_PATTERN brush the text and background colours it is drawn in.
TPatternFill DIBPatternFill(TMetafileRecord& Rec, bool Monochrome) {
  rtl::TPointerStream Head(Rec.Current(), Rec.Left());
  if (!DIBPixelsPresent(Head)) return {};
  const TDIBHeader H = ReadDIBHeader(Head);
  if (Monochrome && H.BitCount == 1 && H.Compression == dcRGB && H.Width > 0 && H.Height > 0) {
    const int64_t Stride = THtBitmapData::CalcStride(H.Width, 1);
    if (Head.Position() + Stride * (int64_t(H.Height) - 1) + (int64_t(H.Width) + 7) / 8 > Rec.Left()) return {};
    return MonochromeFill(SetBits(Rec.Current() + Head.Position(), Stride, H.Width, H.Height),
                          int64_t(H.Width) * H.Height);
  }
  rtl::TPointerStream ST(Rec.Current(), Rec.Left());
  THtBitmapData B(0, 0, 24);
  B.LoadfromDIB(ST, nullptr, 24, false);
  // Palette pictures expand to red, green, blue; deeper ones keep their blue, green, red rows.
  const int32_t bpp = B.PixelBits() / 8;
  const int64_t n = int64_t(B.Width()) * B.Height();
  if (n <= 0 || (bpp != 3 && bpp != 4) || (H.BitCount > 8 && H.BitCount < 24)) return {};
  uint64_t sum[3] = {0, 0, 0};
  for (int32_t y = 0; y < B.Height(); ++y) {
    const uint8_t* row = B.GetScanLine(y);
    for (int32_t x = 0; x < B.Width(); ++x)
      for (int k = 0; k < 3; ++k) sum[k] += row[x * bpp + k];
  }
  uint32_t r = uint32_t(sum[0] / n), g = uint32_t(sum[1] / n), b = uint32_t(sum[2] / n);
  if (H.BitCount > 8) std::swap(r, b);
  return {0xFF000000u | r << 16 | g << 8 | b, -1};
}

// The flat fill of a device-dependent pattern bitmap: a monochrome one in the text and
// background colours; deeper ones, whose colours belong to the device, as middle grey.
TPatternFill Bitmap16PatternFill(TMetafileRecord& Rec) {
  Rec.Skip(2);  // type
  const int32_t W = Rec.ReadI16(), H = Rec.ReadI16(), WidthBytes = Rec.ReadI16();
  Rec.Skip(1);  // planes
  const uint8_t BitsPixel = Rec.ReadU8();
  Rec.Skip(4);  // bits pointer
  if (BitsPixel != 1 || W <= 0 || H <= 0 || WidthBytes <= 0 || int64_t(WidthBytes) * 8 < W ||
      int64_t(WidthBytes) * H > Rec.Left())
    return {};
  return MonochromeFill(SetBits(Rec.Current(), WidthBytes, W, H), int64_t(W) * H);
}

}  // namespace

void THtEMFImage::PlayWMF(int64_t AEndPos) {
  const int64_t Start = Stream->Position();
  int64_t Size = 0;
  const uint8_t* Data = RecordBytes(AEndPos, Size);
  int64_t Pos = 0;
  while (Pos < Size) {
    TMetafileRecord Head(Data + Pos, Size - Pos);
    const uint32_t Words = Head.ReadU32();
    const uint16_t Function = Head.ReadU16();
    if (Function == META_EOF) break;
    if (Words <= 2) throw EHtOfficeException("Incorrect WMF: zero length record");
    const int64_t Len = int64_t(Words) * 2;
    // A record that runs past the end of the picture ends playing.
    if (Len > Size - Pos) break;
    TMetafileRecord Rec(Data + Pos, Len);
    Rec.SetPosition(6);
    PlayWMFRecord(Function, Rec);
    Pos += Len;
  }
  Stream->SetPosition(Start + Pos);
}

void THtEMFImage::PlayWMFRecord(uint16_t Function, TMetafileRecord& Rec) {
  TEMFState& S = State;
  switch (Function) {
    case META_SAVEDC: SaveDC(); break;
    case META_SETBKMODE: S.BkMode = Rec.ReadU16(); break;
    case META_SETPOLYFILLMODE: {
      const uint16_t m = Rec.ReadU16();
      if (m == 1) S.WindingFill = false;
      else if (m == 2) S.WindingFill = true;
      break;
    }
    case META_RESTOREDC: RestoreDC(); break;
    case META_SELECTOBJECT: SelectObject(Rec); break;
    case META_SETTEXTALIGN: {
      const uint16_t m = Rec.ReadU16();
      S.TextAlignV = (m & 0x08) ? 2 : (m & 0x10) ? 0 : 1;
      // Centred (0x06) and right-aligned (0x02) text stands about or before its point.
      S.TextAlignH = (m & 0x06) == 0x06 ? 5 : (m & 0x02) ? 4 : 3;
      S.TextUpdateCP = (m & 0x01) != 0;
      break;
    }
    case META_SETLAYOUT: S.RTLLayout = Rec.ReadU16() == 1; break;
    case META_DELETEOBJECT: DeleteObject(Rec.ReadU16()); break;
    case META_SETTEXTCOLOR: {
      const uint32_t c = Rec.ReadU32();
      S.TextColor = c == 0x1FFFFFFF ? 0 : c;
      break;
    }
    // The background colour is what the set bits of a monochrome pattern paint in.
    case META_SETBKCOLOR: S.BkColor = Rec.ReadU32(); break;
    case META_SETWINDOWORG: S.WindowOrg = ReadYX(Rec); break;
    case META_SETWINDOWEXT: S.WindowExt = ReadYX(Rec); break;
    case META_SETVIEWPORTORG: S.ViewportOrg = ReadYX(Rec); break;
    case META_SETVIEWPORTEXT: S.ViewportExt = ReadYX(Rec); break;
    case META_LINETO: {
      const TPoint P = LogicalToDevice(ReadYX(Rec));
      EnsurePath();
      Path->Move(float(CurrentPos.X), float(CurrentPos.Y));
      Path->LineTo(float(P.X), float(P.Y));
      Curved = P.X != CurrentPos.X && P.Y != CurrentPos.Y;
      FlushPath(true, false);
      CurrentPos = P;
      break;
    }
    case META_MOVETO:
      CurrentPos = LogicalToDevice(ReadYX(Rec));
      FigureStart = CurrentPos;
      break;
    case META_CREATEPENINDIRECT: CreatePen(Rec); break;
    case META_CREATEFONTINDIRECT: CreateFont(Rec); break;
    case META_CREATEBRUSHINDIRECT: {
      const uint16_t Style = Rec.ReadU16();
      const uint32_t Color = Rec.ReadU32();
      const int32_t slot = NewObjectSlot();
      if (slot < 0) break;
      TEMFObject& O = Objects[size_t(slot)];
      O.Kind = eotBrush;
      // Hatched and patterned brushes fill with their colour.
      O.BrushColor = Style == 1 ? 0 : OpaqueWindowsColor(Color);
      O.BrushStyle = -1;
      break;
    }
    // Palettes and regions hold their slot and select nothing; a pattern brush fills with the
    // mean colour of its bitmap, a monochrome one with the text and background colours.
    case META_CREATEPALETTE: CreatePlaceholder(eotPAL); break;
    case META_CREATEREGION: CreatePlaceholder(eotRegion); break;
    case META_CREATEPATTERNBRUSH: {
      const TPatternFill F = Bitmap16PatternFill(Rec);
      CreatePatternBrush(F.Color, F.Style);
      break;
    }
    case META_DIBCREATEPATTERNBRUSH: {
      // Both styles carry a packed DIB; a BS_PATTERN (3) one stands for a device bitmap.
      const uint16_t Style = Rec.ReadU16();
      Rec.Skip(2);  // colour usage
      const TPatternFill F = DIBPatternFill(Rec, Style == 3);
      CreatePatternBrush(F.Color, F.Style);
      break;
    }
    case META_POLYGON:
    case META_POLYLINE:
      if (!SkipGraphics) Polygon(Rec, Function == META_POLYGON);
      break;
    case META_POLYPOLYGON:
      if (!SkipGraphics) PolyPolygon(Rec);
      break;
    case META_INTERSECTCLIPRECT: {
      const int16_t b = Rec.ReadI16(), r = Rec.ReadI16(), t = Rec.ReadI16(), l = Rec.ReadI16();
      IntersectClipRect(S, TRect(l, t, r, b));
      break;
    }
    case META_ELLIPSE:
    case META_RECTANGLE: RectangleOrEllipse(Rec, Function == META_ELLIPSE); break;
    case META_FRAMEREGION: FlushPath(true, false); break;
    case META_TEXTOUT:
    case META_EXTTEXTOUT: WMFText(Rec, Function == META_EXTTEXTOUT); break;
    case META_ESCAPE:
      Rec.ReadU16();  // escape function
      Rec.ReadU16();  // byte count
      break;
    case META_DIBBITBLT: DIBBitBlt(Rec); break;
    case META_DIBSTRETCHBLT:
    case META_STRETCHDIB:
      if (!SkipGraphics) StretchDIB(Rec, Function == META_STRETCHDIB);
      break;
    default: break;
  }
}

// --- objects ---

void THtEMFImage::CreatePen(TMetafileRecord& Rec) {
  const uint16_t Style = Rec.ReadU16();
  const int16_t Width = Rec.ReadI16();
  Rec.ReadI16();  // height of the width point: not used
  const uint32_t Color = Rec.ReadU32();
  const int32_t slot = NewObjectSlot();
  if (slot < 0) return;
  TEMFObject& O = Objects[size_t(slot)];
  O.Kind = eotPen;
  O.PenColor = OpaqueWindowsColor(Color);
  O.PenWidth = Width;
  O.PenStyle = -1;
  if (Style <= 5) O.PenDash = uint8_t(Style);
}

void THtEMFImage::CreateFont(TMetafileRecord& Rec) {
  const int16_t Height = Rec.ReadI16();
  Rec.ReadI16();  // width
  Rec.ReadI16();  // escapement
  const int16_t Orientation = Rec.ReadI16();
  const int16_t Weight = Rec.ReadI16();
  const uint8_t Italic = Rec.ReadU8(), Underline = Rec.ReadU8(), StrikeOut = Rec.ReadU8();
  const uint8_t Charset = Rec.ReadU8();
  Rec.Skip(4);  // precisions, quality, pitch and family
  TBytes Face = Rec.ReadBytes(32);
  Face.resize(size_t(std::find(Face.begin(), Face.end(), 0) - Face.begin()));
  const int32_t slot = NewObjectSlot();
  if (slot < 0) return;
  TEMFObject& O = Objects[size_t(slot)];
  O.Kind = eotFont;
  O.FontName = BytestoString(Face, 0, 0, -1);
  O.FontHeight = Height;
  O.FontCharset = Charset;
  O.FontStyle = uint8_t((Weight >= 401 ? kFontBold : 0) | (Italic ? kFontItalic : 0) |
                        (Underline ? kFontUnderline : 0) | (StrikeOut ? kFontStrikeOut : 0));
  O.FontEscapement = float(Orientation) / 10.0f;
}

void THtEMFImage::CreatePlaceholder(TEMFObjectType Kind) {
  const int32_t slot = NewObjectSlot();
  if (slot >= 0) Objects[size_t(slot)].Kind = Kind;
}

void THtEMFImage::CreatePatternBrush(uint32_t Color, int32_t Style) {
  const int32_t slot = NewObjectSlot();
  if (slot < 0) return;
  TEMFObject& O = Objects[size_t(slot)];
  O.Kind = eotBrush;
  O.BrushColor = Color;
  O.BrushStyle = Style;
}

// --- line art ---

void THtEMFImage::AddPoints(const TPoint* Points, size_t N, bool Close) {
  EnsurePath();
  Path->Move(float(Points[0].X), float(Points[0].Y));
  for (size_t i = 1; i < N; ++i) {
    Path->LineTo(float(Points[i].X), float(Points[i].Y));
    if (Points[i].X != Points[i - 1].X && Points[i].Y != Points[i - 1].Y) Curved = true;
  }
  if (Close) Path->Z();
}

void THtEMFImage::Polygon(TMetafileRecord& Rec, bool Closed) {
  const uint16_t N = Rec.ReadU16();
  // The points must all be in the record.
  if (N == 0 || int64_t(N) * 4 > Rec.Left()) return;
  std::vector<TPoint> Pts(N);
  for (TPoint& p : Pts) {
    const int16_t x = Rec.ReadI16();
    const int16_t y = Rec.ReadI16();
    p = LogicalToDevice(TPoint(x, y));
  }
  AddPoints(Pts.data(), Pts.size(), Closed);
  FlushPath(true, Closed);
}

void THtEMFImage::PolyPolygon(TMetafileRecord& Rec) {
  const uint16_t Count = Rec.ReadU16();
  if (int64_t(Count) * 2 > Rec.Left()) return;
  std::vector<uint16_t> Counts(Count);
  int64_t Total = 0;
  for (uint16_t& c : Counts) Total += (c = Rec.ReadU16());
  if (Total * 4 > Rec.Left()) return;
  std::vector<TPoint> Pts;
  for (uint16_t c : Counts) {
    Pts.resize(c);
    for (TPoint& p : Pts) {
      const int16_t x = Rec.ReadI16();
      const int16_t y = Rec.ReadI16();
      p = LogicalToDevice(TPoint(x, y));
    }
    if (c > 0) AddPoints(Pts.data(), Pts.size(), true);
  }
  FlushPath(true, true);
}

void THtEMFImage::RectangleOrEllipse(TMetafileRecord& Rec, bool Ellipse) {
  const int16_t b = Rec.ReadI16(), r = Rec.ReadI16(), t = Rec.ReadI16(), l = Rec.ReadI16();
  const TPoint P1 = LogicalToDevice(TPoint(l, t));
  const TPoint P2 = LogicalToDevice(TPoint(r, b));
  // A rectangle given right to left or bottom to top is the same rectangle.
  const int64_t x = std::min(P1.X, P2.X), y = std::min(P1.Y, P2.Y);
  const int64_t w = std::abs(int64_t(P2.X) - P1.X), h = std::abs(int64_t(P2.Y) - P1.Y);
  // A null pen draws nothing, and a pen of width 0 one unit, as for paths.
  const bool NoPen = State.PenDash == 5;
  const float Width = State.PenWidth == 0 && State.PenColor != 0 ? 1.0f : rtl::ClampLength(State.PenWidth);
  const String Stroke = THtSVGWriter::StrokeStyle(NoPen ? 0 : PenStrokeColor(State), Width,
                                                  THtPenStyle(std::min<uint8_t>(State.PenDash, 5)), TSingleArray());
  const String Fill = BrushColorText(State);
  TFastString& B = *Body;
  if (!Ellipse) {
    B.Add(u"<rect x=\"").Add(x).Add(u"\" y=\"").Add(y).Add(u"\" width=\"").Add(w).Add(u"\" height=\"").Add(h);
    B.Add(u"\" ").Add(Stroke).Add(u" fill=\"").Add(Fill).Add(u"\"/>");
    return;
  }
  auto two = [](double v) { return FormatFloatDot(u"0.00", v); };
  B.Add(u"<ellipse cx=\"").Add(two(double(x) + double(w) / 2)).Add(u"\" cy=\"").Add(two(double(y) + double(h) / 2));
  B.Add(u"\" rx=\"").Add(two(double(w) / 2)).Add(u"\" ry=\"").Add(two(double(h) / 2));
  B.Add(u"\"  ").Add(Stroke).Add(u" fill=\"").Add(Fill).Add(u"\"/>");
}

// --- text ---

void THtEMFImage::WMFText(TMetafileRecord& Rec, bool Extended) {
  TPoint Pos;
  uint16_t L = 0;
  if (!Extended) {
    L = Rec.ReadU16();
    if (L == 0 || L > Rec.Left()) return;
  } else {
    Pos = ReadYX(Rec);
    L = Rec.ReadU16();
    const uint16_t Options = Rec.ReadU16();
    // The rectangle is there for clipping (0x0004) and for an opaque background (0x0002).
    if (Options & 0x0006) Rec.Skip(8);
    if (L == 0 || L > Rec.Left()) return;
  }
  const TBytes Bytes = Rec.ReadBytes(L);
  std::vector<int16_t> Advances;
  if (!Extended) {
    if (L & 1) Rec.Skip(1);
    Pos = ReadYX(Rec);
  } else {
    if (L & 1) Rec.Skip(1);
    if (Rec.Left() >= 2 * int64_t(L)) {
      Advances.resize(L);
      for (int16_t& a : Advances) a = Rec.ReadI16();
    }
  }
  TEMFState& S = State;
  String Text;
  if (S.FontCharset == 2) {
    Text.resize(Bytes.size());
    for (size_t i = 0; i < Bytes.size(); ++i) Text[i] = SymboltoUnicode(Char(Bytes[i]));
  } else {
    Text = BytestoString(Bytes, CharsetToCodePage(S.FontCharset), 0, -1);
  }
  // Text is mapped as the shapes are. Under the update-current-position alignment it starts at
  // the current position (the point of the last move, in device units) instead of its own.
  const TPoint Start = LogicalToDevice(Pos);
  const bool AtCurrent = S.TextUpdateCP;
  auto Place = [&](int64_t X, int64_t Y) {
    const auto c = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    TPoint P = LogicalToDevice(TPoint(c(X), c(Y)));
    if (AtCurrent) P = TPoint(c(int64_t(P.X) - Start.X + CurrentPos.X), c(int64_t(P.Y) - Start.Y + CurrentPos.Y));
    return P;
  };
  const int32_t Size = std::abs(MetafileRound(double(ScaleFontHeight(std::fabs(S.FontHeight)))));
  if (S.FontName == u"Symbol") S.FontName = u"Times New Roman";
  const String Family = MetafileFontFamily(S.FontName);
  const String Fill = ColorToHTML(OpaqueWindowsColor(S.TextColor));
  TFastString& B = *Body;
  // Without advances the text's width is the renderer's to find, so its alignment goes into
  // the element; with them the characters are placed from where the whole run starts.
  const bool Anchored = Advances.empty();
  auto Element = [&](TPoint P, const String& Value, bool Tight) {
    B.Add(u"<text x=\"").Add(int64_t(P.X)).Add(u"\" y=\"").Add(int64_t(P.Y)).Add(u"\" ");
    B.Add(TextRotation(P));
    if (Anchored && S.TextAlignH == 5) B.Add(u" text-anchor=\"middle\"");
    else if (Anchored && S.TextAlignH == 4) B.Add(u" text-anchor=\"end\"");
    if (S.TextAlignV == 1) B.Add(u" dy=\"").Add(int64_t(MetafileRound(Size * 0.8))).Add(u"\"");
    else if (S.TextAlignV == 2) B.Add(u" dy=\"-0\"");
    B.Add(u" style=\"font-size: ").Add(int64_t(Size)).Add(Tight ? u"px;font-family: '" : u"px; font-family: '");
    B.Add(Family).Add(u"';fill:").Add(Fill).Add(u"\">").Add(EscapeHTMLText(Value)).Add(u"</text>");
  };
  if (Advances.empty()) {
    Element(Place(Pos.X, Pos.Y), Text, false);
    return;
  }
  // The advances run along the baseline: under an escapement they are turned with the text
  // about its first character.
  const TPoint First = Place(Pos.X, Pos.Y);
  const double Turn = std::isfinite(S.FontEscapement) ? -double(S.FontEscapement) * M_PI / 180 : 0;
  const double Cos = std::cos(Turn), Sin = std::sin(Turn);
  auto AlongBaseline = [&](int64_t X) {
    const TPoint P = Place(X, Pos.Y);
    if (Turn == 0) return P;
    const double dx = double(P.X) - First.X, dy = double(P.Y) - First.Y;
    const auto c = [](double v) { return int32_t(std::clamp<double>(std::round(v), INT32_MIN, INT32_MAX)); };
    return TPoint(c(First.X + dx * Cos - dy * Sin), c(First.Y + dx * Sin + dy * Cos));
  };
  int64_t Width = 0;
  for (size_t i = 0; i < Text.size() && i < Advances.size(); ++i) Width += Advances[i];
  const int64_t Begin = S.TextAlignH == 5 ? Pos.X - Width / 2 : S.TextAlignH == 4 ? Pos.X - Width : Pos.X;
  int64_t X = Begin;
  for (size_t i = 0; i < Text.size(); ++i) {
    Element(AlongBaseline(X), Text.substr(i, 1), true);
    if (i < Advances.size()) X += Advances[i];
  }
  // The advances tell how far the text moved the current position: past its end when it
  // starts there, back to its start when it ends there; centred text leaves it.
  if (AtCurrent && S.TextAlignH == 4) CurrentPos = AlongBaseline(Begin);
  else if (AtCurrent && S.TextAlignH != 5) CurrentPos = AlongBaseline(X);
}

// --- bitmaps ---

void THtEMFImage::DIBBitBlt(TMetafileRecord& Rec) {
  Rec.Skip(4);  // raster operation
  Rec.Skip(4);  // source y, x
  const int16_t H = Rec.ReadI16(), W = Rec.ReadI16(), Y = Rec.ReadI16(), X = Rec.ReadI16();
  DrawRecordDIB(Rec, X, Y, W, H, -1);
}

void THtEMFImage::StretchDIB(TMetafileRecord& Rec, bool WithColorUsage) {
  FlushPath(true, true);
  Rec.Skip(4);                       // raster operation
  if (WithColorUsage) Rec.Skip(2);   // colour usage
  Rec.Skip(8);                       // source height, width, y, x
  const int16_t H = Rec.ReadI16(), W = Rec.ReadI16(), Y = Rec.ReadI16(), X = Rec.ReadI16();
  DrawRecordDIB(Rec, X, Y, W, H, 0);
}

void THtEMFImage::DrawRecordDIB(TMetafileRecord& Rec, int32_t X, int32_t Y, int32_t W, int32_t H,
                                int32_t EncodedSize) {
  const int64_t At = Rec.Position();
  const uint32_t HeaderSize = Rec.ReadU32();
  Rec.Skip(8);  // width, height
  Rec.Skip(2);  // planes
  const uint16_t BitCount = Rec.ReadU16();
  const uint32_t Compression = Rec.ReadU32();
  const uint32_t SizeImage = Rec.ReadU32();
  if (Compression == 4 || Compression == 5) {
    const char16_t* Type = Compression == 4 ? u"JPEG" : u"PNG";
    TBytes Encoded;
    if (EncodedSize < 0) {
      // The image-size field gives the bytes after the 40-byte header.
      Rec.SetPosition(At + 40);
      if (int64_t(SizeImage) > Rec.Left()) return;
      Encoded = Rec.ReadBytes(SizeImage);
    } else {
      // The rest of the record after the header.
      if (int64_t(HeaderSize) > Rec.Size() - At) return;
      Rec.SetPosition(At + HeaderSize);
      Encoded = Rec.ReadBytes(Rec.Left());
    }
    DrawEncodedImage(Type, Encoded);
    return;
  }
  if (BitCount < 1 || BitCount > 32) return;
  rtl::TPointerStream ST(Rec.Data() + At, Rec.Size() - At);
  TBytes DIB;
  DrawDIB(X, Y, W, H, ST, DIB);
}

}  // namespace qv
