// The SVG writers of the metafile players: the open figure and its flush into a path element,
// stroke and fill attributes from the selected pen and brush (hatched and patterned brushes
// as flat colours), the EMF text records and bitmaps as image elements with data URLs.
#include <algorithm>
#include <cmath>

#include "canvas/bitmap_data.h"
#include "canvas/dib_reader.h"
#include "canvas/document_converter.h"
#include "canvas/gif_image.h"
#include "foundation/checksums.h"
#include "foundation/number_routines.h"
#include "markup/attributes.h"
#include "markup/colour_values.h"
#include "markup/html_tree_builder.h"
#include "office/metafile/metafile_image.h"
#include "office/office_conversions.h"
#include "rtl/length_limits.h"
#include "rtl/numbers.h"

namespace qv {

namespace {

}  // namespace

String MetafileFontFamily(const String& Name) {
  static const char16_t kHex[] = u"0123456789abcdef";
  String r;
  r.reserve(Name.size());
  for (Char c : Name) {
    if (c == 0) c = 0xFFFD;
    if (c < 0x20 || c == 0x7F || c == u'\'' || c == u'"' || c == u'\\' || c == u'<' || c == u'>' || c == u'&') {
      r += u'\\';
      if (c >= 0x10) r += kHex[c >> 4];
      r += kHex[c & 15];
      r += u' ';
    } else {
      r += c;
    }
  }
  return r;
}

// --- the open figure ---

void THtEMFImage::EnsurePath() {
  if (!Path) Path = std::make_unique<THtSVGWriter>(4096);
}

void THtEMFImage::FlushPath(bool Stroke, bool Fill) {
  if (!Path) {
    Curved = false;
    return;
  }
  TFastString& B = *Body;
  B.Add(u"<path ");
  if (!Curved) B.Add(u"style=\"shape-rendering: crispEdges\" ");
  const String d = Path->AsString();
  size_t end = d.size();
  while (end > 0 && d[end - 1] == u' ') --end;
  if (Fill && end > 0 && d[end - 1] == u'z') {
    B.Add(FillAttribute());
    B.Add(State.WindingFill ? u" fill-rule=\"nonzero\" " : u" fill-rule=\"evenodd\" ");
  } else {
    B.Add(u"fill=\"none\" ");
  }
  if (Stroke) B.Add(StrokeAttributes());
  B.Add(u" d=\"").Add(d).Add(u"\"/>");
  Path.reset();
  FigureStart = TPoint();
  Curved = false;
  // A path bracket's figure, once drawn, is no longer waiting for its painting record.
  FPathPending = false;
}

// --- pen and brush ---

String THtEMFImage::StrokeAttributes() {
  TEMFState& S = State;
  if (S.PenColor == 0 || S.PenDash == 5) return u" stroke=\"none\" ";
  // A pen of width 0 draws one unit wide.
  if (S.PenWidth == 0) S.PenWidth = 1.0f;
  String r = u" stroke=\"" + ColorToHTML(PenStrokeColor(S)) + u"\" " + u" stroke-width=\"" +
             FloatToShortStr(rtl::ClampLength(S.PenWidth), 1) + u"\"";
  switch (S.PenDash) {
    case 1: r += u" stroke-dasharray=\"8\""; break;
    case 2: r += u" stroke-dasharray=\"1\""; break;
    case 3: r += u" stroke-dasharray=\"8,1,1,1\""; break;
    case 4: r += u" stroke-dasharray=\"8,1,1,1,1,1\""; break;
    default: break;
  }
  return r;
}

namespace {

// The colour a hatched or patterned pen or brush of base colour C and pattern code Style
// shows as a flat colour.
uint32_t EffectiveColor(const TEMFState& S, uint32_t C, int32_t Style) {
  switch (Style) {
    case 0: case 1: case 2: case 3: case 4: case 5: case 7:
      if (S.BkMode <= 1) return (C & 0x00FFFFFFu) | 0x80000000u;
      return BlendColors(OpaqueWindowsColor(S.BkColor), C, 0.5f);
    case 8: return OpaqueWindowsColor(S.TextColor);
    case 9:
      if (S.BkMode <= 1) return OpaqueWindowsColor(S.TextColor);
      return BlendColors(OpaqueWindowsColor(S.TextColor), OpaqueWindowsColor(S.BkColor), 0.5f);
    case 10: case 11: return OpaqueWindowsColor(S.BkColor);
    default: return C;
  }
}

}  // namespace

uint32_t THtEMFImage::PenStrokeColor(const TEMFState& AState) const {
  if (AState.PenColor == 0 && AState.PenWidth == 0) return 0;
  return EffectiveColor(AState, AState.PenColor, AState.PenStyle);
}

uint32_t THtEMFImage::BrushFillColor(const TEMFState& AState) const {
  return EffectiveColor(AState, AState.BrushColor, AState.BrushStyle);
}

String THtEMFImage::BrushColorText(const TEMFState& AState) const {
  const uint32_t c = BrushFillColor(AState);
  return c == 0 ? String(u"none") : ColorToHTML(c);
}

String THtEMFImage::FillAttribute() {
  const uint32_t c = BrushFillColor(State);
  if (c == 0) return u" fill=\"none\" ";
  return u" fill=\"" + ColorToHTML(c) + u"\" ";
}

// --- EMF text ---

String THtEMFImage::TextRotation(TPoint P) const {
  const float E = State.FontEscapement;
  if (E == 0 || !std::isfinite(E)) return String();
  return u"transform=\"rotate(" + FloatToShortStr(-double(E), 0) + u", " + rtl::IntToStr(P.X) + u", " +
         rtl::IntToStr(P.Y) + u")\"";
}

void THtEMFImage::WriteEMFText(TPoint P, const String& Text, bool IntegerOffsets) {
  const TEMFState& S = State;
  TFastString& B = *Body;
  B.Add(u"<text x=\"").Add(int64_t(P.X)).Add(u"\" y=\"").Add(int64_t(P.Y)).Add(u"\" ");
  // The attributes after the rotation keep a blank between them.
  const String Rotation = TextRotation(P);
  if (!Rotation.empty()) B.Add(Rotation).AddChar(u' ');
  const int32_t Size = MetafileRound(double(ScaleFontHeight(std::fabs(S.FontHeight))));
  if (S.TextAlignH == 5) B.Add(u"text-anchor=\"middle\"");
  else if (S.TextAlignH == 4) B.Add(u"text-anchor=\"end\"");
  String style;
  if (S.FontStyle & kFontBold) style += u"font-weight:bold;";
  if (S.FontStyle & kFontItalic) style += u"font-style:italic;";
  if (S.FontStyle & kFontUnderline) style += u"text-decoration:underline;";
  if (S.FontStyle & kFontStrikeOut) style += u"text-decoration:line-through;";
  style += u"fill:" + ColorToHTML(OpaqueWindowsColor(S.TextColor)) + u";";
  if (S.TextAlignV == 1) {
    B.Add(u" dy=\"").Add(IntegerOffsets ? rtl::IntToStr(MetafileRound(Size * 0.8)) : FloatToShortStr(Size * 0.8, 2)).Add(u"\"");
  } else if (S.TextAlignV == 2) {
    if (IntegerOffsets) B.Add(u" dy=\"-").Add(rtl::IntToStr(MetafileRound(Size * 0.2))).Add(u"\"");
    else B.Add(u" dy=\"").Add(FloatToShortStr(-Size * 0.2, 2)).Add(u"\"");
  }
  B.Add(u" style=\"").Add(style).Add(u"font-size: ").Add(int64_t(Size)).Add(u"px;font-family:'");
  B.Add(MetafileFontFamily(S.FontName)).Add(u"'\">").Add(EscapeHTMLText(Text)).Add(u"</text>");
}

namespace {

// N characters of the record's text, at most what the record holds.
String ReadRecordText(TMetafileRecord& Rec, int64_t N, bool Wide) {
  if (Wide) {
    N = std::min(N, Rec.Left() / 2);
    String s(size_t(std::max<int64_t>(N, 0)), u'\0');
    for (Char& c : s) c = Char(Rec.ReadU16());
    return s;
  }
  const TBytes b = Rec.ReadBytes(N);
  return BytestoString(b, 0, 0, -1);
}

}  // namespace

void THtEMFImage::ExtTextOut(TMetafileRecord& Rec, uint32_t RecordType) {
  Rec.Skip(16 + 4 + 4 + 4);  // bounds, graphics mode, scales
  TPoint Ref;
  Ref.X = Rec.ReadI32();
  Ref.Y = Rec.ReadI32();
  const uint32_t N = Rec.ReadU32();
  const uint32_t Offset = Rec.ReadU32();
  Rec.Skip(4 + 16 + 4);  // options, clip rectangle, spacing offset
  if (N == 0) return;
  Rec.SetPosition(int64_t(Offset));
  const String Text = ReadRecordText(Rec, int64_t(N), RecordType == 84);
  WriteEMFText(LogicalToDevice(Ref), Text, false);
}

void THtEMFImage::SmallTextOut(TMetafileRecord& Rec) {
  TPoint Ref;
  Ref.X = Rec.ReadI32();
  Ref.Y = Rec.ReadI32();
  const uint32_t N = Rec.ReadU32();
  const uint32_t Options = Rec.ReadU32();
  const uint32_t GraphicsMode = Rec.ReadU32();
  Rec.Skip(8);  // scales
  if (N == 0) return;
  if (!(Options & 0x100)) Rec.Skip(16);
  const String Text = ReadRecordText(Rec, int64_t(N), !(Options & 0x200));
  WriteEMFText(GraphicsMode == 2 ? LogicalToDevice(Ref) : WindowToViewport(Ref), Text, true);
}

int32_t THtEMFImage::CharsetToCodePage(int32_t Charset) {
  switch (Charset) {
    case 0: case 1: return 1252;
    case 2: return 2;
    case 77: return 10007;
    case 128: return 932;
    case 129: return 949;
    case 130: return 1361;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 255: return 866;
    default: return 0;
  }
}

// --- bitmaps ---

bool DIBPixelsPresent(rtl::TStream& ST) {
  const int64_t At = ST.Position();
  const TDIBHeader H = ReadDIBHeader(ST);
  const int64_t Left = std::max<int64_t>(ST.Size() - ST.Position(), 0);
  ST.SetPosition(At);
  const int64_t Pixels = int64_t(H.Width) * H.Height;
  if (H.Compression == dcRLE8 || H.Compression == dcRLE4) return Pixels <= Left * 4096;
  const int64_t Stride = THtBitmapData::CalcStride(H.Width, H.BitCount);
  return Stride * (int64_t(H.Height) - 1) < Left;
}

void LoadMetafileDIB(THtBitmapData& Bitmap, rtl::TStream& ST, bool Flip) {
  const int64_t At = ST.Position();
  const TDIBHeader H = ReadDIBHeader(ST);
  ST.SetPosition(At);
  Bitmap.LoadfromDIB(ST, nullptr, 24, Flip);
  // Palette pictures expand to red, green, blue; direct ones keep blue, green, red, the order
  // the encoder takes.
  if (H.BitCount <= 8) Bitmap.BGRtoRGB();
}

void THtEMFImage::DrawDIB(int32_t X, int32_t Y, int32_t W, int32_t H, rtl::TStream& ST, TBytes& DIB) {
  const int64_t At = ST.Position();
  // A bitmap whose pixels are not in the record is left out.
  if (!DIBPixelsPresent(ST)) return;
  const char16_t* Type = u"GIF";
  bool Done = false;
  if (IHtImageConverterRef Conv = THtDocumentConverter::ImageConverter()) {
    // The pixels follow the header and palette in the stream.
    THtBitmapData Bitmap(0, 0, 24);
    LoadMetafileDIB(Bitmap, ST, H > 0);
    TBytes Png;
    if (Conv->EncodePNG(Bitmap, Png)) {
      DIB.swap(Png);
      Type = u"PNG";
      Done = true;
    }
  }
  if (!Done) {
    // No converter, or one that could not encode the bitmap: a GIF of it.
    ST.SetPosition(At);
    THtGifImage::ConvertDIB(ST, DIB, H > 0, false);
  }
  const TPoint P1 = LogicalToDevice(TPoint(X, Y));
  const auto sum = [](int32_t a, int32_t b) {
    return int32_t(std::clamp<int64_t>(int64_t(a) + b, INT32_MIN, INT32_MAX));
  };
  const TPoint P2 = LogicalToDevice(TPoint(sum(X, W), sum(Y, H)));
  TFastString& B = *Body;
  B.Add(u"<image x=\"").Add(int64_t(P1.X)).Add(u"\" y=\"").Add(int64_t(std::min(P1.Y, P2.Y)));
  B.Add(u"\" width=\"").Add(int64_t(P2.X) - P1.X).Add(u"\" height=\"").Add(std::abs(int64_t(P2.Y) - P1.Y));
  B.Add(u"\" xlink:href=\"data:image/").Add(Type).Add(u";base64,");
  B.Add(EscapeAttributeValue(EncodeBase64(DIB))).Add(u"\"/>");
}

void THtEMFImage::DrawEncodedImage(const char16_t* TypeName, const TBytes& Data) {
  Body->Add(u"<image xlink:href=\"data:image/").Add(TypeName).Add(u";base64,");
  Body->Add(EscapeAttributeValue(EncodeBase64(Data))).Add(u"\"/>");
}

}  // namespace qv
