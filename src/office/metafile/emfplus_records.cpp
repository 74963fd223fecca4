// The EMF+ records carried in EMF comments: the record loop, the object records that fill the
// EMF+ object table (continued objects joined from their pieces), bitmap and metafile images
// and the two image records. The drawing and transform records are in emfplus_drawing.cpp.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "canvas/bitmap_data.h"
#include "canvas/dib_reader.h"
#include "canvas/document_converter.h"
#include "canvas/gif_image.h"
#include "fmx/image_limits.h"
#include "foundation/checksums.h"
#include "foundation/number_routines.h"
#include "markup/attributes.h"
#include "office/metafile/metafile_image.h"
#include "office/office_exceptions.h"
#include "rtl/numbers.h"

namespace qv {

namespace {

enum : uint16_t {
  EmfPlusObject = 0x4008,
  EmfPlusFillRects = 0x400A,
  EmfPlusDrawRects = 0x400B,
  EmfPlusFillPolygon = 0x400C,
  EmfPlusFillEllipse = 0x400E,
  EmfPlusFillPath = 0x4014,
  EmfPlusDrawImage = 0x401A,
  EmfPlusDrawImagePoints = 0x401B,
  EmfPlusDrawString = 0x401C,
  EmfPlusGetDC = 0x4004,
  EmfPlusSetWorldTransform = 0x402A,
  EmfPlusResetWorldTransform = 0x402B,
  EmfPlusMultiplyWorldTransform = 0x402C,
  EmfPlusScaleWorldTransform = 0x402E,
  EmfPlusSetPageTransform = 0x4030,
};

// The object types stored in the table.
enum : uint8_t { otBrush = 1, otPen = 2, otPath = 3, otImage = 5, otFont = 6 };

uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// The media type a compressed bitmap's signature names, or null.
const char16_t* SignatureType(const TBytes& B) {
  if (B.size() >= 8 && std::memcmp(B.data(), "\x89PNG\r\n\x1a\n", 8) == 0) return u"PNG";
  if (B.size() >= 3 && B[0] == 0xFF && B[1] == 0xD8 && B[2] == 0xFF) return u"JPEG";
  if (B.size() >= 6 && (std::memcmp(B.data(), "GIF87a", 6) == 0 || std::memcmp(B.data(), "GIF89a", 6) == 0)) return u"GIF";
  if (B.size() >= 2 && B[0] == 'B' && B[1] == 'M') return u"BMP";
  return nullptr;
}

// The PNG of a pixel bitmap (rows top first, Stride bytes apart), or empty when its format is
// not one of the plain ones or its rows are not all there.
TBytes PixelBitmapPNG(int32_t W, int32_t H, int32_t Stride, uint32_t Format, const uint8_t* P, int64_t Size) {
  IHtImageConverterRef Conv = THtDocumentConverter::ImageConverter();
  if (!Conv || W <= 0 || H <= 0 || int64_t(W) * H > fmx::ImagePixelBudget()) return TBytes();
  std::vector<uint32_t> Palette;
  int32_t Bits;
  switch (Format) {
    case 0x00030101: Bits = 1; break;
    case 0x00030402: Bits = 4; break;
    case 0x00030803: Bits = 8; break;
    case 0x00021005: case 0x00021006: case 0x00061007: Bits = 16; break;
    case 0x00021808: Bits = 24; break;
    case 0x00022009: case 0x0026200A: case 0x000E200B: Bits = 32; break;
    default: return TBytes();
  }
  if (Bits <= 8) {
    // The palette comes first: flags, count, ARGB entries.
    if (Size < 8) return TBytes();
    const uint32_t Count = U32(P + 4);
    if (Count > 256 || 8 + int64_t(Count) * 4 > Size) return TBytes();
    for (uint32_t i = 0; i < Count; ++i) Palette.push_back(U32(P + 8 + int64_t(i) * 4));
    P += 8 + int64_t(Count) * 4;
    Size -= 8 + int64_t(Count) * 4;
  }
  const int64_t RowBytes = (int64_t(W) * Bits + 7) / 8;
  if (Stride < RowBytes || int64_t(Stride) * (H - 1) + RowBytes > Size) return TBytes();
  THtBitmapData B(W, H, 32);
  for (int32_t y = 0; y < H; ++y) {
    const uint8_t* s = P + int64_t(y) * Stride;
    uint8_t* d = B.GetScanLine(y);
    for (int32_t x = 0; x < W; ++x) {
      uint32_t c;  // ARGB
      switch (Bits) {
        case 1: case 4: case 8: {
          const int64_t bit = int64_t(x) * Bits;
          const uint32_t i = (s[bit >> 3] >> (8 - Bits - (bit & 7))) & ((1u << Bits) - 1);
          c = i < Palette.size() ? Palette[i] : 0xFF000000u;
          break;
        }
        case 16: {
          const uint32_t v = uint32_t(s[x * 2]) | uint32_t(s[x * 2 + 1]) << 8;
          uint32_t r, g, b, a = 0xFF;
          if (Format == 0x00021006) {
            r = (v >> 11 & 31) * 255 / 31, g = (v >> 5 & 63) * 255 / 63, b = (v & 31) * 255 / 31;
          } else {
            r = (v >> 10 & 31) * 255 / 31, g = (v >> 5 & 31) * 255 / 31, b = (v & 31) * 255 / 31;
            if (Format == 0x00061007) a = (v & 0x8000) ? 0xFF : 0;
          }
          c = a << 24 | r << 16 | g << 8 | b;
          break;
        }
        case 24: c = 0xFF000000u | uint32_t(s[x * 3 + 2]) << 16 | uint32_t(s[x * 3 + 1]) << 8 | s[x * 3]; break;
        default: {
          c = U32(s + int64_t(x) * 4);
          if (Format == 0x00022009) c |= 0xFF000000u;
          else if (Format == 0x000E200B) {
            // Premultiplied: the colour divided by its alpha.
            const uint32_t a = c >> 24;
            auto un = [a](uint32_t v) { return a == 0 ? 0u : std::min<uint32_t>(255, (v * 255 + a / 2) / a); };
            c = a << 24 | un(c >> 16 & 0xFF) << 16 | un(c >> 8 & 0xFF) << 8 | un(c & 0xFF);
          }
          break;
        }
      }
      d[x * 4] = uint8_t(c), d[x * 4 + 1] = uint8_t(c >> 8), d[x * 4 + 2] = uint8_t(c >> 16), d[x * 4 + 3] = uint8_t(c >> 24);
    }
  }
  TBytes Png;
  if (!Conv->EncodePNG(B, Png)) Png.clear();
  return Png;
}

// The number of the root element's attribute Name, or 0.
double RootNumber(const String& Svg, const char16_t* Name, int Index) {
  const size_t End = Svg.find(u'>');
  const size_t At = Svg.find(Name);
  if (At == String::npos || At > End) return 0;
  size_t p = Svg.find(u'"', At) + 1;
  for (int i = 0; i < Index; ++i) p = Svg.find(u' ', p) + 1;
  double v = 0, sign = 1;
  if (p < Svg.size() && Svg[p] == u'-') sign = -1, ++p;
  while (p < Svg.size() && Svg[p] >= u'0' && Svg[p] <= u'9') v = v * 10 + (Svg[p++] - u'0');
  return sign * v;
}

}  // namespace

// --- the record loop ---

void THtEMFImage::PlayEMFPlus(TMetafileRecord& Rec, int64_t Size) {
  InGetDC = false;
  const int64_t End = std::min(Rec.Position() + Size, Rec.Size());
  while (Rec.Position() < End) {
    const int64_t At = Rec.Position();
    const uint32_t TF = Rec.ReadU32();
    const uint32_t Len = Rec.ReadU32();
    if (Len < 8) throw EHtOfficeException("Incorrect EMFPlus: zero length record");
    const uint16_t Type = uint16_t(TF), Flags = uint16_t(TF >> 16);
    // The record's bytes alone, its header included.
    TMetafileRecord R(Rec.Data() + At, std::min<int64_t>(Len, End - At));
    R.SetPosition(8);
    PlayPlusRecord(Type, Flags, R);
    CheckBudget();
    Rec.SetPosition(At + Len);
  }
}

void THtEMFImage::PlayPlusRecord(uint16_t Type, uint16_t Flags, TMetafileRecord& Rec) {
  switch (Type) {
    case EmfPlusObject: PlusObject(Flags, Rec); break;
    case EmfPlusFillRects: PlusFillRects(Flags, Rec); break;
    case EmfPlusDrawRects: PlusDrawRects(Flags, Rec); break;
    case EmfPlusFillPolygon: PlusFillPolygon(Flags, Rec); break;
    case EmfPlusFillEllipse: PlusFillEllipse(Flags, Rec); break;
    case EmfPlusFillPath: PlusFillPath(Flags, Rec); break;
    case EmfPlusDrawImage: PlusDrawImage(Flags, Rec); break;
    case EmfPlusDrawImagePoints: PlusDrawImagePoints(Flags, Rec); break;
    case EmfPlusDrawString: PlusDrawString(Flags, Rec); break;
    case EmfPlusGetDC: InGetDC = true; break;
    case EmfPlusSetWorldTransform: PlusSetWorldTransform(Flags, Rec); break;
    case EmfPlusResetWorldTransform: PlusTransform.Reset(); break;
    case EmfPlusMultiplyWorldTransform: PlusMultiplyWorldTransform(Flags, Rec); break;
    case EmfPlusScaleWorldTransform: PlusScaleWorldTransform(Flags, Rec); break;
    case EmfPlusSetPageTransform: PlusSetPageTransform(Flags, Rec); break;
    default: break;
  }
}

// --- objects ---

void THtEMFImage::PlusObject(uint16_t Flags, TMetafileRecord& Rec) {
  const uint8_t Id = uint8_t(Flags & 0xFF);
  const uint8_t ObjectType = uint8_t(Flags >> 8 & 0x7F);
  const bool Continued = (Flags & 0x8000) != 0;
  if (Id >= PlusObjects.size()) PlusObjects.resize(size_t(Id) + 1);
  const uint32_t DataSize = Rec.ReadU32();
  if (Continued) {
    // A piece of an object spread over several records: the pieces are joined, within the
    // declared total and the bytes present, until the record without the continue flag.
    const uint32_t Total = Rec.ReadU32();
    if (FPlusPending.Id != Id || FPlusPending.ObjectType != ObjectType) {
      FPlusPending = TPlusPending();
      FPlusPending.Id = Id;
      FPlusPending.ObjectType = ObjectType;
      FPlusPending.Total = Total;
    }
    TPlusPending& P = FPlusPending;
    const int64_t Room = int64_t(P.Total) - int64_t(P.Data.size());
    const int64_t n = std::min<int64_t>({int64_t(DataSize) - 4, Rec.Left(), Room});
    if (n > 0) P.Data.insert(P.Data.end(), Rec.Current(), Rec.Current() + n);
    return;
  }
  TBytes Data;
  if (FPlusPending.Id == Id && FPlusPending.ObjectType == ObjectType) {
    // The last piece.
    Data = std::move(FPlusPending.Data);
    const int64_t Room = int64_t(FPlusPending.Total) - int64_t(Data.size());
    const int64_t n = std::min<int64_t>({int64_t(DataSize), Rec.Left(), Room});
    if (n > 0) Data.insert(Data.end(), Rec.Current(), Rec.Current() + n);
    FPlusPending = TPlusPending();
  } else {
    Data = Rec.ReadBytes(DataSize);
  }
  PlusStoreObject(Id, ObjectType, std::move(Data));
}

void THtEMFImage::PlusStoreObject(uint8_t Id, uint8_t ObjectType, TBytes&& Data) {
  TEmfPlusObject& O = PlusObjects[Id];
  switch (ObjectType) {
    case otBrush: case otPen: case otPath: case otFont: O.Data = std::move(Data); break;
    case otImage: PlusReadImage(O, Data); break;
    default: break;  // regions, string formats, image attributes, line caps
  }
}

void THtEMFImage::PlusReadImage(TEmfPlusObject& O, const TBytes& Data) {
  TMetafileRecord R(Data.data(), int64_t(Data.size()));
  R.Skip(4);  // graphics version
  const uint32_t ImageType = R.ReadU32();
  if (ImageType == 1) {
    const int32_t W = R.ReadI32(), H = R.ReadI32(), Stride = R.ReadI32();
    const uint32_t Format = R.ReadU32(), DataType = R.ReadU32();
    O.Svg.clear();
    O.MediaType = u"PNG";
    if (DataType == 0) {
      // Pixels: encoded as the PNG the drawing records show.
      O.Data = PixelBitmapPNG(W, H, Stride, Format, R.Current(), R.Left());
      return;
    }
    // A picture file, under the type its signature names; a BMP file's DIB as PNG or GIF.
    TBytes File = R.ReadBytes(R.Left());
    const char16_t* Type = SignatureType(File);
    O.Data.clear();
    if (!Type) return;
    if (Type[0] == u'B') {
      if (File.size() < 14 + 40) return;
      rtl::TPointerStream ST(File.data() + 14, int64_t(File.size()) - 14);
      if (!DIBPixelsPresent(ST)) return;
      const int32_t DibH = int32_t(U32(File.data() + 14 + 8));
      if (IHtImageConverterRef Conv = THtDocumentConverter::ImageConverter()) {
        THtBitmapData B(0, 0, 24);
        LoadMetafileDIB(B, ST, DibH > 0);
        if (Conv->EncodePNG(B, O.Data)) return;
      }
      ST.SetPosition(0);
      THtGifImage::ConvertDIB(ST, O.Data, DibH > 0, false);
      O.MediaType = u"GIF";
      return;
    }
    O.Data = std::move(File);
    O.MediaType = Type;
    return;
  }
  // A metafile: WMF (placeable or not), EMF or EMF+, played by this player.
  const uint32_t MetafileType = R.ReadU32();
  const uint32_t M = R.ReadU32();
  if (MetafileType < 1 || MetafileType > 5) return;
  TBytes Bytes;
  if (MetafileType == 2) {
    // The size of a placeable WMF counts the metafile after its placeable header, which is
    // kept to a whole number of 32-bit words: 22 bytes and two bytes of padding.
    Bytes = R.ReadBytes(int64_t(M) + 24);
    if (Bytes.size() >= 28 && Bytes[22] == 0 && Bytes[23] == 0 && Bytes[24] == 1 && Bytes[25] == 0)
      Bytes.erase(Bytes.begin() + 22, Bytes.begin() + 24);
  } else {
    Bytes = R.ReadBytes(M);
  }
  O.Svg.clear();
  if (NestDepth >= kMaxMetafileNesting) return;
  rtl::TPointerStream S(Bytes.data(), int64_t(Bytes.size()));
  THtEMFImage Nested(S);
  Nested.SkipGraphics = SkipGraphics;
  Nested.NestDepth = NestDepth + 1;
  // One budget for the picture and every picture inside it; ids stay unique across them.
  Nested.TextBudget = TextBudget - int64_t(Body ? Body->TotalLength() : 0) - int64_t(Defs.size()) - FNestedText;
  Nested.IdCounter = IdCounter;
  if (Nested.TextBudget <= 0) return;
  O.Svg = Nested.AsSVG(TRect(), String());
  FNestedText += int64_t(O.Svg.size());
  IdCounter = std::max(IdCounter, Nested.IdCounter);
}

// --- images ---

void THtEMFImage::PlusImageElement(const TEmfPlusObject& O, double X, double Y, double W, double H) {
  TFastString& B = *Body;
  B.Add(u"<image x=\"").Add(int64_t(MetafileRound(X))).Add(u"\" y=\"").Add(int64_t(MetafileRound(Y)));
  B.Add(u"\" width=\"").Add(int64_t(MetafileRound(W))).Add(u"\" height=\"").Add(int64_t(MetafileRound(H)));
  B.Add(u"\" xlink:href=\"data:image/").Add(O.MediaType).Add(u";base64,");
  B.Add(EscapeAttributeValue(EncodeBase64(O.Data))).Add(u"\"/>");
}

void THtEMFImage::PlusDrawImage(uint16_t Flags, TMetafileRecord& Rec) {
  const uint8_t Id = uint8_t(Flags & 0xFF);
  if (Id >= PlusObjects.size()) return;
  Rec.Skip(28);  // data size, image attributes, source unit, source rectangle
  float x, y, w, h;
  if (Flags & 0x4000) {
    x = Rec.ReadI16(), y = Rec.ReadI16(), w = Rec.ReadI16(), h = Rec.ReadI16();
  } else {
    x = Rec.ReadFloat(), y = Rec.ReadFloat(), w = Rec.ReadFloat(), h = Rec.ReadFloat();
  }
  const TEmfPlusObject& O = PlusObjects[Id];
  if (!O.Svg.empty() || O.Data.empty()) return;
  // The rectangle is placed by the world transform, as every other EMF+ coordinate.
  const TPointF A = PlusMap(x, y), C = PlusMap(x + w, y + h);
  PlusImageElement(O, std::min(A.X, C.X), std::min(A.Y, C.Y), std::fabs(double(C.X) - A.X), std::fabs(double(C.Y) - A.Y));
}

void THtEMFImage::PlusDrawImagePoints(uint16_t Flags, TMetafileRecord& Rec) {
  const uint8_t Id = uint8_t(Flags & 0xFF);
  if (Id >= PlusObjects.size()) return;
  Rec.Skip(28 + 4);  // data size, image attributes, source unit, source rectangle, point count
  double L, T, Rt, Bm;
  if (Flags & 0x0800) {
    const int16_t x0 = Rec.ReadI16(), y0 = Rec.ReadI16(), x1 = Rec.ReadI16();
    Rec.Skip(2);
    Rec.Skip(2);
    const int16_t y2 = Rec.ReadI16();
    L = x0, T = y0, Rt = double(x0) + x1, Bm = double(y0) + y2;
  } else if (Flags & 0x4000) {
    const int16_t x0 = Rec.ReadI16(), y0 = Rec.ReadI16(), x1 = Rec.ReadI16();
    Rec.Skip(2);
    Rec.Skip(2);
    const int16_t y2 = Rec.ReadI16();
    L = x0, T = y0, Rt = x1, Bm = y2;
  } else {
    const float x0 = Rec.ReadFloat(), y0 = Rec.ReadFloat(), x1 = Rec.ReadFloat();
    Rec.Skip(4);
    Rec.Skip(4);
    const float y2 = Rec.ReadFloat();
    L = MetafileRound(x0), T = MetafileRound(y0), Rt = MetafileRound(x1), Bm = MetafileRound(y2);
  }
  const TPointF A = PlusMap(float(L), float(T)), C = PlusMap(float(Rt), float(Bm));
  const TPointF Bp = PlusMap(float(Rt), float(T)), D = PlusMap(float(L), float(Bm));
  const double RL = std::min({A.X, C.X, Bp.X, D.X}), RT = std::min({A.Y, C.Y, Bp.Y, D.Y});
  const double RR = std::max({A.X, C.X, Bp.X, D.X}), RB = std::max({A.Y, C.Y, Bp.Y, D.Y});
  const TEmfPlusObject& O = PlusObjects[Id];
  if (O.Svg.empty()) {
    PlusImageElement(O, RL, RT, RR - RL, RB - RT);
    return;
  }
  // A nested metafile: its drawing as a group placed on the rectangle, scaled by the width
  // ratio. Its own coordinates start at its view box's corner.
  double VW = RootNumber(O.Svg, u"viewbox=", 2);
  if (VW == 0) VW = RootNumber(O.Svg, u" width=", 0);
  if (VW == 0) return;  // a picture without a width has no scale
  const double S = (RR - RL) / std::fabs(VW);
  if (!std::isfinite(S)) return;
  const double VX = RootNumber(O.Svg, u"viewbox=", 0), VY = RootNumber(O.Svg, u"viewbox=", 1);
  const size_t Open = O.Svg.find(u'>');
  const size_t Close = O.Svg.rfind(u"</svg>");
  if (Open == String::npos || Close == String::npos || Close <= Open) return;
  TFastString& B = *Body;
  const String Scale = FloatToShortStr(S, 4);
  B.Add(u"<g transform=\"translate(").Add(int64_t(MetafileRound(RL - VX * S))).Add(u", ");
  B.Add(int64_t(MetafileRound(RT - VY * S))).Add(u") scale(").Add(Scale).Add(u", ").Add(Scale).Add(u")\">");
  B.Add(StringView(O.Svg).substr(Open + 1, Close - Open - 1)).Add(u"</g>");
}

}  // namespace qv
