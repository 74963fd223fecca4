#include "formats/pdf/pdf_image.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "canvas/document_converter.h"
#include "fmx/image_limits.h"
#include "fmx/png_writer.h"
#include "formats/pdf/pdf_document.h"
#include "formats/pdf/pdf_output.h"
#include "formats/pdf/pdf_processor.h"
#include "foundation/checksums.h"
#include "foundation/fast_string.h"
#include "markup/attributes.h"
#include "markup/colour_values.h"
#include "office/image_converter.h"

namespace qv {

namespace {

IHtImageConverter* Converter() { return THtDocumentConverter::ImageConverter().get(); }

bool Contains(const String& S, StringView Part) { return S.find(Part) != String::npos; }

// The Decode array's numbers, or none when it holds fewer than Count pairs.
std::vector<double> DecodeNumbers(TPDFDictionary& D, int32_t Count) {
  std::vector<double> R;
  auto* A = dynamic_cast<TPDFArray*>(D.GetValue(u"Decode"));
  if (!A || A->Count() < 2 * Count) return R;
  for (int32_t i = 0; i < 2 * Count; ++i) {
    TPDFObject* It = A->Items(i);
    const double v = It ? It->GetAsNumber() : 0;
    R.push_back(std::isfinite(v) ? v : 0);
  }
  return R;
}

// The sample of Bits bits at bit offset Bit of the row, the first in the high bits.
inline uint32_t Sample(const uint8_t* Row, int64_t Bit, int32_t Bits) {
  switch (Bits) {
    case 8: return Row[Bit >> 3];
    case 16: return uint32_t(Row[Bit >> 3]) << 8 | Row[(Bit >> 3) + 1];
    default: return (Row[Bit >> 3] >> (8 - Bits - int32_t(Bit & 7))) & ((1u << Bits) - 1);
  }
}

bool AllClear(const THtBitmapData& B) {
  if (B.PixelBits() != 32) return false;
  for (int32_t y = 0; y < B.Height(); ++y) {
    const uint8_t* Row = B.GetScanLine(y);
    for (int32_t x = 0; x < B.Width(); ++x)
      if (Row[int64_t(x) * 4 + 3] != 0) return false;
  }
  return true;
}

// The engine smooths every picture it draws enlarged, while a PDF image is shown with its pixels as
// they are unless it asks for interpolation. A tiny picture is therefore stored enlarged by a
// whole factor, each pixel a block of equal pixels, so that smoothing reaches only the rims of the
// blocks. The enlarged side stays within EnlargedSide.
constexpr int32_t TinySide = 64, EnlargedSide = 512;

void EnlargeByWholePixels(THtBitmapData& B) {
  const int32_t W = B.Width(), H = B.Height(), Bits = B.PixelBits();
  if (W <= 0 || H <= 0 || std::max(W, H) >= TinySide || (Bits != 8 && Bits != 24 && Bits != 32)) return;
  const int32_t K = EnlargedSide / std::max(W, H);
  if (K < 2) return;
  const int32_t NW = W * K, NH = H * K, Bytes = Bits / 8;
  const int32_t Stride = THtBitmapData::CalcStride(NW, Bits);
  TSharedBytes Rows = MakeSharedBytes(size_t(Stride) * size_t(NH));
  for (int32_t y = 0; y < H; ++y) {
    const uint8_t* S = B.GetScanLine(y);
    uint8_t* D = Rows->data() + size_t(y) * size_t(K) * size_t(Stride);
    for (int32_t x = 0; x < NW; ++x) std::memcpy(D + size_t(x) * size_t(Bytes), S + size_t(x / K) * size_t(Bytes), size_t(Bytes));
    for (int32_t r = 1; r < K; ++r) std::memcpy(D + size_t(r) * size_t(Stride), D, size_t(Stride));
  }
  B.SetData(Rows, NW, NH, Bits);
}

String Num2(double v) {
  TFastString S(32);
  S.Add(ClampToPage(v), 2, true);
  return S.AsString();
}

}  // namespace

// ---- the image ----

TPDFImage::TPDFImage(TPDFStreamObject* AStream, TPDFDictionary* AResources, TPDFDocument* ADocument)
    : Stream(AStream), Document(ADocument), Resources(AResources) {
  TPDFDictionary* D = Stream ? Stream->Dictionary.get() : nullptr;
  if (!D) return;
  Width = D->GetInteger(u"Width", 0);
  Height = D->GetInteger(u"Height", 0);
  BitsPerComponent = D->GetInteger(u"BitsPerComponent", 8);
  TPDFObject* P = D->GetValue(u"DecodeParms");
  auto* PD = dynamic_cast<TPDFDictionary*>(P);
  if (auto* PA = dynamic_cast<TPDFArray*>(P))
    for (int32_t i = 0; !PD && i < PA->Count(); ++i) PD = dynamic_cast<TPDFDictionary*>(PA->Items(i));
  if (PD && PD->HasKey(u"BitsPerComponent")) BitsPerComponent = PD->GetInteger(u"BitsPerComponent", BitsPerComponent);
  TPDFObject* F = D->GetValue(u"Filter");
  if (auto* FA = dynamic_cast<TPDFArray*>(F)) {
    TPDFObject* Last = FA->Count() > 0 ? FA->Items(FA->Count() - 1) : nullptr;
    Filter = Last ? Last->GetAsText() : String();
  } else if (dynamic_cast<TPDFNameObject*>(F)) {
    Filter = F->GetAsText();
  }
  if (TPDFObject* V = D->GetValue(u"ColorSpace")) {
    if (Resources && dynamic_cast<TPDFNameObject*>(V))
      if (auto* Spaces = dynamic_cast<TPDFDictionary*>(Resources->GetValue(u"ColorSpace")))
        if (TPDFObject* Named = Spaces->GetValue(V->GetAsText())) V = Named;
    ColorSpace = CreateColorSpace(Document, V);
  } else if (BitsPerComponent != 1 && BitsPerComponent != 4 && !IsImageMask()) {
    ColorSpace = CreateColorSpace(Document, nullptr, pcsDeviceRGB);
  } else {
    ColorSpace = CreateColorSpace(Document, nullptr, pcsDeviceGray);
  }
  // A stencil mask is one bit a sample, whatever the dictionary says.
  if (IsImageMask()) BitsPerComponent = 1;
  Components = IsImageMask() ? 1 : ColorSpace->InComponentCount();
}

bool TPDFImage::IsImageMask() const {
  return Stream && Stream->Dictionary && Stream->Dictionary->GetString(u"ImageMask") == u"true";
}

bool TPDFImage::Interpolated() const {
  return Stream && Stream->Dictionary && Stream->Dictionary->GetString(u"Interpolate") == u"true";
}

bool TPDFImage::Indexed() const { return dynamic_cast<TPDFIndexedColorSpace*>(ColorSpace.get()) != nullptr; }

bool TPDFImage::HasMask() const {
  TPDFDictionary* D = Stream ? Stream->Dictionary.get() : nullptr;
  return D && (D->GetValue(u"Mask") || D->GetValue(u"SMask"));
}

THtBitmapData& TPDFImage::GetBitmap() {
  if (!Bitmap) Bitmap = std::make_unique<THtBitmapData>(0, 0, 24);
  return *Bitmap;
}

bool TPDFImage::UnpackSamples() {
  TPDFDictionary& D = *Stream->Dictionary;
  const int32_t Bits = BitsPerComponent;
  const int32_t N = Components;
  if (Width <= 0 || Height <= 0 || N <= 0 || N > TPDFColorSpace::MaxComponents) return false;
  if (Bits != 1 && Bits != 2 && Bits != 4 && Bits != 8 && Bits != 16) return false;
  if (int64_t(Width) * Height > fmx::ImagePixelBudget()) return false;
  const int64_t RowBits = int64_t(Width) * N * Bits;
  const int64_t RowBytes = (RowBits + 7) / 8;
  const int64_t Needed = RowBytes * Height;
  // Short data is padded, but never by more than a few times what the file holds.
  if (int64_t(Data.size()) < Needed) {
    if (Needed > 4 * int64_t(Data.size()) + 65536) return false;
    Data.resize(size_t(Needed), 0);
  }
  const bool Mask = IsImageMask();
  const bool IsIndexed = !Mask && Indexed();
  const bool Lab = dynamic_cast<TPDFLabColorSpace*>(ColorSpace.get()) != nullptr;
  const std::vector<double> Dec = Lab ? std::vector<double>() : DecodeNumbers(D, N);
  const uint32_t MaxValue = (1u << std::min(Bits, 8)) - 1;

  // A colour-key mask: the ranges of the samples that are not painted.
  FHasKeyAlpha = false;
  std::vector<uint32_t> Key;
  if (!Mask)
    if (auto* KA = dynamic_cast<TPDFArray*>(D.GetValue(u"Mask")); KA && KA->Count() >= 2 * N) {
      for (int32_t i = 0; i < 2 * N; ++i) {
        TPDFObject* It = KA->Items(i);
        const double v = It ? It->GetAsNumber() : 0;
        Key.push_back(uint32_t(std::clamp(std::round(v), 0.0, 65535.0)));
      }
      FHasKeyAlpha = true;
      FKeyAlpha.assign(size_t(int64_t(Width) * Height), 255);
    }

  auto Rows = MakeSharedBytes();
  if (N == 1 && Bits == 1 && !FHasKeyAlpha && (Mask || (!IsIndexed && ColorSpace->IsIdentity()))) {
    // Bilevel rows stay one bit a pixel; a falling Decode array inverts them.
    Rows->assign(Data.begin(), Data.begin() + Needed);
    if (!Dec.empty() && Dec[1] < Dec[0])
      for (uint8_t& b : *Rows) b = uint8_t(~b);
    GetBitmap().SetData(Rows, Width, Height, 1);
    return true;
  }
  // Everything else becomes 8-bit components: one (gray, indexed), three, or the first four
  // packed into 32 bits.
  const int32_t Out = N == 1 ? 1 : N == 3 ? 3 : 4;
  const int32_t Taken = std::min(N, 4);
  // A table per component from the (reduced) sample to its byte.
  uint8_t Table[4][256];
  for (int32_t c = 0; c < Taken; ++c)
    for (uint32_t v = 0; v <= MaxValue; ++v) {
      double Lo = 0, Hi = IsIndexed ? double(MaxValue) : 1.0;
      if (!Dec.empty()) Lo = Dec[size_t(2 * c)], Hi = Dec[size_t(2 * c + 1)];
      const double x = Lo + double(v) * (Hi - Lo) / double(MaxValue);
      Table[c][v] = IsIndexed ? uint8_t(std::clamp(std::round(x), 0.0, 255.0))
                              : uint8_t(std::lround(std::clamp(x, 0.0, 1.0) * 255));
    }
  const int64_t OutRow = int64_t(Width) * Out;
  if (Bits == 8 && N == Out && !FHasKeyAlpha) {
    // Whole bytes to whole bytes: the rows as they stand where every table maps a byte to
    // itself (the usual Decode array), else each byte through its component's table.
    bool Same = true;
    for (int32_t c = 0; c < N && Same; ++c)
      for (uint32_t v = 0; v < 256 && Same; ++v) Same = Table[c][v] == v;
    Data.resize(size_t(Needed));
    if (Same) {
      *Rows = std::move(Data);
    } else {
      Rows->resize(size_t(Needed));
      const uint8_t* S = Data.data();
      uint8_t* T = Rows->data();
      for (int64_t i = 0; i < Needed; i += N)
        for (int32_t c = 0; c < N; ++c) T[i + c] = Table[c][S[i + c]];
    }
    GetBitmap().SetData(Rows, Width, Height, Out * 8);
    return true;
  }
  Rows->assign(size_t(OutRow * Height), 0);
  for (int32_t y = 0; y < Height; ++y) {
    const uint8_t* S = Data.data() + int64_t(y) * RowBytes;
    uint8_t* T = Rows->data() + int64_t(y) * OutRow;
    int64_t Bit = 0;
    for (int32_t x = 0; x < Width; ++x) {
      bool Keyed = FHasKeyAlpha;
      for (int32_t c = 0; c < N; ++c, Bit += Bits) {
        const uint32_t v = Sample(S, Bit, Bits);
        if (Keyed && (v < Key[size_t(2 * c)] || v > Key[size_t(2 * c + 1)])) Keyed = false;
        if (c < Taken) T[int64_t(x) * Out + c] = Table[c][Bits == 16 ? v >> 8 : v];
      }
      if (Keyed) FKeyAlpha[size_t(int64_t(y) * Width + x)] = 0;
    }
  }
  GetBitmap().SetData(Rows, Width, Height, Out * 8);
  return true;
}

void TPDFImage::Decode() {
  Decoded = false;
  if (!Stream || !Stream->Dictionary) return;
  IHtImageConverter* Conv = Converter();
  if (Contains(Filter, u"DCTDecode")) {
    Kind = pikJPEG;
    if (!Conv) return;
    Data = Stream->GetData();
    Decoded = Conv->DecodeJPEG(Data, GetBitmap());
    Data.clear();
    if (!Decoded) return;
    // The codec gives opaque RGB (CMYK pictures converted, Adobe's inverted ones included); other
    // one- and three-component spaces still convert from what it gave.
    if (!ColorSpace->IsIdentity() && !Indexed()) {
      if (Components == 1) Bitmap->Convertto32(ColorSpace.get());
      if (Components == 3) {
        Bitmap->BGRtoRGB();
        Bitmap->Convertto32(ColorSpace.get());
      }
    }
    return;
  }
  if (Contains(Filter, u"JPXDecode")) {
    Kind = pikJPEG2000;
    if (!Conv) return;
    Data = Stream->GetData();
    if (!Conv->DecodeJPEG2000(Data)) {
      Data.clear();
      return;
    }
    // The codec gives 8-bit samples; the picture's own components decide the space when the
    // dictionary names none, and a channel beyond the space's (an alpha) is dropped.
    BitsPerComponent = 8;
    const int64_t Pixels = int64_t(Width) * Height;
    const int64_t N = Pixels > 0 && int64_t(Data.size()) % Pixels == 0 ? int64_t(Data.size()) / Pixels : 0;
    if (N < 1 || N > 4) {
      Data.clear();
      return;
    }
    if (!Stream->Dictionary->GetValue(u"ColorSpace")) {
      ColorSpace = CreateColorSpace(Document, nullptr, N == 1 ? pcsDeviceGray : N == 4 ? pcsDeviceCMYK : pcsDeviceRGB);
      Components = int32_t(N);
    } else if (N == Components + 1) {
      for (int64_t i = 0; i < Pixels; ++i)
        for (int32_t c = 0; c < Components; ++c) Data[size_t(i * Components + c)] = Data[size_t(i * N + c)];
      Data.resize(size_t(Pixels * Components));
    } else if (N != Components) {
      Data.clear();
      return;
    }
  } else if (Contains(Filter, u"CCITTFaxDecode") || Contains(Filter, u"CCF") || Contains(Filter, u"JBIG2Decode")) {
    Kind = Contains(Filter, u"JBIG2Decode") ? pikJBIG2 : pikCCITT;
    // The filter chain gives the decoded rows of one bit a pixel; data that is not the whole
    // raster was not decoded by it.
    Data = Stream->GetData();
    BitsPerComponent = 1;
    if (Width <= 0 || Height <= 0 || int64_t(Data.size()) < (int64_t(Width) + 7) / 8 * Height) {
      Data.clear();
      return;
    }
  } else if (Filter.empty() || Contains(Filter, u"FlateDecode") || Contains(Filter, u"LZWDecode") ||
             Contains(Filter, u"ASCII85Decode") || Contains(Filter, u"RunLengthDecode") || Filter == u"Fl" ||
             Filter == u"LZW" || Filter == u"A85" || Filter == u"RL" || Contains(Filter, u"ASCIIHexDecode") ||
             Filter == u"AHx") {
    Data = Stream->GetData();
  } else {
    return;
  }
  Decoded = UnpackSamples();
  Data.clear();
  Data.shrink_to_fit();
  if (!Decoded) return;
  THtBitmapData& B = *Bitmap;
  if (!IsImageMask()) {
    if (B.PixelBits() == 32 && dynamic_cast<TPDFDeviceCMYKColorSpace*>(ColorSpace.get()))
      B.CMYKtoRGBA();
    else if (!ColorSpace->IsIdentity() || (B.PixelBits() == 32 && Components != 4))
      B.Convertto32(ColorSpace.get());
    else if (B.PixelBits() == 24)
      B.BGRtoRGB();
  }
  if (FHasKeyAlpha) {
    if (B.PixelBits() != 32) B.Convertto32(nullptr);
    for (int32_t y = 0; y < B.Height(); ++y) {
      uint8_t* Row = B.GetScanLine(y);
      const uint8_t* A = FKeyAlpha.data() + int64_t(y) * B.Width();
      for (int32_t x = 0; x < B.Width(); ++x) Row[int64_t(x) * 4 + 3] = A[x];
    }
    FKeyAlpha.clear();
    FKeyAlpha.shrink_to_fit();
  }
}

bool TPDFImage::ApplyMask(TPDFDictionary* AResources) {
  if (!Decoded || !Bitmap) return false;
  TPDFDictionary& D = *Stream->Dictionary;
  bool Soft = false;
  TPDFObject* M = D.GetValue(u"Mask");
  if (!M) {
    M = D.GetValue(u"SMask");
    Soft = true;
  }
  if (!M) return false;
  if (dynamic_cast<TPDFArray*>(M)) return FHasKeyAlpha || Bitmap->PixelBits() == 32;
  auto* MS = dynamic_cast<TPDFStreamObject*>(M);
  if (!MS || MS == Stream || !MS->Dictionary) return false;
  TPDFImage MaskImage(MS, AResources, Document);
  // A soft mask is gray values, whatever its dictionary says.
  if (Soft && !MaskImage.IsImageMask()) {
    MaskImage.ColorSpace = CreateColorSpace(Document, nullptr, pcsDeviceGray);
    MaskImage.Components = 1;
  }
  MaskImage.Decode();
  if (!MaskImage.Decoded || !MaskImage.Bitmap || MaskImage.Bitmap->Width() <= 0) return false;
  THtBitmapData& MB = *MaskImage.Bitmap;
  // One bit of a soft mask is its gray value, opaque where set; a set bit of a mask is where
  // the picture is not painted.
  if (Soft && MB.PixelBits() == 1) MB.InvertComponents();
  if (Bitmap->PixelBits() != 32) Bitmap->Convertto32(nullptr);
  if (Bitmap->Width() < MB.Width() && Bitmap->Width() > 0) {
    const int64_t H = std::llround(double(Bitmap->Height()) * MB.Width() / Bitmap->Width());
    if (int64_t(MB.Width()) * H <= fmx::ImagePixelBudget()) Bitmap->Resize(MB.Width(), int32_t(std::max<int64_t>(1, H)));
  }
  Bitmap->ApplyMask(MB);
  return true;
}

bool TPDFImage::NeedsFullDecoding() {
  return Filter != u"DCTDecode" || ColorSpace->InComponentCount() > 3 || !ColorSpace->IsIdentity() || HasMask();
}

namespace {

// An opaque picture of grey levels only, as a PNG of one grey sample a pixel, or of one bit a
// pixel when every pixel is black or white (scanned pages): the same pixels in a quarter or a
// thirty-second of the bytes, to compress here and to read back when the page is painted. Rows
// of one bit (set for white) or of eight (grey levels) are written as they stand, 32-bit ones
// when every pixel is opaque grey. False (nothing written) for a picture with colour or
// transparency, or of another depth.
bool EncodeGreyPNG(const THtBitmapData& B, TBytes& Res) {
  const int32_t W = B.Width(), H = B.Height(), Bits = B.PixelBits();
  if ((Bits != 1 && Bits != 8 && Bits != 32) || !B.Data() || W <= 0 || H <= 0 ||
      int64_t(B.Stride()) * H > int64_t(B.Data()->size()) || int64_t(B.Stride()) * 8 < int64_t(W) * Bits)
    return false;
  bool Bilevel = Bits == 1;
  if (Bits == 32) {
    Bilevel = true;
    for (int32_t y = 0; y < H; ++y) {
      const uint8_t* P = B.GetScanLine(y);
      for (int32_t x = 0; x < W; ++x, P += 4) {
        if (P[3] != 255 || P[0] != P[1] || P[1] != P[2]) return false;
        Bilevel = Bilevel && (P[0] == 0 || P[0] == 255);
      }
    }
  }
  fmx::codec::TPngWriter Png(W, H, 1, Bilevel ? 1 : 8);
  const size_t RowBytes = Bilevel ? (size_t(W) + 7) / 8 : size_t(W);
  for (int32_t y = 0; y < H; ++y) {
    const uint8_t* P = B.GetScanLine(y);
    uint8_t* Out = Png.NextRow();
    if (Bits != 32) {
      std::memcpy(Out, P, RowBytes);
    } else if (Bilevel) {
      std::memset(Out, 0, RowBytes);
      for (int32_t x = 0; x < W; ++x)
        if (P[int64_t(x) * 4]) Out[x >> 3] |= uint8_t(0x80u >> (x & 7));
    } else {
      for (int32_t x = 0; x < W; ++x) Out[x] = P[int64_t(x) * 4];
    }
    Png.CommitRow();
  }
  Res = Png.Finish();
  return true;
}

// An opaque colour picture of 24 bits a pixel as a PNG of three samples a pixel, red first:
// the same pixels as the 32-bit form with its opaque alpha, without widening every pixel to
// write a quarter more bytes. False (nothing written) for another depth.
bool EncodeRGBPNG(const THtBitmapData& B, TBytes& Res) {
  const int32_t W = B.Width(), H = B.Height();
  if (B.PixelBits() != 24 || !B.Data() || W <= 0 || H <= 0 ||
      int64_t(B.Stride()) * H > int64_t(B.Data()->size()) || int64_t(B.Stride()) < int64_t(W) * 3)
    return false;
  fmx::codec::TPngWriter Png(W, H, 3);
  for (int32_t y = 0; y < H; ++y) {
    const uint8_t* P = B.GetScanLine(y);
    uint8_t* Out = Png.NextRow();
    // The bitmap holds blue, green, red.
    for (int32_t x = 0; x < W; ++x, P += 3, Out += 3) {
      Out[0] = P[2];
      Out[1] = P[1];
      Out[2] = P[0];
    }
    Png.CommitRow();
  }
  Res = Png.Finish();
  return true;
}

}  // namespace

void TPDFImage::Prepare(uint32_t MaskColor, bool AlwaysPNG) {
  if (Prepared) return;
  Prepared = true;
  if (!Stream) return;
  if (!NeedsFullDecoding()) {
    // The JPEG file itself is the picture.
    Kind = pikJPEG;
    Data = Stream->GetData();
    return;
  }
  Decode();
  if (!Decoded || !Bitmap) {
    Data.clear();
    return;
  }
  bool Masked = ApplyMask(Resources);
  if (IsImageMask()) {
    Bitmap->ApplyColorMask(MaskColor);
    Masked = true;
  }
  if (AllClear(*Bitmap)) {
    Clear = true;
    Data.clear();
    Bitmap.reset();
    return;
  }
  Data.clear();
  if (!Interpolated()) EnlargeByWholePixels(*Bitmap);
  if (IHtImageConverter* Conv = Converter()) {
    // A picture whose samples were stored without loss stays without loss: JPEG would blur line
    // art and shift the colours of small pictures (the pixels of a 2 x 2 picture share one chroma).
    const bool Lossy = Kind == pikJPEG || Kind == pikJPEG2000;
    // The engine's own converter reads grey PNG files too; another converter (an exporter's)
    // chooses its own form.
    const bool Engine = dynamic_cast<THtImageConverter*>(Conv) != nullptr;
    if (Masked || AlwaysPNG || !Lossy) {
      if (!Engine || !(EncodeGreyPNG(*Bitmap, Data) || EncodeRGBPNG(*Bitmap, Data))) Conv->EncodePNG(*Bitmap, Data);
    }
    else
      Conv->EncodeJPEG(*Bitmap, Data);
  }
  Bitmap.reset();
}

// ---- placing the picture ----

void EmitImage(TPDFImage& Image, TPDFOutput& Output, TPDFProcessor& Processor) {
  if (Image.Clear) return;
  TPDFState& S = *Processor.State;
  TPDFDocument* Doc = Processor.Document;
  String Ref;
  const int32_t Number = Image.Stream ? Image.Stream->ObjectNumber : 0;
  if (!Doc || Doc->FEmbedImages || Number == 0)
    Ref = u"data:image/bitmap;base64," + EncodeBase64(Image.Data);
  else
    Ref = EscapeAttributeValue(PDFImageName(Doc, Number, S.FillColor));
  THtMatrixData Flip;
  Flip.Init(1, 0, 0, -1, 0, Processor.InTilingPattern ? 0 : 1);
  Flip.UpdateFlags();
  THtMatrixData M = S.CTM;
  M.Multiply(Flip);
  M.UpdateFlags();
  String E;
  TRectF R = M.TransformRect(TRectF(0, 0, 1, 1));
  const bool Transformed = M.Flags == mfNegativeScale || M.Flags == mfRotation;
  if (Transformed) {
    THtMatrixData C = M;
    for (float& v : C.Data) v = float(ClampToPage(v));
    E = u"<image preserveAspectRatio=\"none\" transform=\"" + C.AsString(false) + u"\"";
    if (S.FillAlpha != 1) E += u" style=\"opacity:" + Num2(std::clamp(S.FillAlpha, 0.0, 1.0)) + u"\"";
  } else {
    E = u"<image x=\"" + Num2(R.Left) + u"\" y=\"" + Num2(R.Top) + u"\" style=\"width:" + Num2(R.Right - R.Left) +
        u"px;height:" + Num2(std::fabs(R.Bottom - R.Top)) + u"px";
    if (S.FillAlpha != 1) E += u";opacity:" + Num2(std::clamp(S.FillAlpha, 0.0, 1.0));
    E += u"\"";
  }
  E += u" xlink:href=\"" + Ref + u"\"";
  Output.FlushText();
  if (!Output.PendingClip.empty()) {
    const TRectF& C = Output.ClipRect;
    const float Top = std::min(R.Top, R.Bottom), Bottom = std::max(R.Top, R.Bottom);
    const bool Inside = !M.HasRotation() && Output.ClipIsRect && R.Left >= C.Left - 1 && R.Right <= C.Right + 1 &&
                        Top >= C.Top - 1 && Bottom <= C.Bottom + 1;
    if (!Inside) Output.CommitClip();
  }
  // The text layer lies above every graphic: text drawn before an opaque picture that covers it
  // would show through. Such text stays in place to select and copy, but is not painted.
  TRectF Cover;
  const bool Opaque = !Transformed && !Image.Data.empty() && S.FillAlpha >= 1 && !S.SoftMask &&
                      (S.BlendMode.empty() || S.BlendMode == u"Normal") && !Image.HasMask() &&
                      !Image.IsImageMask() && !Processor.InTilingPattern;
  if (Opaque && Output.VisibleCover(R, Cover)) Output.HideTextUnder(Cover);
  TPDFRec& Rec = Output.AddRecord(prkImage);
  Rec.Content = std::move(E);
  Rec.Closing = u"/>";
}

// ---- the document's pictures ----

TPDFImage* TPDFImageCache::Get(TPDFStreamObject* Stream, TPDFDictionary* Resources, uint32_t FillColor,
                               TPDFDocument* Document) {
  // Only a stencil takes the fill colour; every other picture is one image whatever the colour.
  const bool Stencil = Stream->Dictionary && Stream->Dictionary->GetString(u"ImageMask") == u"true";
  auto& Slot = FItems[{Stream, Stencil ? FillColor : 0u}];
  if (!Slot) Slot = std::make_unique<TPDFImage>(Stream, Resources, Document);
  return Slot.get();
}

String PDFImageName(TPDFDocument* Document, int32_t ObjectNumber, uint32_t FillColor) {
  TFastString S(64);
  if (Document) S.Add(Document->FImageURLPrefix);
  S.Add(int64_t(ObjectNumber)).AddChar(u'.').Add(ColorToHex(FillColor));
  return S.AsString();
}

TBytes PDFImageBytes(TPDFDocument* Document, const String& Name) {
  if (!Document || !Document->Structure) return TBytes();
  StringView N = Name;
  const String& Prefix = Document->FImageURLPrefix;
  if (!Prefix.empty() && N.substr(0, Prefix.size()) == Prefix) N.remove_prefix(Prefix.size());
  const size_t Dot = N.find(u'.');
  if (Dot == StringView::npos || Dot == 0 || Dot > 9 || N.size() - Dot - 1 != 6) return TBytes();
  int64_t Number = 0;
  for (size_t i = 0; i < Dot; ++i) {
    if (N[i] < u'0' || N[i] > u'9') return TBytes();
    Number = Number * 10 + (N[i] - u'0');
  }
  uint32_t Color = 0;
  for (size_t i = Dot + 1; i < N.size(); ++i) {
    const Char c = N[i];
    const int32_t d = c >= u'0' && c <= u'9' ? c - u'0' : c >= u'a' && c <= u'f' ? c - u'a' + 10 : c >= u'A' && c <= u'F' ? c - u'A' + 10 : -1;
    if (d < 0) return TBytes();
    Color = Color << 4 | uint32_t(d);
  }
  if (Number <= 0 || Number > INT32_MAX) return TBytes();
  TPDFObject* Obj = Document->Structure->GetObject(int32_t(Number), 0);
  if (auto* I = dynamic_cast<TPDFIndirectObject*>(Obj)) Obj = I->Value.get();
  auto* S = dynamic_cast<TPDFStreamObject*>(Obj);
  if (!S || !S->Dictionary || S->Dictionary->GetString(u"Subtype") != u"Image") return TBytes();
  if (!Document->Images) Document->Images = std::make_unique<TPDFImageCache>();
  TPDFImage* Image = Document->Images->Get(S, nullptr, 0xFF000000u | Color, Document);
  Image->Prepare(0xFF000000u | Color);
  return Image->Data;
}

}  // namespace qv
