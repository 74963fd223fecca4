#include "formats/pdf/pdf_export.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <unordered_map>

#include "canvas/bitmap_data.h"
#include "canvas/document_converter.h"
#include "canvas/gif_image.h"
#include "canvas/meta_records.h"
#include "fmx/bitmap_codecs.h"
#include "fonts/cmap_tables.h"
#include "fonts/opentype_tables.h"
#include "foundation/zip_stream.h"

namespace qv {

namespace {

// Stream data as a zlib stream at the fastest level, as the PDF objects write their streams.
TBytes Deflate(const TBytes& B) {
  TBytes Out;
  THtZIP::ZCompress(B, Out, true);
  return Out;
}

struct TJPEGInfo {
  int32_t Width = 0, Height = 0, Components = 0;
};

// Size and components from the first frame header.
bool ReadJPEGInfo(const TBytes& B, TJPEGInfo& I) {
  size_t p = 2;
  while (p + 4 <= B.size()) {
    if (B[p] != 0xFF) return false;
    uint8_t M = B[p + 1];
    if (M == 0xFF) {
      ++p;
      continue;
    }
    size_t L = (size_t(B[p + 2]) << 8) | B[p + 3];
    if (M >= 0xC0 && M <= 0xCF && M != 0xC4 && M != 0xC8 && M != 0xCC) {
      if (p + 10 > B.size()) return false;
      I.Height = (B[p + 5] << 8) | B[p + 6];
      I.Width = (B[p + 7] << 8) | B[p + 8];
      I.Components = B[p + 9];
      return I.Width > 0 && I.Height > 0 && (I.Components == 1 || I.Components == 3 || I.Components == 4);
    }
    p += 2 + L;
  }
  return false;
}

std::string Num(double V) {
  rtl::TBytesStream S;
  THtPDFWriter W(S);
  W.Float(V);
  TBytes B = S.Bytes();
  return std::string(B.begin(), B.end());
}

std::string HexUTF16(const String& S) {
  static const char D[] = "0123456789ABCDEF";
  std::string R;
  for (Char c : S)
    for (int i = 3; i >= 0; --i) R += D[(c >> (4 * i)) & 15];
  return R;
}

// The CMYK components of a colour through the canvas's conversion hook: the first four
// blank-separated numbers of its text (fewer padded with 0, each clamped to 0..1), or false when
// there is no hook or it does not convert the colour.
bool CMYKComponents(const THtColorConversionProc& Conversion, uint32_t Color, std::string& Out) {
  String Text;
  if (!Conversion || !Conversion(Color, Text)) return false;
  const std::string T = rtl::UTF16ToUTF8(Text);
  Out.clear();
  size_t At = 0;
  for (int K = 0; K < 4; ++K) {
    while (At < T.size() && (T[At] == ' ' || T[At] == '\t')) ++At;
    size_t End = At;
    while (End < T.size() && T[End] != ' ' && T[End] != '\t') ++End;
    char* Stop = nullptr;
    const std::string Word = T.substr(At, End - At);
    double V = Word.empty() ? 0 : std::strtod(Word.c_str(), &Stop);
    if (!std::isfinite(V) || (Stop && *Stop)) V = 0;
    Out += Num(std::clamp(V, 0.0, 1.0));
    At = End;
  }
  return true;
}

// The colours a brush's shading draws: its stops, or its colour when it has fewer than two.
std::vector<uint32_t> ShadingColors(const THtBrush& B) {
  const size_t n = std::min(B.GradientColors.size(), B.GradientPositions.size());
  if (n < 2) return {B.Color()};
  return std::vector<uint32_t>(B.GradientColors.begin(), B.GradientColors.begin() + long(n));
}

// Whether the hook converts every colour of the brush's shading (then drawn in DeviceCMYK).
bool ShadingInCMYK(const THtBrush& B, const THtColorConversionProc& Conversion) {
  std::string Unused;
  if (!Conversion) return false;
  for (uint32_t C : ShadingColors(B))
    if (!CMYKComponents(Conversion, C, Unused)) return false;
  return true;
}

// A colour function over the brush's stops: one exponential segment, or a stitching of them;
// in CMYK through the hook when CMYK is set.
std::string ColorFunction(const THtBrush& B, const THtColorConversionProc* CMYK = nullptr) {
  auto RGB = [&](uint32_t C) {
    std::string K;
    if (CMYK && CMYKComponents(*CMYK, C, K)) return K;
    return Num(((C >> 16) & 255) / 255.0) + Num(((C >> 8) & 255) / 255.0) + Num((C & 255) / 255.0);
  };
  auto Seg = [&](uint32_t A, uint32_t C) {
    return "<< /FunctionType 2 /Domain [0 1] /C0 [" + RGB(A) + "] /C1 [" + RGB(C) + "] /N 1 >>";
  };
  size_t n = std::min(B.GradientColors.size(), B.GradientPositions.size());
  if (n < 2) return Seg(B.Color(), B.Color());
  if (n == 2) return Seg(B.GradientColors[0], B.GradientColors[1]);
  std::string Fs, Bounds, Enc;
  for (size_t i = 0; i + 1 < n; ++i) {
    Fs += Seg(B.GradientColors[i], B.GradientColors[i + 1]) + " ";
    Enc += "0 1 ";
    if (i > 0) {
      float P = std::clamp(B.GradientPositions[i], 0.0f, 1.0f);
      Bounds += Num(P);
    }
  }
  return "<< /FunctionType 3 /Domain [0 1] /Functions [" + Fs + "] /Bounds [" + Bounds + "] /Encode [" + Enc + "] >>";
}

// The tools' picture converter: GIF decoded with the GIF model (the first picture, composed as
// a viewer shows it, transparent pixels white) and bitmaps encoded as JPEG; nothing else.
class TToolImageConverter : public IHtImageConverter {
 public:
  String EMFtoSVG(TObject*, TBytes&, int32_t, int32_t, const String&, bool) override { return {}; }
  void MakeTransparent(TObject*, TBytes&, String&, uint32_t) override {}
  bool DecodeJPEG(const TBytes&, THtBitmapData&) override { return false; }
  bool DecodeJPEG2000(TBytes&) override { return false; }
  bool DecodePNG(const TBytes&, THtBitmapData&) override { return false; }
  bool DecodeGIF(const TBytes& Data, THtBitmapData& Res) override {
    try {
      THtGifImage Img;
      rtl::TPointerStream S(Data.data(), int64_t(Data.size()));
      Img.LoadFromStream(S);
      int32_t W = Img.Width(), H = Img.Height();
      if (Img.FrameCount() == 0 || W <= 0 || H <= 0 || int64_t(W) * H > (int64_t(1) << 26)) return false;
      auto Px = std::make_shared<TBytes>(size_t(W) * size_t(H) * 4, 255);
      if (Img.FrameCount() == 1) {
        THtGIFFrame* F = Img.GetFrame(0);
        TGifBitmap* B = Img.Bitmap();
        if (!B || !B->Palette() || B->Palette()->empty()) return false;
        const TGIFPaletteArray& Pal = *B->Palette();
        for (int32_t y = 0; y < B->GetHeight() && F->Top() + y < H; ++y) {
          const uint8_t* Src = B->GetScanLine(y);
          for (int32_t x = 0; x < B->GetWidth() && F->Left() + x < W; ++x) {
            if (B->Transparent() && Src[x] == B->TransparentIndex()) continue;
            const TGIFColor& c = Pal[std::min<size_t>(Src[x], Pal.size() - 1)];
            uint8_t* d = Px->data() + (size_t(F->Top() + y) * size_t(W) + size_t(F->Left() + x)) * 4;
            d[0] = c.Red, d[1] = c.Green, d[2] = c.Blue, d[3] = 255;
          }
        }
      } else {
        Img.SetFrameIndex(0);
        const TBytes& Bits = *Img.Bitmap()->Bits();
        for (size_t k = 0; k + 3 < Bits.size() && k + 3 < Px->size(); k += 4) {
          uint8_t a = Bits[k + 3];  // over white
          for (int c = 0; c < 3; ++c) (*Px)[k + size_t(c)] = uint8_t((Bits[k + size_t(c)] * a + 255 * (255 - a)) / 255);
        }
      }
      Res.SetData(Px, W, H, 32);
      return true;
    } catch (const rtl::Exception&) {
      return false;
    }
  }
  bool EncodePNG(THtBitmapData&, TBytes&) override { return false; }
  bool EncodeJPEG(THtBitmapData& B, TBytes& Res) override {
    if (B.PixelBits() != 32 || !B.Data() || B.Width() <= 0 || B.Height() <= 0) return false;
    TBytes Rows(size_t(B.Width()) * size_t(B.Height()) * 4);
    for (int32_t y = 0; y < B.Height(); ++y)
      std::memcpy(Rows.data() + size_t(y) * size_t(B.Width()) * 4, B.Data()->data() + size_t(y) * size_t(B.Stride()),
                  size_t(B.Width()) * 4);
    fmx::codec::TRawImage Raw{Rows.data(), B.Width(), B.Height()};
    fmx::codec::TEncoded Enc;
    char Msg[fmx::codec::MessageSize] = {};
    if (!fmx::codec::EncodeJPEG(&Raw, 90, &Enc, Msg)) return false;
    Res.assign(Enc.Bytes, Enc.Bytes + Enc.Size);
    std::free(Enc.Bytes);
    return true;
  }
  bool HTMLtoPNG(TObject*, const String&, int32_t, int32_t, int32_t, int32_t, const THtGetImageData&, TBytes&,
                 bool) override {
    return false;
  }
  String WMZtoSVG(TObject*, TBytes&, int32_t, int32_t, const String&) override { return {}; }
  TBytes SVGtoEMF(TObject*, const String&, int32_t&, int32_t&) override { return {}; }
  String HTMLtoSVG(const String&, const String&, int32_t, int32_t, bool) override { return {}; }
  bool DecodeTiff(rtl::TStream&, std::vector<TBytes>&) override { return false; }
  TBytes FileIcon(const String&, int32_t) override { return {}; }
};

// The page canvas of the export: recorded fonts are looked up in the document's own collection
// by family, style and size, and anchors are kept so that "#name" links find their page.
class TPDFExportCanvas : public THtPDFCanvas {
 public:
  TPDFExportCanvas(TPDFExportDocument& D, TPDFExportPage& P)
      : THtPDFCanvas(&D.FontCollection(), &D.Images()), FFonts(D.FontCollection()), FPage(P) {}
  void BeginScene(const THtCanvasScene& AScene) override {
    FHeightPt = float(AScene.ViewPort.Bottom) * 0.75f;
    THtPDFCanvas::BeginScene(AScene);
  }
  void DrawString(const String& s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle,
                  int32_t AFirstChar, int32_t ALength) override {
    if (!Font) return;
    THtFont* F = FFonts.GetFont(Font->Family(), Font->Style(), {}, Font->Height());
    THtPDFCanvas::DrawString(s, R, F, TextStyle, AFirstChar, ALength);
  }
  void DrawLink(const TRectF& R, const String& Href, bool IsAnchor) override {
    if (!IsAnchor) {
      THtPDFCanvas::DrawLink(R, Href, IsAnchor);
      return;
    }
    if (Href.empty() || FPage.Anchors.size() >= MaxAnchors) return;
    TRectF B = FCurrentMatrix.TransformRect(R);
    float Top = FHeightPt - std::min(B.Top, B.Bottom) * 0.75f;
    if (std::isfinite(Top)) FPage.Anchors.emplace_back(Href, Top);
  }
  static constexpr size_t MaxAnchors = 100000;

 private:
  THtPDFFontCollection& FFonts;
  TPDFExportPage& FPage;
  float FHeightPt = 0;
};

// Writes numbered objects: each records its offset for the cross-reference table.
class TObjWriter {
 public:
  explicit TObjWriter(THtPDFWriter& W) : FW(W) {}
  THtPDFWriter& Begin(int32_t ID) {
    FW.AddXRef(ID, 0, FW.Stream().Position());
    return FW.Int(ID).Int(0).Name("obj\n");
  }
  void End() { FW.Name("\nendobj\n"); }
  // A stream object with the dictionary entries Extra (without brackets); data longer than 128
  // bytes is Flate compressed unless Raw is already encoded (Encoded).
  void Stream(int32_t ID, const TBytes& Raw, const std::string& Extra, bool Encoded = false) {
    TBytes Packed;
    if (!Encoded && Raw.size() > 128) Packed = Deflate(Raw);
    const bool Compress = !Packed.empty();
    const TBytes& Data = Compress ? Packed : Raw;
    Begin(ID).Name("<<").Name(Extra.c_str());
    if (Compress) FW.Name("/Filter /FlateDecode ");
    FW.Name("/Length ").Int(int64_t(Data.size())).Name(">>\nstream\n");
    if (!Data.empty()) FW.Stream().WriteBuffer(Data.data(), int64_t(Data.size()));
    FW.Name("\nendstream");
    End();
  }

 private:
  THtPDFWriter& FW;
};

// A value in PDF syntax as text (numbers end with a blank).
template <typename F>
std::string Written(F&& Write) {
  rtl::TBytesStream S;
  THtPDFWriter W(S);
  Write(W);
  TBytes B = S.Bytes();
  return std::string(B.begin(), B.end());
}

// The ToUnicode map of a font: each drawn glyph to the text it stands for, in blocks of at most
// MaxCMapBlock entries.
TBytes ToUnicodeCMap(const TPDFFontData& D) {
  std::string S =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n/CIDSystemInfo << /Registry (Adobe) "
      "/Ordering (UCS) /Supplement 0 >> def\n/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  std::map<uint16_t, String> Sorted;
  for (const auto& [g, t] : D.GlyphText)
    if (!t.empty()) Sorted.emplace(g, t);
  auto It = Sorted.begin();
  while (It != Sorted.end()) {
    size_t n = 0;
    std::string Block;
    for (; It != Sorted.end() && n < TPDFExportDocument::MaxCMapBlock; ++It, ++n) {
      char G[8];
      std::snprintf(G, sizeof G, "%04X", unsigned(It->first));
      Block += std::string("<") + G + "> <" + HexUTF16(It->second) + ">\n";
    }
    S += std::to_string(n) + " beginbfchar\n" + Block + "endbfchar\n";
  }
  S += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  return TBytes(S.begin(), S.end());
}

// A URI as ASCII: other bytes percent-encoded as UTF-8; the literal string escapes the rest.
TBytes URIBytes(const String& Destination) {
  std::string U;
  for (unsigned char c : rtl::UTF16ToUTF8(Destination)) {
    if (c <= 0x20 || c >= 0x7F) {
      char H[4];
      std::snprintf(H, sizeof H, "%%%02X", c);
      U += H;
    } else {
      U += char(c);
    }
  }
  return TBytes(U.begin(), U.end());
}

const THtPagedExporterClass PDFExportClass = THtPagedExporterClass::Of<THtPDFExport>(u"THtPDFExport");

}  // namespace

String PDFBaseFontName(const String& Family, THtFontStyles Style) {
  String N;
  for (Char c : Family)
    if (c > 0x20) N += c;
  String L = rtl::LowerCase(Family);
  if (L == u"times new roman") N = u"Times";
  else if (L == u"courier new") N = u"Courier";
  else if (L == u"arial") N = u"Helvetica";
  if (N.empty()) N = u"Font";
  bool B = Style.Contains(hfsBold), I = Style.Contains(hfsItalic);
  if (B && I) N += u",BoldItalic";
  else if (I) N += u",Italic";
  else if (B) N += u",Bold";
  return N;
}

TPDFExportDocument::TPDFExportDocument() : FFontCollection(std::make_unique<THtPDFFontCollection>()) {
  // GIF pictures reach the page as JPEG through the registered converter.
  if (!THtDocumentConverter::ImageConverter())
    THtDocumentConverter::RegisterImageConverter(MakeRef<TToolImageConverter>());
}

TPDFExportDocument::~TPDFExportDocument() = default;

TPDFExportPage& TPDFExportDocument::AddPage(double WidthMM, double HeightMM) {
  auto P = std::make_unique<TPDFExportPage>();
  auto Pt = [](double MM) {
    double V = std::round(MM * 72 / 25.4 * 100) / 100;
    return float(std::isfinite(V) ? std::clamp(V, 1.0, 14400.0) : 1.0);
  };
  P->WidthPt = Pt(WidthMM);
  P->HeightPt = Pt(HeightMM);
  P->PDFCanvas = std::make_unique<TPDFExportCanvas>(*this, *P);
  FPages.push_back(std::move(P));
  return *FPages.back();
}

void TPDFExportDocument::WritePDF(TStream& Stream) {
  if (!FDone) {
    rtl::TBytesStream S;
    Build(S);
    FWritten = S.Bytes();
    FDone = true;
  }
  if (!FWritten.empty()) Stream.WriteBuffer(FWritten.data(), int64_t(FWritten.size()));
}

void TPDFExportDocument::Build(TStream& Out) {
  THtPDFWriter W(Out);
  TObjWriter O(W);
  const int32_t FontCount = FFontCollection->FontFileCount(), ImageCount = FImages.Count();
  // Numbers: 1 catalog, 2 page tree, 3 the shared CIDSystemInfo, 4 the font resources, then
  // the XObject resources when there are pictures; per page its dictionary, its content, its
  // shadings and one per link; five per font and two per picture.
  const int32_t CatalogID = 1, PagesID = 2, SystemInfoID = 3, FontResID = 4;
  int32_t Next = 5;
  const int32_t XObjectID = ImageCount > 0 ? Next++ : 0;
  struct TIDs {
    int32_t Page = 0, Content = 0, Shading = 0, Annots = 0;
    std::vector<const THtPDFAnnotaion*> Links;  // the links written: "#name" only with its anchor
  };
  std::vector<TIDs> IDs(FPages.size());
  for (size_t p = 0; p < FPages.size(); ++p) {
    TIDs& I = IDs[p];
    I.Page = Next++;
    I.Content = Next++;
    if (!FPages[p]->PDFCanvas->Brushes.empty()) I.Shading = Next++;
  }
  // Where each anchor is: the first page that draws it.
  std::unordered_map<String, std::pair<int32_t, float>> AnchorAt;
  for (size_t p = 0; p < FPages.size(); ++p)
    for (const auto& [Name, Top] : FPages[p]->Anchors) AnchorAt.try_emplace(Name, IDs[p].Page, Top);
  for (size_t p = 0; p < FPages.size(); ++p) {
    TIDs& I = IDs[p];
    for (const auto& A : FPages[p]->PDFCanvas->Annotations)
      if (A->Kind == plkURI || AnchorAt.count(A->Destination)) I.Links.push_back(A.get());
    I.Annots = Next;
    Next += int32_t(I.Links.size());
  }
  const int32_t FontBase = Next;
  Next += 5 * FontCount;
  const int32_t ImageBase = Next;
  Next += 2 * ImageCount;
  // One graphics state per alpha value any page paints with, shared by the pages.
  std::map<uint8_t, int32_t> AlphaID;
  for (const auto& P : FPages)
    for (uint8_t a : P->PDFCanvas->Alphas)
      if (AlphaID.try_emplace(a, Next).second) ++Next;

  W.WriteHeader();
  W.Name("\n");
  O.Begin(SystemInfoID).Name("<</Registry (Adobe) /Ordering (Identity) /Supplement 0>>");
  O.End();
  O.Begin(CatalogID).Name("<</Type /Catalog /Pages ").Int(PagesID).Name("0 R>>");
  O.End();
  O.Begin(PagesID).Name("<</Type /Pages /Count ").Int(PageCount()).Name("/Kids [");
  for (const TIDs& I : IDs) W.Int(I.Page).Name("0 R ");
  W.Name("]>>");
  O.End();

  for (const auto& [a, Id] : AlphaID) {
    const double v = double(a) / 255;
    O.Begin(Id).Name("<</Type /ExtGState /ca ").Float(v).Name("/CA ").Float(v).Name(">>");
    O.End();
  }
  O.Begin(FontResID).Name("<<");
  for (int32_t i = 0; i < FontCount; ++i) W.Name("/F").Int(i).Int(FontBase + 5 * i).Name("0 R ");
  W.Name(">>");
  O.End();
  if (ImageCount > 0) {
    O.Begin(XObjectID).Name("<<");
    for (int32_t i = 0; i < ImageCount; ++i) W.Name("/Im").Int(i).Int(ImageBase + 2 * i).Name("0 R ");
    W.Name(">>");
    O.End();
  }

  for (size_t p = 0; p < FPages.size(); ++p) {
    TPDFExportPage& P = *FPages[p];
    THtPDFCanvas& C = *P.PDFCanvas;
    const TIDs& I = IDs[p];
    O.Begin(I.Page).Name("<</Type /Page /Parent ").Int(PagesID).Name("0 R /MediaBox [0 0 ").Float(P.WidthPt);
    W.Float(P.HeightPt).Name("] /Resources <</Font ").Int(FontResID).Name("0 R ");
    if (ImageCount > 0) W.Name("/XObject ").Int(XObjectID).Name("0 R ");
    if (I.Shading) W.Name("/Shading ").Int(I.Shading).Name("0 R ");
    if (!C.Alphas.empty()) {
      W.Name("/ExtGState <<");
      for (uint8_t a : C.Alphas) W.Name("/A").Int(a).Int(AlphaID[a]).Name("0 R ");
      W.Name(">> ");
    }
    W.Name("/ProcSet [/PDF /Text /ImageC]>> /Contents ").Int(I.Content).Name("0 R /Annots [");
    int32_t Id = I.Annots;
    for (size_t a = 0; a < I.Links.size(); ++a) W.Int(Id++).Name("0 R ");
    W.Name("]>>");
    O.End();
    O.Stream(I.Content, C.Data(), "");

    if (I.Shading) {
      O.Begin(I.Shading).Name("<<");
      for (size_t b = 0; b < C.Brushes.size(); ++b) {
        const THtBrush& B = *C.Brushes[b];
        // Drawn in CMYK when the canvas's hook converts every colour of the shading.
        const bool CMYK = ShadingInCMYK(B, C.ColorConversion);
        const char* Space = CMYK ? " /ColorSpace /DeviceCMYK /Coords [" : " /ColorSpace /DeviceRGB /Coords [";
        W.Name("/B").Int(int64_t(b));
        if (B.Kind == hbRadial) {
          W.Name("<</ShadingType 3").Name(Space).Float(B.FX + B.OffsetX).Float(B.FY + B.OffsetY);
          W.Name("0 ").Float(B.CX + B.OffsetX).Float(B.CY + B.OffsetY).Float(B.Radius);
        } else {
          TRectF L = B.CalcGradientRect();
          W.Name("<</ShadingType 2").Name(Space).Float(L.Left).Float(L.Top).Float(L.Right);
          W.Float(L.Bottom);
        }
        W.Name("] /Extend [true true] /Function ")
            .Name(ColorFunction(B, CMYK ? &C.ColorConversion : nullptr).c_str())
            .Name(">> ");
      }
      W.Name(">>");
      O.End();
    }

    Id = I.Annots;
    for (const THtPDFAnnotaion* A : I.Links) {
      O.Begin(Id++).Name("<</Type /Annot /Subtype /Link /Border [0 0 0] /Rect [");
      W.Float(A->R.Left).Float(A->R.Top).Float(A->R.Right).Float(A->R.Bottom).Name("]");
      if (A->Kind == plkURI) {
        W.Name(" /A <</Type /Action /S /URI /URI ").LiteralString(URIBytes(A->Destination)).Name(">>");
      } else {
        const auto& [PageID, Top] = AnchorAt.at(A->Destination);
        W.Name(" /A <</Type /Action /S /GoTo /D [").Int(PageID).Name("0 R /XYZ 0 ").Float(Top).Name("null]>>");
      }
      W.Name(">>");
      O.End();
    }
  }

  for (int32_t i = 0; i < FontCount; ++i) {
    THtFontPDF& F = *FFontCollection->FontFile(i);
    TPDFFontData& D = *F.FontData;
    TOTFFont& OTF = *D.OTFFont;
    const int32_t Id = FontBase + 5 * i;
    // A subset carries a tag of six capitals before its name, one per font of the file.
    String Tag = u"QVAAAA";
    for (int32_t k = 5, n = i; k >= 0 && n > 0; --k, n /= 26) Tag[size_t(k)] = Char(u'A' + n % 26);
    const String Name = Tag + u"+" + PDFBaseFontName(F.Family(), F.Style());
    const std::string BaseFont = Written([&](THtPDFWriter& NW) { NW.Name("/").EscapedName(Name); });
    const int64_t U = OTF.UnitsPerEm();
    auto Conv = [U](int64_t V) { return V * 1000 / U; };

    O.Begin(Id).Name("<</Type /Font /Subtype /Type0 /BaseFont ").Name(BaseFont.c_str());
    W.Name(" /Encoding /Identity-H /DescendantFonts [").Int(Id + 1).Name("0 R] /ToUnicode ").Int(Id + 4).Name("0 R>>");
    O.End();

    O.Begin(Id + 1).Name("<</Type /Font /Subtype /CIDFontType2 /BaseFont ").Name(BaseFont.c_str());
    W.Name(" /CIDSystemInfo ").Int(SystemInfoID).Name("0 R /FontDescriptor ").Int(Id + 2);
    W.Name("0 R /CIDToGIDMap /Identity /W [");
    // Every glyph from the lowest to the highest drawn, drawn or not.
    if (D.CIDMin != 0 && D.GIDMin >= 0 && D.GIDMin <= D.GIDMax) {
      W.Int(D.GIDMin).Name("[");
      for (int32_t g = D.GIDMin; g <= D.GIDMax; ++g) W.Int(Conv(OTF.GlyphAdvance(g)));
      W.Name("]");
    }
    W.Name("]>>");
    O.End();

    O.Begin(Id + 2).Name("<</Type /FontDescriptor /FontName ").Name(BaseFont.c_str()).Name(" /Flags 32 /FontBBox [");
    if (OTF.Head) {
      const TOTFFontHeader& H = OTF.Head->Header;
      W.Int(Conv(H.xMin)).Int(Conv(H.yMin)).Int(Conv(H.xMax)).Int(Conv(H.yMax));
    } else {
      W.Name("0 0 0 0");
    }
    W.Name("]");
    if (OTF.Post) W.Name(" /ItalicAngle ").Float(int32_t(OTF.Post->PostHeader.italicAngle) / 65536.0);
    if (OTF.HHea) {
      const auto& H = OTF.HHea->Header;
      W.Name(" /Ascent ").Int(Conv(H.ascender)).Name("/Descent ").Int(Conv(H.descender));
      W.Name("/Leading ").Int(Conv(H.lineGap)).Name("/MaxWidth ").Int(Conv(H.advanceWidthMax));
    }
    W.Name(" /StemV 100 ");
    if (OTF.OS2) {
      const TOS2Table& T = OTF.OS2->OS2;
      W.Name("/CapHeight ").Int(Conv(T.sCapHeight)).Name("/AvgWidth ").Int(Conv(T.xAvgCharWidth));
      W.Name("/MissingWidth ").Int(Conv(T.xAvgCharWidth));
    }
    W.Name("/FontFile2 ").Int(Id + 3).Name("0 R>>");
    O.End();

    // Every font is embedded, cut to the glyphs drawn: glyph numbers stay, glyphs not drawn
    // are empty. Components of drawn composite glyphs (accented letters) stay with them;
    // layout tables and the signature are not needed by a viewer.
    for (const char* T : {"GSUB", "GPOS", "kern", "DSIG", "GDEF", "JSTF", "MATH"}) OTF.RemoveTable(MakeTag(T));
    OTF.ConvertDeferredOutlines();
    if (OTF.Glyf) {
      OTF.Glyf->MarkAllGlyphs();
      for (size_t g = 0; g < OTF.Glyf->Glyphs.size(); ++g)
        if (OTF.Glyf->Glyphs[g].Used) OTF.SetGlyphUsed(int32_t(g), true);
    }
    rtl::TBytesStream FS;
    OTF.SaveToStream(FS);
    TBytes FontBytes = FS.Bytes();
    O.Stream(Id + 3, FontBytes, "/Length1 " + std::to_string(FontBytes.size()) + " ");
    O.Stream(Id + 4, ToUnicodeCMap(D), "");
  }

  for (int32_t i = 0; i < ImageCount; ++i) {
    THtImagePDF& Img = *FImages.Items(i);
    const int32_t Id = ImageBase + 2 * i;
    TBytes B = GetImageBytes(&Img);
    THtImage Probe;
    DetectImageFormat(Probe, B);
    TJPEGInfo J;
    if (Probe.Format == hifJPEG && ReadJPEGInfo(B, J)) {
      const char* CS = J.Components == 1 ? "/DeviceGray" : J.Components == 4 ? "/DeviceCMYK" : "/DeviceRGB";
      std::string Extra = "/Type /XObject /Subtype /Image /Width " + std::to_string(J.Width) + " /Height " +
                          std::to_string(J.Height) + " /ColorSpace " + CS +
                          " /BitsPerComponent 8 /Filter /DCTDecode ";
      if (J.Components == 4) Extra += "/Decode [1 0 1 0 1 0 1 0] ";
      O.Stream(Id, B, Extra, true);
      continue;
    }
    // PNG pictures stay lossless: Flate RGB, the alpha channel as a soft mask.
    fmx::codec::TRawImage Raw;
    char Msg[fmx::codec::MessageSize] = {};
    // A picture over the pixel budget is stored reduced to within it.
    bool Ok = Probe.Format == hifPNG && fmx::codec::DecodePNGScaled(B.data(), B.size(), int64_t(1) << 26, &Raw, Msg);
    if (!Ok) {
      // A picture that cannot be read: one white pixel keeps the page's reference sound.
      TBytes White = {255, 255, 255};
      O.Stream(Id, White, "/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8 ");
      continue;
    }
    size_t N = size_t(Raw.Width) * size_t(Raw.Height);
    TBytes RGB(N * 3), A(N);
    bool Alpha = false;
    for (size_t k = 0; k < N; ++k) {
      RGB[3 * k] = Raw.Pixels[4 * k];
      RGB[3 * k + 1] = Raw.Pixels[4 * k + 1];
      RGB[3 * k + 2] = Raw.Pixels[4 * k + 2];
      A[k] = Raw.Pixels[4 * k + 3];
      Alpha |= A[k] != 255;
    }
    std::free(Raw.Pixels);
    std::string Size = "/Width " + std::to_string(Raw.Width) + " /Height " + std::to_string(Raw.Height) + " ";
    std::string Extra = "/Type /XObject /Subtype /Image " + Size + "/ColorSpace /DeviceRGB /BitsPerComponent 8 ";
    if (Alpha) Extra += "/SMask " + std::to_string(Id + 1) + " 0 R ";
    O.Stream(Id, RGB, Extra);
    if (Alpha) O.Stream(Id + 1, A, "/Type /XObject /Subtype /Image " + Size + "/ColorSpace /DeviceGray /BitsPerComponent 8 ");
  }
  W.WriteTrailer(CatalogID);
}

THtPDFExport::THtPDFExport() : FDocument(std::make_unique<TPDFExportDocument>()) {}

THtPDFExport::~THtPDFExport() = default;

const THtPagedExporterClass* THtPDFExport::ClassRef() { return &PDFExportClass; }

bool THtPDFExport::RenderPage(const THtMetaList* AMeta, int32_t APageWidthPixels, int32_t APageHeightPixels) {
  bool Result = THtPagedExporter::RenderPage(AMeta, APageWidthPixels, APageHeightPixels);
  CurrentPage = &FDocument->AddPage(APageWidthPixels * 25.4 / 96, APageHeightPixels * 25.4 / 96);
  THtCanvasScene Scene;
  Scene.Init(TRect(0, 0, APageWidthPixels, APageHeightPixels), nullptr);
  THtPDFCanvas& C = *CurrentPage->PDFCanvas;
  C.BeginScene(Scene);
  if (AMeta) const_cast<THtMetaList*>(AMeta)->Play(C, 1);
  C.EndScene();
  return Result;
}

void THtPDFExport::SavetoStream(TStream& AStream) { FDocument->WritePDF(AStream); }

}  // namespace qv
