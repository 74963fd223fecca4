// The bitmap records of enhanced metafiles: EMR_BITBLT and EMR_STRETCHBLT (bitmaps and pattern
// blits) and EMR_STRETCHDIBITS, whose SRCPAINT and SRCAND pairs become one picture with
// transparency. Offsets and sizes are checked against the record before any byte is read.
#include <algorithm>

#include "canvas/bitmap_data.h"
#include "canvas/dib_reader.h"
#include "canvas/document_converter.h"
#include "canvas/gif_image.h"
#include "foundation/checksums.h"
#include "markup/attributes.h"
#include "markup/colour_values.h"
#include "office/metafile/metafile_image.h"

namespace qv {

namespace {

constexpr uint32_t kSRCPAINT = 0x00EE, kSRCAND = 0x0088;

// The fields of an EMR_STRETCHDIBITS record.
struct TStretchDIBits {
  int32_t XDest, YDest, OffBmi, CbBmi, OffBits, CbBits, CxDest, CyDest;
  uint32_t Rop;
};

TStretchDIBits ReadStretchDIBits(TMetafileRecord& Rec) {
  TStretchDIBits r;
  Rec.SetPosition(8 + 16);  // header, bounds
  r.XDest = Rec.ReadI32();
  r.YDest = Rec.ReadI32();
  Rec.Skip(16);  // source x, y, width, height
  r.OffBmi = Rec.ReadI32();
  r.CbBmi = Rec.ReadI32();
  r.OffBits = Rec.ReadI32();
  r.CbBits = Rec.ReadI32();
  Rec.Skip(4);  // colour usage
  r.Rop = Rec.ReadU32();
  r.CxDest = Rec.ReadI32();
  r.CyDest = Rec.ReadI32();
  return r;
}

// Whether Count bytes at Offset lie inside the record.
bool Inside(const TMetafileRecord& Rec, int64_t Offset, int64_t Count) {
  return Offset >= 0 && Count >= 0 && Offset <= Rec.Size() && Count <= Rec.Size() - Offset;
}

// The bitmap's info header (and palette) and its pixels joined into one packed DIB, or empty
// when the record does not hold them.
TBytes PackedDIB(const TMetafileRecord& Rec, int64_t OffBmi, int64_t CbBmi, int64_t OffBits, int64_t CbBits) {
  if (CbBmi < 40 || !Inside(Rec, OffBmi, CbBmi) || !Inside(Rec, OffBits, CbBits)) return TBytes();
  TBytes d(Rec.Data() + OffBmi, Rec.Data() + OffBmi + CbBmi);
  d.insert(d.end(), Rec.Data() + OffBits, Rec.Data() + OffBits + CbBits);
  return d;
}

uint32_t HeaderCompression(const TBytes& Packed) {
  return uint32_t(Packed[16]) | uint32_t(Packed[17]) << 8 | uint32_t(Packed[18]) << 16 | uint32_t(Packed[19]) << 24;
}

int32_t HeaderHeight(const TBytes& Packed) {
  return int32_t(uint32_t(Packed[8]) | uint32_t(Packed[9]) << 8 | uint32_t(Packed[10]) << 16 | uint32_t(Packed[11]) << 24);
}

// A mask of direct colours as one byte a pixel, its first component: masks are grey.
void MaskToGrey(THtBitmapData& M) {
  const int32_t Step = M.PixelBits() / 8;
  if (Step < 2 || M.Width() <= 0 || M.Height() <= 0) return;
  auto rows = MakeSharedBytes(size_t(int64_t(M.Width()) * M.Height()));
  for (int32_t y = 0; y < M.Height(); ++y) {
    const uint8_t* s = M.GetScanLine(y);
    uint8_t* d = rows->data() + int64_t(y) * M.Width();
    for (int32_t x = 0; x < M.Width(); ++x) d[x] = s[int64_t(x) * Step];
  }
  M.SetData(rows, M.Width(), M.Height(), 8);
}

// The rows come top row first when the header's height and the destination height agree in
// sign.
bool FlipRows(const TBytes& Packed, int32_t CyDest) { return (HeaderHeight(Packed) < 0) == (CyDest < 0); }

}  // namespace

void THtEMFImage::EmfStretchDIBits(TMetafileRecord& Rec) {
  FlushPath(true, true);
  const int64_t Params = (Rec.Data() - FEMFData) + 8;
  const TStretchDIBits R = ReadStretchDIBits(Rec);
  const uint32_t Op = R.Rop >> 16;
  if (Op == kSRCPAINT && PossibleMask.Position != Params) {
    // A possible mask of the next record; one remembered before it is a picture of its own.
    DrawPossibleMask();
    PossibleMask.Position = Params;
    PossibleMask.BmiOffset = R.OffBmi;
    PossibleMask.BitsOffset = R.OffBits;
    PossibleMask.BitsSize = R.CbBits;
    PossibleMask.DestWidth = R.CxDest;
    PossibleMask.DestHeight = R.CyDest;
    PossibleMask.RecordSize = Rec.Size();
    return;
  }
  const bool Masked = Op == kSRCAND && PossibleMask.Position > 0 && PossibleMask.DestWidth == R.CxDest;
  if (!Masked) DrawPossibleMask();
  DrawStretchDIBits(Rec, Masked);
  // A mask that made a picture transparent is used up.
  if (Masked) PossibleMask.Position = -1;
}

void THtEMFImage::DrawPossibleMask() {
  if (PossibleMask.Position <= 0 || !FEMFData) return;
  const int64_t Start = PossibleMask.Position - 8;
  PossibleMask.Position = -1;
  if (Start < 0 || Start > FEMFSize) return;
  TMetafileRecord Rec(FEMFData + Start, std::min(PossibleMask.RecordSize, FEMFSize - Start));
  DrawStretchDIBits(Rec, false);
}

void THtEMFImage::DrawStretchDIBits(TMetafileRecord& Rec, bool WithMask) {
  const TStretchDIBits R = ReadStretchDIBits(Rec);
  // The header's compression: a JPEG or PNG picture is the file itself.
  if (Inside(Rec, R.OffBmi, 40)) {
    Rec.SetPosition(int64_t(R.OffBmi) + 16);
    const uint32_t Compression = Rec.ReadU32();
    if (Compression == 4 || Compression == 5) {
      if (!Inside(Rec, R.OffBits, R.CbBits)) return;
      Rec.SetPosition(R.OffBits);
      DrawEncodedImage(Compression == 4 ? u"JPEG" : u"PNG", Rec.ReadBytes(R.CbBits));
      return;
    }
  }
  const TBytes Packed = PackedDIB(Rec, R.OffBmi, R.CbBmi, R.OffBits, R.CbBits);
  if (Packed.empty()) return;
  rtl::TPointerStream ST(Packed.data(), int64_t(Packed.size()));
  // A bitmap whose pixels are not in the record is left out.
  if (!DIBPixelsPresent(ST)) return;
  const bool Flip = FlipRows(Packed, R.CyDest);
  const char16_t* Type = u"GIF";
  TBytes Encoded;
  if (IHtImageConverterRef Conv = THtDocumentConverter::ImageConverter()) {
    THtBitmapData Bitmap(0, 0, 24);
    LoadMetafileDIB(Bitmap, ST, Flip);
    if (WithMask && FEMFData) {
      // The remembered record's bitmap, read within its own record, gives the alpha.
      const int64_t Start = PossibleMask.Position - 8;
      if (Start >= 0 && Start <= FEMFSize) {
        TMetafileRecord MRec(FEMFData + Start, std::min(PossibleMask.RecordSize, FEMFSize - Start));
        const TStretchDIBits M = ReadStretchDIBits(MRec);
        const TBytes MaskPacked = PackedDIB(MRec, M.OffBmi, M.CbBmi, M.OffBits, M.CbBits);
        if (!MaskPacked.empty() && HeaderCompression(MaskPacked) != 4 && HeaderCompression(MaskPacked) != 5) {
          rtl::TPointerStream MS(MaskPacked.data(), int64_t(MaskPacked.size()));
          if (DIBPixelsPresent(MS)) {
            THtBitmapData Mask(0, 0, 8);
            Mask.LoadfromDIB(MS, nullptr, 8, FlipRows(MaskPacked, M.CyDest));
            MaskToGrey(Mask);
            Bitmap.Convertto32(nullptr);
            Bitmap.ApplyMask(Mask);
          }
        }
      }
    }
    if (Conv->EncodePNG(Bitmap, Encoded)) Type = u"PNG";
  }
  if (Type[0] == u'G') {
    ST.SetPosition(0);
    THtGifImage::ConvertDIB(ST, Encoded, Flip, false);
  }
  const auto sum = [](int32_t a, int32_t b) { return int32_t(std::clamp<int64_t>(int64_t(a) + b, INT32_MIN, INT32_MAX)); };
  const TPoint P1 = LogicalToDevice(TPoint(R.XDest, R.YDest));
  const TPoint P2 = LogicalToDevice(TPoint(sum(R.XDest, R.CxDest), sum(R.YDest, R.CyDest)));
  TFastString& B = *Body;
  B.Add(u"<image x=\"").Add(int64_t(std::min(P1.X, P2.X))).Add(u"\" y=\"").Add(int64_t(std::min(P1.Y, P2.Y)));
  B.Add(u"\" width=\"").Add(std::abs(int64_t(P2.X) - P1.X)).Add(u"\" height=\"").Add(std::abs(int64_t(P2.Y) - P1.Y));
  B.Add(u"\" xlink:href=\"data:image/").Add(Type).Add(u";base64,");
  B.Add(EscapeAttributeValue(EncodeBase64(Encoded))).Add(u"\"/>");
}

void THtEMFImage::EmfBitBlt(TMetafileRecord& Rec, bool Stretch) {
  FlushPath(true, true);
  Rec.Skip(16);  // bounds
  const int32_t X = Rec.ReadI32(), Y = Rec.ReadI32(), W = Rec.ReadI32(), H = Rec.ReadI32();
  const uint32_t Rop = Rec.ReadU32();
  Rec.Skip(8 + 24 + 4 + 4);  // source x and y, source transform, background colour, colour usage
  const int32_t OffBmi = Rec.ReadI32(), CbBmi = Rec.ReadI32(), OffBits = Rec.ReadI32(), CbBits = Rec.ReadI32();
  if (Stretch) Rec.Skip(8);  // source width and height
  if (OffBmi != 0) {
    if (!Inside(Rec, OffBmi, 40)) return;
    Rec.SetPosition(int64_t(OffBmi) + 16);
    const uint32_t Compression = Rec.ReadU32();
    if (Compression == 4 || Compression == 5) {
      if (!Inside(Rec, OffBits, CbBits)) return;
      Rec.SetPosition(OffBits);
      DrawEncodedImage(Compression == 4 ? u"JPEG" : u"PNG", Rec.ReadBytes(CbBits));
      return;
    }
    TBytes Packed = PackedDIB(Rec, OffBmi, CbBmi, OffBits, CbBits);
    if (Packed.empty()) return;
    const TBytes Source = Packed;
    rtl::TPointerStream ST(Source.data(), int64_t(Source.size()));
    DrawDIB(X, Y, W, H, ST, Packed);
    return;
  }
  // A pattern blit fills its rectangle with a colour the raster operation names.
  uint32_t Color;
  switch (Rop >> 16) {
    case 0x0000: Color = 0xFF000000u; break;
    case 0x00F0: case 0x00FB: Color = BrushFillColor(State); break;
    case 0x00FF: Color = 0xFFFFFFFFu; break;
    default: return;
  }
  if (Color == 0) return;  // a pattern of the null brush
  // The rectangle is mapped as every other coordinate of the record is.
  const auto sum = [](int32_t a, int32_t b) { return int32_t(std::clamp<int64_t>(int64_t(a) + b, INT32_MIN, INT32_MAX)); };
  const TPoint P1 = LogicalToDevice(TPoint(X, Y)), P2 = LogicalToDevice(TPoint(sum(X, W), sum(Y, H)));
  TFastString& B = *Body;
  B.Add(u"<rect x=\"").Add(int64_t(std::min(P1.X, P2.X))).Add(u"\" y=\"").Add(int64_t(std::min(P1.Y, P2.Y)));
  B.Add(u"\" width=\"").Add(std::abs(int64_t(P2.X) - P1.X)).Add(u"\" height=\"").Add(std::abs(int64_t(P2.Y) - P1.Y));
  B.Add(u"\"  fill=\"").Add(ColorToHTML(Color)).Add(u"\"/>");
}

}  // namespace qv
