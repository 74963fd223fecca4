/*
 * Collects drawn pages and writes them as one PDF with embedded font subsets, pictures, gradient
 * shadings and URI links. Canvases from NewCanvas all draw into one shared font collection and
 * picture list; AddPage takes over a canvas's result, and Write turns everything into numbered
 * objects. Write settles all object numbers before it writes the first object, so a page can refer
 * to fonts and pictures that follow it in the file. It strips tables and unused glyphs from the
 * shared fonts in place, so every page has to be drawn and added before it runs.
 */
#include "fonts/pdf_assembler.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>

#include "canvas/bitmap_data.h"
#include "canvas/document_converter.h"
#include "canvas/gif_image.h"
#include "fmx/bitmap_codecs.h"
#include "fonts/cmap_tables.h"
#include "fonts/opentype_tables.h"

namespace qv {

namespace {

// Compresses into a buffer of compressBound's worst-case size, so output space cannot run out;
// compress2 then sets Len to the real size and the buffer is cut to it.
TBytes Deflate(const uint8_t* P, size_t N) {
  uLongf Len = compressBound(uLong(N));
  TBytes Out(Len);
  if (compress2(Out.data(), &Len, P, uLong(N), 6) != Z_OK) throw rtl::Exception(u"Deflate failed");
  Out.resize(Len);
  return Out;
}

TBytes Deflate(const TBytes& B) { return Deflate(B.data(), B.size()); }

struct TJPEGInfo {
  int32_t Width = 0, Height = 0, Components = 0;
};

// Size and components from the first frame header.
bool ReadJPEGInfo(const TBytes& B, TJPEGInfo& I) {
  // Starts behind the two-byte start-of-image marker, which has no length field. From there p
  // stands on the 0xFF of a marker at each turn.
  size_t p = 2;
  while (p + 4 <= B.size()) {
    if (B[p] != 0xFF) return false;
    uint8_t M = B[p + 1];
    // A marker may be preceded by extra 0xFF fill bytes, so step one byte and look again.
    if (M == 0xFF) {
      ++p;
      continue;
    }
    // The length is big-endian and counts its own two bytes but not the marker, hence the step of
    // 2 + L below. Even a length of 0 moves p forward, so the loop ends.
    size_t L = (size_t(B[p + 2]) << 8) | B[p + 3];
    // C0 to CF are frame headers except C4 (Huffman tables), C8 (reserved) and CC (arithmetic
    // coding conditions). Example: FF C0 00 11 08 02 58 03 20 03 gives height 0x0258 = 600, width
    // 0x0320 = 800 and 3 components.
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

// A font name without blanks, as PDF name characters.
String BaseFontName(const THtFontPDF& F, int32_t Index) {
  String N;
  for (Char c : F.Family())
    if (c > 0x20 && c < 0x7F) N += c;
  if (N.empty()) N = u"Font";
  // Six capitals and a plus sign are the PDF mark of a subset font. Index is written in base 26
  // from the right, so two fonts of one family get different names: 0 gives QVAAAA, 27 gives
  // QVAABB.
  String Tag = u"QVAAAA";
  for (int i = 5; i >= 0 && Index > 0; --i, Index /= 26) Tag[size_t(i)] = Char(u'A' + Index % 26);
  return Tag + u"+" + N;
}

// Frames indirect objects on the shared writer. Begin records the current stream position as the
// object's cross-reference entry, so nothing may be written between two objects that belongs to
// the second, and each Begin needs its End before the next one.
class TObjWriter {
 public:
  explicit TObjWriter(THtPDFWriter& W) : FW(W) {}
  THtPDFWriter& Begin(int32_t ID) {
    FW.AddXRef(ID, 0, FW.Stream().Position());
    return FW.Int(ID).Int(0).Name("obj\n");
  }
  void End() { FW.Name("\nendobj\n"); }
  // A stream object with the dictionary entries Extra (without brackets), Flate compressed.
  void Stream(int32_t ID, const TBytes& Raw, const std::string& Extra, bool Compress = true) {
    // Compress is false for data that is already encoded, such as JPEG; Extra must then name the
    // filter itself. Length is the size after compression, as the bytes stand in the file.
    TBytes Data = Compress ? Deflate(Raw) : Raw;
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

// Formats a number through a temporary writer, so text built as a string has the same number
// format as text written directly. Callers join results without a blank and rely on Float to
// separate them.
std::string Num(double V) {
  rtl::TBytesStream S;
  THtPDFWriter W(S);
  W.Float(V);
  TBytes B = S.Bytes();
  return std::string(B.begin(), B.end());
}

// Four digits per UTF-16 unit, high digit first: A gives 0041. A character outside the basic plane
// comes out as its surrogate pair, U+1F600 as D83DDE00, which is the form a ToUnicode map expects.
std::string HexUTF16(const String& S) {
  static const char D[] = "0123456789ABCDEF";
  std::string R;
  for (Char c : S)
    for (int i = 3; i >= 0; --i) R += D[(c >> (4 * i)) & 15];
  return R;
}

// The ToUnicode map of a font: each drawn glyph to the text it stands for.
TBytes ToUnicodeCMap(const TPDFFontData& D) {
  std::string S =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n/CIDSystemInfo << /Registry (Adobe) "
      "/Ordering (UCS) /Supplement 0 >> def\n/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  // Sorts the codes and drops glyphs without text. The codes are glyph numbers, because the fonts
  // are written with Identity-H and an identity glyph map.
  std::map<uint16_t, String> Sorted;
  for (const auto& [g, t] : D.GlyphText)
    if (!t.empty()) Sorted.emplace(g, t);
  auto It = Sorted.begin();
  while (It != Sorted.end()) {
    size_t n = 0;
    std::string Block;
    // One bfchar block may hold at most 100 entries, and its count stands before them, so a block
    // is gathered first. 250 glyphs give blocks of 100, 100 and 50; glyph 36 drawn for A gives
    // <0024> <0041>.
    for (; It != Sorted.end() && n < 100; ++It, ++n) {
      char G[8];
      std::snprintf(G, sizeof G, "%04X", unsigned(It->first));
      Block += std::string("<") + G + "> <" + HexUTF16(It->second) + ">\n";
    }
    S += std::to_string(n) + " beginbfchar\n" + Block + "endbfchar\n";
  }
  S += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  return TBytes(S.begin(), S.end());
}

// A colour function over the brush's stops: one exponential segment, or a stitching of them.
std::string ColorFunction(const THtBrush& B) {
  // Red is in bits 16 to 23, green in 8 to 15, blue in 0 to 7; higher bits are ignored. 0xFF0000
  // gives 1 0 0.
  auto RGB = [](uint32_t C) {
    return Num(((C >> 16) & 255) / 255.0) + Num(((C >> 8) & 255) / 255.0) + Num((C & 255) / 255.0);
  };
  auto Seg = [&](uint32_t A, uint32_t C) {
    return "<< /FunctionType 2 /Domain [0 1] /C0 [" + RGB(A) + "] /C1 [" + RGB(C) + "] /N 1 >>";
  };
  // The two lists may differ in length, so only complete stops count. With fewer than two, the
  // brush's plain colour is used at both ends.
  size_t n = std::min(B.GradientColors.size(), B.GradientPositions.size());
  if (n < 2) return Seg(B.Color(), B.Color());
  if (n == 2) return Seg(B.GradientColors[0], B.GradientColors[1]);
  std::string Fs, Bounds, Enc;
  for (size_t i = 0; i + 1 < n; ++i) {
    Fs += Seg(B.GradientColors[i], B.GradientColors[i + 1]) + " ";
    Enc += "0 1 ";
    if (i > 0) {
      // Only inner stops become bounds, one fewer than the segments, as a stitching function
      // requires. Stops at 0, 0.5 and 1 give two segments, Bounds [0.5] and Encode [0 1 0 1]. The
      // clamp keeps a bound inside the domain.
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
      // The limit is 2^26 pixels, for example 8192 by 8192, or 256 MB at four bytes each.
      // Multiplying in 64 bits keeps large sizes from overflowing before the test.
      if (Img.FrameCount() == 0 || W <= 0 || H <= 0 || int64_t(W) * H > (int64_t(1) << 26)) return false;
      // Filled with opaque white, so pixels skipped as transparent and areas outside the frame
      // need no further work.
      auto Px = std::make_shared<TBytes>(size_t(W) * size_t(H) * 4, 255);
      // A single picture is painted straight from its palette indexes at the frame's offset and
      // clipped at the right and bottom edges. An index past the palette takes its last colour.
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
        // With several frames, selecting frame 0 has to come before Bits is read, as the pixels
        // are taken from the bitmap for the selected frame.
        Img.SetFrameIndex(0);
        const TBytes& Bits = *Img.Bitmap()->Bits();
        for (size_t k = 0; k + 3 < Bits.size() && k + 3 < Px->size(); k += 4) {
          // Blends by alpha and leaves the target's own alpha at 255. A value of 100 with alpha
          // 128 gives (100 * 128 + 255 * 127) / 255 = 177.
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
    // The encoder is handed only a width and height, so rows are packed to Width * 4 bytes first;
    // the bitmap's stride may be larger.
    TBytes Rows(size_t(B.Width()) * size_t(B.Height()) * 4);
    for (int32_t y = 0; y < B.Height(); ++y)
      std::memcpy(Rows.data() + size_t(y) * size_t(B.Width()) * 4, B.Data()->data() + size_t(y) * size_t(B.Stride()),
                  size_t(B.Width()) * 4);
    fmx::codec::TRawImage Raw{Rows.data(), B.Width(), B.Height()};
    fmx::codec::TEncoded Enc;
    char Msg[fmx::codec::MessageSize] = {};
    if (!fmx::codec::EncodeJPEG(&Raw, 90, &Enc, Msg)) return false;
    // On success the encoder's buffer belongs to this code: copy it, then release it with free,
    // not delete.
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

}  // namespace

// The registration is shared by the whole program: a converter already present is kept, and one
// set here is not removed by the destructor.
TPDFAssembler::TPDFAssembler() : FFonts(std::make_unique<THtPDFFontCollection>()) {
  // GIF pictures reach the page as JPEG through the registered converter.
  if (!THtDocumentConverter::ImageConverter())
    THtDocumentConverter::RegisterImageConverter(MakeRef<TToolImageConverter>());
}

TPDFAssembler::~TPDFAssembler() = default;

// The canvas holds plain pointers to this object's fonts and pictures, so the assembler must
// outlive it. Sharing them is what makes font and picture numbers mean the same on every page.
std::unique_ptr<THtPDFCanvas> TPDFAssembler::NewCanvas() {
  return std::make_unique<THtPDFCanvas>(FFonts.get(), &FImages);
}

void TPDFAssembler::AddPage(THtPDFCanvas& Canvas, float WidthPx, float HeightPx) {
  TPage P;
  P.Content = Canvas.Data();
  // Turns pixels at 96 per inch into points at 72 per inch: 816 by 1056 becomes 612 by 792.
  P.WidthPt = WidthPx * 0.75f;
  P.HeightPt = HeightPx * 0.75f;
  P.Brushes = std::move(Canvas.Brushes);
  P.Annotations = std::move(Canvas.Annotations);
  // A moved-from list has no guaranteed content, so both are emptied explicitly.
  Canvas.Brushes.clear();
  Canvas.Annotations.clear();
  FPages.push_back(std::move(P));
}

void TPDFAssembler::Write(rtl::TStream& Out) {
  THtPDFWriter W(Out);
  TObjWriter O(W);
  W.WriteHeader();
  W.Name("\n");
  // Numbers: 1 catalog, 2 page tree, then two per page, five per font, two per picture and
  // one per shading.
  int32_t Next = 3;
  // Example: two pages, the first with one brush, and one font give page 3, content 4, shading 5,
  // page 6, content 7, font 8 to 12, and pictures from 13. The loops below must use the same
  // steps, or references point at wrong objects.
  std::vector<int32_t> PageID, ContentID, ShadingBase;
  for (const TPage& P : FPages) {
    PageID.push_back(Next++);
    ContentID.push_back(Next++);
    ShadingBase.push_back(Next);
    Next += int32_t(P.Brushes.size());
  }
  int32_t FontBase = Next;
  Next += 5 * FFonts->FontFileCount();
  int32_t ImageBase = Next;
  Next += 2 * FImages.Count();

  O.Begin(1).Name("<</Type /Catalog /Pages 2 0 R>>");
  O.End();
  O.Begin(2).Name("<</Type /Pages /Count ").Int(PageCount()).Name("/Kids [");
  for (int32_t id : PageID) W.Int(id).Name("0 R ");
  W.Name("]>>");
  O.End();

  // Resources every page shares: all fonts and pictures.
  std::string Shared;
  if (FFonts->FontFileCount() > 0) {
    Shared += "/Font <<";
    for (int32_t i = 0; i < FFonts->FontFileCount(); ++i)
      Shared += "/F" + std::to_string(i) + " " + std::to_string(FontBase + 5 * i) + " 0 R ";
    Shared += ">> ";
  }
  if (FImages.Count() > 0) {
    Shared += "/XObject <<";
    for (int32_t i = 0; i < FImages.Count(); ++i)
      Shared += "/Im" + std::to_string(i) + " " + std::to_string(ImageBase + 2 * i) + " 0 R ";
    Shared += ">> ";
  }

  for (size_t p = 0; p < FPages.size(); ++p) {
    const TPage& P = FPages[p];
    O.Begin(PageID[p]).Name("<</Type /Page /Parent 2 0 R /MediaBox [0 0 ").Float(P.WidthPt).Float(P.HeightPt);
    W.Name("] /Resources <<").Name(Shared.c_str());
    if (!P.Brushes.empty()) {
      W.Name("/Shading <<");
      // Shading names restart at B0 on each page, so this dictionary belongs to the page and
      // cannot go into the shared resources.
      for (size_t b = 0; b < P.Brushes.size(); ++b) W.Name("/B").Int(int64_t(b)).Int(ShadingBase[p] + int32_t(b)).Name("0 R ");
      W.Name(">> ");
    }
    W.Name(">> /Contents ").Int(ContentID[p]).Name("0 R");
    // Only URI links: the canvas kept nothing else but in-document targets, which need the
    // document's named places (the product's export has them).
    bool Any = false;
    for (const auto& A : P.Annotations) {
      if (A->Kind != plkURI) continue;
      // The array is opened at the first URI link, so a page without one gets no Annots entry.
      if (!Any) W.Name(" /Annots [");
      Any = true;
      W.Name("<</Type /Annot /Subtype /Link /Border [0 0 0] /Rect [");
      // The rectangle is written unchanged, so it must already be in the page's PDF coordinates.
      W.Float(A->R.Left).Float(A->R.Top).Float(A->R.Right).Float(A->R.Bottom).Name("] /A <</S /URI /URI ");
      // URIs are ASCII: other characters percent-encoded as UTF-8; the literal string escapes
      // the rest.
      std::string U;
      // A blank becomes %20 and é becomes %C3%A9. A percent sign passes through, so an address
      // that is already encoded is not encoded twice.
      for (unsigned char c : rtl::UTF16ToUTF8(A->Destination)) {
        if (c <= 0x20 || c >= 0x7F) {
          char H[4];
          std::snprintf(H, sizeof H, "%%%02X", c);
          U += H;
        } else {
          U += char(c);
        }
      }
      W.LiteralString(TBytes(U.begin(), U.end())).Name(">> >> ");
    }
    if (Any) W.Name("]");
    W.Name(">>");
    O.End();
    O.Stream(ContentID[p], P.Content, "");
    for (size_t b = 0; b < P.Brushes.size(); ++b) {
      const THtBrush& B = *P.Brushes[b];
      O.Begin(ShadingBase[p] + int32_t(b));
      if (B.Kind == hbRadial) {
        // The start circle is the focal point with radius 0 and the end circle is the full one, so
        // the first stop's colour lies at the focus.
        W.Name("<</ShadingType 3 /ColorSpace /DeviceRGB /Coords [").Float(B.FX + B.OffsetX).Float(B.FY + B.OffsetY);
        W.Name("0 ").Float(B.CX + B.OffsetX).Float(B.CY + B.OffsetY).Float(B.Radius);
      } else {
        TRectF L = B.CalcGradientRect();
        W.Name("<</ShadingType 2 /ColorSpace /DeviceRGB /Coords [").Float(L.Left).Float(L.Top).Float(L.Right);
        W.Float(L.Bottom);
      }
      W.Name("] /Extend [true true] /Function ").Name(ColorFunction(B).c_str()).Name(">>");
      O.End();
    }
  }

  for (int32_t i = 0; i < FFonts->FontFileCount(); ++i) {
    THtFontPDF& F = *FFonts->FontFile(i);
    TPDFFontData& D = *F.FontData;
    TOTFFont& OTF = *D.OTFFont;
    int32_t Id = FontBase + 5 * i;
    std::string Name = rtl::UTF16ToUTF8(BaseFontName(F, i));
    // The name is escaped once and the same text goes into all three font dictionaries, where it
    // has to match.
    rtl::TBytesStream NS;
    THtPDFWriter NW(NS);
    NW.Name("/").EscapedName(rtl::UTF8ToUTF16(Name));
    TBytes NB = NS.Bytes();
    std::string BaseFont(NB.begin(), NB.end());
    // PDF font metrics are in thousandths of an em: an advance of 1229 at 2048 units per em is
    // 600.1, written as 600.
    double Per = 1000.0 / OTF.UnitsPerEm();

    O.Begin(Id).Name("<</Type /Font /Subtype /Type0 /BaseFont ").Name(BaseFont.c_str());
    W.Name(" /Encoding /Identity-H /DescendantFonts [").Int(Id + 1).Name("0 R] /ToUnicode ").Int(Id + 4).Name("0 R>>");
    O.End();

    O.Begin(Id + 1).Name("<</Type /Font /Subtype /CIDFontType2 /BaseFont ").Name(BaseFont.c_str());
    W.Name(" /CIDSystemInfo <</Registry (Adobe) /Ordering (Identity) /Supplement 0>> /FontDescriptor ");
    W.Int(Id + 2).Name("0 R /CIDToGIDMap /Identity /DW 0 /W [");
    if (D.CIDMin != 0) {
      int32_t g = std::max(D.GIDMin, 0);
      // Each run of consecutive used glyphs becomes one entry, its first number followed by the
      // widths. Used glyphs 3, 4 and 7 give 3 [w3 w4] 7 [w7]; the rest fall back to the default
      // width 0.
      while (g <= D.GIDMax) {
        if (!OTF.IsGlyphUsed(g)) {
          ++g;
          continue;
        }
        W.Int(g).Name("[");
        for (; g <= D.GIDMax && OTF.IsGlyphUsed(g); ++g) W.Int(int64_t(OTF.GlyphAdvance(g) * Per + 0.5));
        W.Name("] ");
      }
    }
    W.Name("]>>");
    O.End();

    float Asc = 0, Desc = 0;
    int16_t BB[4] = {0, 0, 0, 0};
    if (OTF.Head) {
      BB[0] = OTF.Head->Header.xMin;
      BB[1] = OTF.Head->Header.yMin;
      BB[2] = OTF.Head->Header.xMax;
      BB[3] = OTF.Head->Header.yMax;
    }
    if (OTF.HHea) {
      Asc = float(OTF.HHea->Header.ascender);
      Desc = float(OTF.HHea->Header.descender);
    }
    O.Begin(Id + 2).Name("<</Type /FontDescriptor /FontName ").Name(BaseFont.c_str()).Name(" /Flags 4 /FontBBox [");
    for (int16_t v : BB) W.Int(int64_t(v * Per));
    W.Name("] /ItalicAngle 0 /Ascent ").Int(int64_t(Asc * Per)).Name("/Descent ").Int(int64_t(Desc * Per));
    W.Name("/CapHeight ").Int(int64_t(Asc * Per)).Name("/StemV 80 /FontFile2 ").Int(Id + 3).Name("0 R>>");
    O.End();

    // The subset keeps every glyph number; glyphs not drawn are empty. Layout tables are
    // not needed by a viewer.
    for (const char* T : {"GSUB", "GPOS", "kern", "DSIG", "GDEF", "JSTF", "MATH"}) OTF.RemoveTable(MakeTag(T));
    // Components of drawn composite glyphs (accented letters) are kept with them.
    if (OTF.Glyf) {
      OTF.Glyf->MarkAllGlyphs();
      // Carries the marks back into the font's own record of used glyphs before saving. Components
      // added here get no width entry above and need none for this: a viewer advances by the
      // composite's width.
      for (size_t g = 0; g < OTF.Glyf->Glyphs.size(); ++g)
        if (OTF.Glyf->Glyphs[g].Used) OTF.SetGlyphUsed(int32_t(g), true);
    }
    rtl::TBytesStream FS;
    OTF.SaveToStream(FS);
    TBytes FontBytes = FS.Bytes();
    // Length1 is the font's size before compression, which Stream's own Length does not tell.
    O.Stream(Id + 3, FontBytes, "/Length1 " + std::to_string(FontBytes.size()) + " ");
    O.Stream(Id + 4, ToUnicodeCMap(D), "");
  }

  for (int32_t i = 0; i < FImages.Count(); ++i) {
    THtImagePDF& I = *FImages.Items(i);
    int32_t Id = ImageBase + 2 * i;
    TBytes B = GetImageBytes(&I);
    THtImage Probe;
    DetectImageFormat(Probe, B);
    TJPEGInfo J;
    // JPEG data goes into the file as it is, and only its size and component count are read. If no
    // usable frame header is found, the picture falls through to the white pixel below.
    if (Probe.Format == hifJPEG && ReadJPEGInfo(B, J)) {
      const char* CS = J.Components == 1 ? "/DeviceGray" : J.Components == 4 ? "/DeviceCMYK" : "/DeviceRGB";
      std::string Extra = "/Type /XObject /Subtype /Image /Width " + std::to_string(J.Width) + " /Height " +
                          std::to_string(J.Height) + " /ColorSpace " + CS +
                          " /BitsPerComponent 8 /Filter /DCTDecode ";
      // Inverts each channel of a four-component JPEG, so a stored 255 means no ink.
      if (J.Components == 4) Extra += "/Decode [1 0 1 0 1 0 1 0] ";
      O.Stream(Id, B, Extra, false);
      continue;
    }
    fmx::codec::TRawImage Raw;
    char Msg[fmx::codec::MessageSize] = {};
    bool Ok = Probe.Format == hifPNG && fmx::codec::DecodePNG(B.data(), B.size(), int64_t(1) << 26, &Raw, Msg);
    if (!Ok) {
      // A picture the tool cannot read: one white pixel keeps the page's reference sound.
      TBytes White = {255, 255, 255};
      O.Stream(Id, White, "/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8 ");
      continue;
    }
    size_t N = size_t(Raw.Width) * size_t(Raw.Height);
    // A PDF image keeps transparency in a separate grey image, so the four-byte pixels are split
    // into colour and alpha. The mask is written only if some pixel is not fully opaque; its
    // number Id + 1 is set aside either way.
    TBytes RGB(N * 3), A(N);
    bool Alpha = false;
    for (size_t k = 0; k < N; ++k) {
      RGB[3 * k] = Raw.Pixels[4 * k];
      RGB[3 * k + 1] = Raw.Pixels[4 * k + 1];
      RGB[3 * k + 2] = Raw.Pixels[4 * k + 2];
      A[k] = Raw.Pixels[4 * k + 3];
      Alpha |= A[k] != 255;
    }
    // The decoder's pixels are owned here and released once copied; Raw's width and height remain
    // valid.
    std::free(Raw.Pixels);
    std::string Size = "/Width " + std::to_string(Raw.Width) + " /Height " + std::to_string(Raw.Height) + " ";
    std::string Extra = "/Type /XObject /Subtype /Image " + Size + "/ColorSpace /DeviceRGB /BitsPerComponent 8 ";
    if (Alpha) Extra += "/SMask " + std::to_string(Id + 1) + " 0 R ";
    O.Stream(Id, RGB, Extra);
    if (Alpha) O.Stream(Id + 1, A, "/Type /XObject /Subtype /Image " + Size + "/ColorSpace /DeviceGray /BitsPerComponent 8 ");
  }
  // Comes last, when the offsets of all objects are recorded; 1 is the catalog's number.
  W.WriteTrailer(1);
}

}  // namespace qv
