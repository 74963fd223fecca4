// Pictures of PDF pages: JPEG pass-through and decoding, masks, Decode arrays, colour defaults,
// the placement of the image element, opacity, inline images, stencils per fill colour, pictures
// by name, hostile sizes, and form XObjects with their matrices, boxes and text.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "canvas/bitmap_data.h"
#include "canvas/document_converter.h"
#include "formats/pdf/pdf_image.h"
#include "foundation/checksums.h"
#include "office/image_converter.h"
#include "pdf_corpus_files.h"
#include "pdf_page_fixture.h"

namespace qv {
namespace {

// Several helpers call THtDocumentConverter::ImageConverter(), so the converter is registered once
// for the suite, before its first test runs. A test that encodes or decodes pictures belongs in
// this fixture; under a plain TEST it would depend on some other test having registered the
// converter first.
class PdfImages : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { RegisterImageConverter(); }
};

// Dict is given without its angle brackets. Length is taken from the data itself, so samples may
// hold zero bytes or line ends without the count going wrong.
std::string Stream(const std::string& Dict, const std::string& Data) {
  return "<<" + Dict + "/Length " + std::to_string(Data.size()) + ">>\nstream\n" + Data + "\nendstream";
}

// Page with the image XObject /Im0 as object 5 (and further objects).
TPdfFixture ImagePage(const std::string& Content, const std::string& ImageDict, const std::string& Data,
                      const std::string& Extra = "") {
  // Extra is appended inside the page's resource dictionary, after the XObject entry, so it must
  // be whole entries such as "/ExtGState<<...>>". The picture is always object 5, the number
  // TDecoded looks up; objects added by a test, such as a soft mask, take other numbers.
  TPdfFixture F = PageFixture(Content, "/XObject<</Im0 5 0 R>>" + Extra);
  F.Obj(5, Stream("/Type/XObject/Subtype/Image" + ImageDict, Data));
  return F;
}

// Values come back in document order, so the index of an entry tells which drawing of the page it
// belongs to. An empty result means that no picture was written.
std::vector<std::string> Hrefs(const std::string& H) {
  std::vector<std::string> R;
  const std::string Key = "xlink:href=\"";
  for (size_t p = H.find(Key); p != std::string::npos; p = H.find(Key, p + 1)) {
    const size_t s = p + Key.size();
    R.push_back(H.substr(s, H.find('"', s) - s));
  }
  return R;
}

// The prefix is the same for JPEG and PNG content, so callers tell the format from the first
// decoded bytes. A wrong prefix is reported with EXPECT, because ASSERT cannot be used in a
// function that returns a value; decoding then goes on.
TBytes UrlBytes(const std::string& Href) {
  const std::string Prefix = "data:image/bitmap;base64,";
  EXPECT_EQ(Href.compare(0, Prefix.size(), Prefix), 0) << Href;
  return DecodeBase64(rtl::UTF8ToUTF16(Href.substr(Prefix.size())));
}

bool IsPNG(const TBytes& B) { return B.size() > 8 && B[0] == 0x89 && B[1] == 'P' && B[2] == 'N' && B[3] == 'G'; }

// The encoded picture of a PNG data URL, 32-bit 0xAARRGGBB pixels.
THtBitmapData EncodedPicture(const std::string& Href) {
  THtBitmapData B;
  const TBytes Bytes = UrlBytes(Href);
  EXPECT_TRUE(IsPNG(Bytes));
  EXPECT_TRUE(THtDocumentConverter::ImageConverter()->DecodePNG(Bytes, B));
  return B;
}

// The picture of a PNG data URL of an image W x H pixels in the file: a tiny picture is stored
// enlarged by a whole factor, each of its pixels a block of equal pixels; the blocks are checked
// and the picture is given at the file's size.
THtBitmapData PNGPicture(const std::string& Href, int32_t W, int32_t H) {
  const THtBitmapData B = EncodedPicture(Href);
  THtBitmapData Out(W, H, 32);
  // The tests for W and H come first, so the remainders never divide by zero. The last comparison
  // demands the same factor on both axes: a 2 x 2 picture stored as 512 x 512 passes with factor
  // 256, while 512 x 256 would fail.
  if (W <= 0 || H <= 0 || B.Width() % W != 0 || B.Height() % H != 0 || B.Width() / W != B.Height() / H) {
    ADD_FAILURE() << B.Width() << " x " << B.Height() << " is no whole enlargement of " << W << " x " << H;
    return Out;
  }
  const int32_t K = B.Width() / W;
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) {
      // The top left pixel of a block is the reference for the other pixels of that block.
      // Smoothing between neighbours during enlargement would therefore be reported here and not
      // pass as a slightly different colour.
      const uint32_t P = B.GetPixel(x * K, y * K);
      for (int32_t v = 0; v < K; ++v)
        for (int32_t u = 0; u < K; ++u)
          if (B.GetPixel(x * K + u, y * K + v) != P) {
            ADD_FAILURE() << "block " << x << "," << y << " is not of one colour";
            return Out;
          }
      Out.SetPixel(x, y, P);
    }
  return Out;
}

std::string FromHex(const std::string& Hex) {
  std::string S;
  // Two digits make one byte, and a single digit left at the end is dropped. std::stoi throws when
  // a pair does not start with a hexadecimal digit.
  for (size_t i = 0; i + 1 < Hex.size(); i += 2) S.push_back(char(std::stoi(Hex.substr(i, 2), nullptr, 16)));
  return S;
}

std::string Bin(std::initializer_list<int> V) {
  std::string S;
  // Values from 128 to 255 may become negative chars, so code that reads samples back casts them
  // to uint8_t first. Building the string byte by byte also keeps zeros, at which a C string would
  // end.
  for (int v : V) S.push_back(char(v));
  return S;
}

// A small RGB JPEG made by the image converter.
std::string SmallJPEG() {
  THtBitmapData B(4, 4, 32);
  // One flat colour survives lossy coding almost unchanged, which lets a test compare the decoded
  // red with 0x20 within a small tolerance.
  B.Clear(0xFF2080C0u);
  TBytes J;
  EXPECT_TRUE(THtDocumentConverter::ImageConverter()->EncodeJPEG(B, J));
  return std::string(J.begin(), J.end());
}

// A 2 x 2 cyan CMYK JPEG as Adobe writes them, inverted with an Adobe marker.
std::string CyanCMYKJPEG() {
  return FromHex(
      "ffd8ffee000e41646f626500640000000002ffdb00430001010101010101010101010101010101010101010101010101"
      "010101010101010101010101010101010101010101010101010101010101010101010101010101ffdb00430101010101"
      "010101010101010101010101010101010101010101010101010101010101010101010101010101010101010101010101"
      "010101010101010101010101ffc00014080002000204011100021101031101041100ffc4001500010100000000000000"
      "00000000000000090affc40014100100000000000000000000000000000000ffc4001501010100000000000000000000"
      "00000000090affc40014110100000000000000000000000000000000ffda000e040100021103110400003f0017c53afe"
      "17f0ffd9");
}

// The decoded image of object 5.
struct TDecoded {
  // Image is built with pointers into Doc, namely the stream, the resources and the document
  // itself. Members are destroyed in reverse order, so declaring Doc first keeps it alive until
  // Image is gone.
  std::unique_ptr<TPDFDocument> Doc;
  std::unique_ptr<TPDFImage> Image;
  explicit TDecoded(const TPdfFixture& F) {
    Doc = LoadPdf(F.Bytes());
    TPDFObject* O = Doc->Structure->GetObject(5, 0);
    // The lookup may give the indirect object that wraps the stream instead of the stream itself,
    // so the wrapper is taken off before the cast to a stream.
    if (auto* I = dynamic_cast<TPDFIndirectObject*>(O)) O = I->Value.get();
    auto* S = dynamic_cast<TPDFStreamObject*>(O);
    EXPECT_NE(S, nullptr);
    Image = std::make_unique<TPDFImage>(S, Doc->Pages[0]->GetResources(), Doc.get());
    Image->Decode();
  }
};

// A picture fills the unit square, so this matrix makes it 100 points wide and 50 high with its
// lower left corner at (10, 20). The closing Q restores page units for content that a test
// appends.
const char* Draw = "q 100 0 0 50 10 20 cm /Im0 Do Q";

TEST_F(PdfImages, PlainJPEGKeepsItsOwnBytesAndWithASoftMaskBecomesAMaskedPNG) {
  const std::string J = SmallJPEG();
  const auto Plain = Hrefs(PageHTML(ImagePage(Draw, "/Width 4/Height 4/ColorSpace/DeviceRGB/BitsPerComponent 8/Filter/DCTDecode", J)));
  ASSERT_EQ(Plain.size(), 1u);
  const TBytes Passed = UrlBytes(Plain[0]);
  EXPECT_EQ(std::string(Passed.begin(), Passed.end()), J);

  TPdfFixture F = ImagePage(Draw, "/Width 4/Height 4/ColorSpace/DeviceRGB/BitsPerComponent 8/Filter/DCTDecode/SMask 6 0 R", J);
  // The mask is 2 x 1 and the picture 4 x 4, so the mask has to be stretched: its sample 0 covers
  // columns 0 and 1, its sample 255 columns 2 and 3. The checks read the outer columns, away from
  // the edge between the halves.
  F.Obj(6, Stream("/Type/XObject/Subtype/Image/Width 2/Height 1/ColorSpace/DeviceGray/BitsPerComponent 8", Bin({0, 255})));
  const auto Masked = Hrefs(PageHTML(F));
  ASSERT_EQ(Masked.size(), 1u);
  const THtBitmapData B = PNGPicture(Masked[0], 4, 4);
  ASSERT_EQ(B.Width(), 4);
  EXPECT_EQ(B.GetPixel(0, 0) >> 24, 0u);    // the mask's left half is clear
  EXPECT_EQ(B.GetPixel(3, 0) >> 24, 255u);  // and its right half opaque
  EXPECT_NEAR(int(B.GetPixel(3, 0) >> 16 & 0xFF), 0x20, 8);
}

TEST_F(PdfImages, CMYKJPEGIsDecodedWithItsAdobeInversion) {
  const std::string JPEG = CyanCMYKJPEG();
  TDecoded D(ImagePage(Draw, "/Width 2/Height 2/ColorSpace/DeviceCMYK/BitsPerComponent 8/Filter/DCTDecode", JPEG));
  ASSERT_TRUE(D.Image->Decoded);
  EXPECT_TRUE(D.Image->NeedsFullDecoding());
  const uint32_t C = D.Image->Bitmap->GetPixel(1, 1);
  // Cyan has no red and full green and blue. Reading the samples without the inversion would turn
  // the colour round, so these bounds tell the two readings apart while leaving room for JPEG
  // loss.
  EXPECT_LT(int(C >> 16 & 0xFF), 16);
  EXPECT_GT(int(C >> 8 & 0xFF), 240);
  EXPECT_GT(int(C & 0xFF), 240);
}

TEST_F(PdfImages, DecodeArraysColourDefaultsAndSixteenBitSamples) {
  // Worked example for the third row, Decode[1 0 0 1 0.2 0.6]: the samples 255, 0, 0 give red 0
  // because its range is reversed, green 0, and blue 0.2 * 255 = 51, which is 0x000033. The
  // samples 0, 128, 255 give red 255, green 128 and blue 0.6 * 255 = 153, which is 0xFF8099. In
  // the 16-bit row the high byte of each sample is what remains: 0xFF10 becomes FF and 0x8077
  // becomes 80.
  struct {
    const char* Dict;
    std::string Data;
    // For the rows without a ColorSpace this is the assumed count: 3 for six bytes at 8 bits, 1 at
    // 4 bits and at 1 bit. An Indexed picture counts 1, its index, although its palette holds RGB.
    int32_t Components;
    uint32_t First, Second;  // the first two pixels, 0xRRGGBB
  } Cases[] = {
      {"/Width 2/Height 1/ColorSpace/DeviceGray/BitsPerComponent 8/Decode[1 0]", Bin({0, 255}), 1, 0xFFFFFF, 0x000000},
      {"/Width 2/Height 1/BitsPerComponent 8", Bin({255, 0, 0, 0, 0, 255}), 3, 0xFF0000, 0x0000FF},
      {"/Width 2/Height 1/ColorSpace/DeviceRGB/BitsPerComponent 8/Decode[1 0 0 1 0.2 0.6]", Bin({255, 0, 0, 0, 128, 255}),
       3, 0x000033, 0xFF8099},
      {"/Width 2/Height 1/BitsPerComponent 4", Bin({0xF0}), 1, 0xFFFFFF, 0x000000},
      {"/Width 2/Height 1/BitsPerComponent 1", Bin({0x80}), 1, 0xFFFFFF, 0x000000},
      {"/Width 2/Height 1/ColorSpace/DeviceRGB/BitsPerComponent 16", Bin({0xFF, 0x10, 0, 0, 0x80, 0x77, 0, 0, 0, 0, 0xFF, 0xFF}), 3,
       0xFF0080, 0x0000FF},
      {"/Width 2/Height 1/ColorSpace[/Indexed/DeviceRGB 1<00FF00FF00FF>]/BitsPerComponent 8", Bin({1, 0}), 1, 0xFF00FF,
       0x00FF00},
      {"/Width 2/Height 1/ColorSpace/DeviceCMYK/BitsPerComponent 8", Bin({0, 0, 0, 0, 0, 0, 0, 255}), 4, 0xFFFFFF,
       CMYKToColor(0xFF000000u) & 0xFFFFFF},
  };
  for (const auto& C : Cases) {
    TDecoded D(ImagePage(Draw, C.Dict, C.Data));
    ASSERT_TRUE(D.Image->Decoded) << C.Dict;
    EXPECT_EQ(D.Image->Components, C.Components) << C.Dict;
    THtBitmapData& B = *D.Image->Bitmap;
    // The decoded bitmap may still be in a packed or grey layout, so it is brought to 32 bits
    // before pixels are compared as RGB. The mask 0xFFFFFF below leaves alpha out of the
    // comparison.
    B.Convertto32(nullptr);
    EXPECT_EQ(B.GetPixel(0, 0) & 0xFFFFFF, C.First) << C.Dict;
    EXPECT_EQ(B.GetPixel(1, 0) & 0xFFFFFF, C.Second) << C.Dict;
  }
}

TEST_F(PdfImages, JPEG2000PictureTakesItsComponentsFromTheCodestream) {
  // A 2 x 1 codestream, red then blue, without a colour space in the dictionary.
  const std::string J2K = FromHex(
      "ff4fff51002f000000000002000000010000000000000000000000020000000100000000000000000003070101070101"
      "070101ff52000c00000001010004040001ff5c00044040ff640025000143726561746564206279204f70656e4a504547"
      "2076657273696f6e20322e352e30ff90000a00000000001e0001ff93cfb40c09371fdf80100b1bdf80100427ffd9");
  TDecoded D(ImagePage(Draw, "/Width 2/Height 1/Filter/JPXDecode", J2K));
  ASSERT_TRUE(D.Image->Decoded);
  EXPECT_EQ(D.Image->Components, 3);
  THtBitmapData& B = *D.Image->Bitmap;
  B.Convertto32(nullptr);
  EXPECT_EQ(B.GetPixel(0, 0), 0xFFFF0000u);
  EXPECT_EQ(B.GetPixel(1, 0), 0xFF0000FFu);
  // Bytes that are no JPEG 2000 picture decode to nothing.
  TDecoded Bad(ImagePage(Draw, "/Width 2/Height 1/Filter/JPXDecode", "\xFF\x4F\xFF\x51 not a codestream"));
  // The bad data opens with the same four bytes as the good codestream, so recognising the start
  // is not enough: the decoder itself has to fail, and Decoded has to stay false.
  EXPECT_FALSE(Bad.Image->Decoded);
}

TEST_F(PdfImages, ScaledImagesGetABoxAndRotatedOnesATransform) {
  const std::string Gray = "/Width 1/Height 1/ColorSpace/DeviceGray/BitsPerComponent 8";
  const std::string H = PageHTML(ImagePage(Draw, Gray, Bin({128})));
  // 100 x 50 points at (10, 20): pixels from x 13.33, top (100 - 70) * 4/3 = 40.
  EXPECT_NE(H.find("<image x=\"13.33\" y=\"40\" style=\"width:133.33px;height:66.67px\" xlink:href=\"data:"),
            std::string::npos)
      << H;
  // This matrix sends (1, 0) to (110, 70) and (0, 1) to (10, 20), so the picture covers the same
  // box as with Draw but is turned by a quarter. Position and size alone cannot express that,
  // hence the transform.
  const std::string R = PageHTML(ImagePage("q 0 50 -100 0 110 20 cm /Im0 Do Q", Gray, Bin({128})));
  EXPECT_NE(R.find("<image preserveAspectRatio=\"none\" transform=\"matrix("), std::string::npos) << R;
  EXPECT_EQ(R.find("<image x="), std::string::npos) << R;
}

TEST_F(PdfImages, LosslessPicturesStayLosslessAndDecodedJPEGsStayJPEG) {
  const auto R = Hrefs(PageHTML(ImagePage(Draw, "/Width 2/Height 2/ColorSpace/DeviceRGB/BitsPerComponent 8",
                                          Bin({255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0}))));
  ASSERT_EQ(R.size(), 1u);
  const THtBitmapData B = PNGPicture(R[0], 2, 2);
  EXPECT_EQ(B.GetPixel(0, 0), 0xFFFF0000u);
  EXPECT_EQ(B.GetPixel(1, 0), 0xFF00FF00u);
  EXPECT_EQ(B.GetPixel(0, 1), 0xFF0000FFu);
  EXPECT_EQ(B.GetPixel(1, 1), 0xFFFFFF00u);
  // A JPEG that had to be decoded (a CMYK one) is encoded as JPEG again.
  const auto J = Hrefs(PageHTML(
      ImagePage(Draw, "/Width 2/Height 2/ColorSpace/DeviceCMYK/BitsPerComponent 8/Filter/DCTDecode", CyanCMYKJPEG())));
  ASSERT_EQ(J.size(), 1u);
  const TBytes Bytes = UrlBytes(J[0]);
  ASSERT_GT(Bytes.size(), 2u);
  // FF D8 is the marker that starts every JPEG file. The URL prefix says nothing about the format,
  // so the content has to be looked at.
  EXPECT_EQ(Bytes[0], 0xFF);
  EXPECT_EQ(Bytes[1], 0xD8);
}

// Opaque grey pictures go out as grey PNG files of one bit a pixel (black and white only) or of
// eight, opaque colour ones as RGB, pictures with transparency as RGBA. The pixels read back are
// the picture's.
TEST_F(PdfImages, GreyPicturesAreStoredAsGreyPNGFilesOfOneOrEightBits) {
  // In the colour rows one coloured pixel is enough to make the whole file RGB, even though 9, 9,
  // 9 is grey. With the colour key, the cleared pixel keeps its samples under alpha 0 and is
  // expected as 0x00090909.
  const struct {
    const char* Name;
    std::string Dict, Data;
    int32_t W, H;
    uint8_t Depth, ColourType;
    std::vector<uint32_t> Pixels;  // row by row
  } cases[] = {
      {"black and white", "/Width 10/Height 2/ColorSpace/DeviceGray/BitsPerComponent 1", Bin({0xF0, 0x40, 0x0F, 0x80}),
       10, 2, 1, 0, {}},
      {"grey levels", "/Width 2/Height 2/ColorSpace/DeviceGray/BitsPerComponent 8", Bin({0, 100, 200, 255}), 2, 2, 8, 0,
       {0xFF000000u, 0xFF646464u, 0xFFC8C8C8u, 0xFFFFFFFFu}},
      {"colour", "/Width 2/Height 1/ColorSpace/DeviceRGB/BitsPerComponent 8", Bin({255, 0, 0, 9, 9, 9}), 2, 1, 8, 2,
       {0xFFFF0000u, 0xFF090909u}},
      {"colour, three rows", "/Width 3/Height 3/ColorSpace/DeviceRGB/BitsPerComponent 8",
       Bin({1, 2, 3, 40, 50, 60, 255, 254, 253, 0, 0, 0, 255, 255, 255, 7, 8, 9, 200, 0, 100, 0, 200, 100, 100, 0, 200}),
       3, 3, 8, 2,
       {0xFF010203u, 0xFF28323Cu, 0xFFFFFEFDu, 0xFF000000u, 0xFFFFFFFFu, 0xFF070809u, 0xFFC80064u, 0xFF00C864u,
        0xFF6400C8u}},
      {"colour with a colour key", "/Width 2/Height 1/ColorSpace/DeviceRGB/BitsPerComponent 8/Mask[9 9 9 9 9 9]",
       Bin({255, 0, 0, 9, 9, 9}), 2, 1, 8, 6, {0xFFFF0000u, 0x00090909u}},
  };
  for (const auto& c : cases) {
    const auto R = Hrefs(PageHTML(ImagePage(Draw, c.Dict, c.Data)));
    ASSERT_EQ(R.size(), 1u) << c.Name;
    const TBytes Bytes = UrlBytes(R[0]);
    ASSERT_TRUE(IsPNG(Bytes)) << c.Name;
    ASSERT_GT(Bytes.size(), 26u);
    // A PNG file has 8 signature bytes, then the header chunk's length and type at 4 bytes each,
    // then width and height at 4 each. That puts the bit depth at offset 24 and the colour type at
    // 25: 0 is grey, 2 is RGB and 6 is RGBA.
    EXPECT_EQ(Bytes[24], c.Depth) << c.Name;
    EXPECT_EQ(Bytes[25], c.ColourType) << c.Name;
    const THtBitmapData B = PNGPicture(R[0], c.W, c.H);
    for (int32_t y = 0; y < c.H; ++y)
      for (int32_t x = 0; x < c.W; ++x) {
        uint32_t Want;
        if (c.Pixels.empty()) {  // a set bit is white
          // Ten pixels of one bit take two bytes a row, hence y * 2; this stride holds for the
          // black and white case alone. In the first row, 0xF0 0x40, pixel 9 is bit 6 of the
          // second byte, which is set, so it is white.
          const uint8_t Byte = uint8_t(c.Data[size_t(y * 2 + x / 8)]);
          Want = (Byte >> (7 - x % 8)) & 1 ? 0xFFFFFFFFu : 0xFF000000u;
        } else {
          Want = c.Pixels[size_t(y * c.W + x)];
        }
        EXPECT_EQ(B.GetPixel(x, y), Want) << c.Name << " at " << x << "," << y;
      }
  }
}

// Text lies in a layer above the page's graphics: the runs drawn before an opaque picture that
// covers them stay among the graphics, before the picture that paints over them; the others go
// to the text layer after it.
TEST_F(PdfImages, TextUnderAnOpaquePictureDrawnAfterItStaysUnderIt) {
  const std::string Font = "/Font<</F1<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>>>/ExtGState<</G1<</ca 0.5>>>>";
  const std::string Gray = "/Width 1/Height 1/ColorSpace/DeviceGray/BitsPerComponent 8";
  const struct {
    const char* Name;
    std::string BeforePicture, Dict;
    bool UnderCovered;
  } cases[] = {
      {"opaque picture", "", Gray, true},
      {"half transparent", "/G1 gs ", Gray, false},
      {"stencil", "", "/Width 1/Height 1/ImageMask true", false},
      {"clip of another shape", "0 0 m 100 0 l 50 100 l h W n ", Gray, false},
      {"rectangle clip below the text", "0 0 100 40 re W n ", Gray, false},
      {"rectangle clip around the text", "0 30 100 40 re W n ", Gray, true},
  };
  for (const auto& c : cases) {
    // The picture covers x and y from 0 to 100. "Under" starts at x 20 inside it, "Beside" at x
    // 150 outside it, and "Over" is drawn after it. A clip up to y 40 misses the baseline at 50,
    // while one from 30 to 70 holds the text. BeforePicture stands after q, so its opacity or clip
    // ends at Q and does not reach "Over".
    const std::string Content = "BT /F1 10 Tf 20 50 Td (Under) Tj ET BT /F1 10 Tf 150 50 Td (Beside) Tj ET q " +
                                c.BeforePicture + "100 0 0 100 0 0 cm /Im0 Do Q BT /F1 10 Tf 20 30 Td (Over) Tj ET";
    const std::string H = PageHTML(ImagePage(Content, c.Dict, Bin({0x00}), Font));
    const size_t Picture = H.find("<image");
    ASSERT_NE(Picture, std::string::npos) << c.Name;
    auto Covered = [&](const std::string& Word) {
      // The brackets match a run that holds exactly this word. Its place relative to the image
      // element tells the layer: before it the run lies among the graphics, after it in the text
      // layer.
      const size_t At = H.find(">" + Word + "<");
      EXPECT_NE(At, std::string::npos) << c.Name << ": " << Word;
      return At < Picture;
    };
    EXPECT_EQ(Covered("Under"), c.UnderCovered) << c.Name;
    EXPECT_FALSE(Covered("Beside")) << c.Name;
    EXPECT_FALSE(Covered("Over")) << c.Name;
  }
}

TEST_F(PdfImages, FillOpacityOfAGraphicsStateMakesImagesHalfTransparent) {
  const std::string H = PageHTML(ImagePage("/G0 gs q 10 0 0 10 0 0 cm /Im0 Do Q", "/Width 1/Height 1/ColorSpace/DeviceGray/BitsPerComponent 8",
                                           Bin({128}), "/ExtGState<</G0<</ca 0.5>>>>"));
  // The leading px and the closing quote tie the opacity to the style of the sized image element,
  // so an opacity written elsewhere on the page would not satisfy the check.
  EXPECT_NE(H.find("px;opacity:0.5\""), std::string::npos) << H;
}

TEST_F(PdfImages, InlineImageWithAbbreviationsIsReadLikeAnXObject) {
  const auto Inline = Hrefs(PageHTML("q 10 0 0 10 0 0 cm BI /W 2 /H 1 /CS /RGB /BPC 8 /F /AHx ID FF000000FF00> EI Q"));
  ASSERT_EQ(Inline.size(), 1u);
  const THtBitmapData B = PNGPicture(Inline[0], 2, 1);
  ASSERT_EQ(B.Width(), 2);
  EXPECT_EQ(B.GetPixel(0, 0), 0xFFFF0000u);
  EXPECT_EQ(B.GetPixel(1, 0), 0xFF00FF00u);
  // Binary data after a line end, and the operators after EI still run.
  const std::string H = PageHTML("BI /W 1 /H 1 /CS /G /BPC 8 ID\n\x45\nEI 1 0 0 rg 0 0 5 5 re f");
  // The sample byte 0x45 is the letter E, the first letter of EI, so a reader that stopped at the
  // first E would lose the picture. The red fill shows that parsing resumed after the real EI.
  EXPECT_EQ(Hrefs(H).size(), 1u) << H;
  EXPECT_NE(H.find("#ff0000"), std::string::npos) << H;
}

TEST_F(PdfImages, FullyTransparentPictureMakesNoElement) {
  TPdfFixture F = ImagePage(Draw, "/Width 2/Height 1/ColorSpace/DeviceGray/BitsPerComponent 8/SMask 6 0 R", Bin({10, 20}));
  F.Obj(6, Stream("/Type/XObject/Subtype/Image/Width 2/Height 1/ColorSpace/DeviceGray/BitsPerComponent 8", Bin({0, 0})));
  const std::string H = PageHTML(F);
  EXPECT_EQ(H.find("<image"), std::string::npos) << H;
}

TEST_F(PdfImages, ColourKeyMaskClearsTheSamplesInItsRange) {
  const auto R = Hrefs(PageHTML(ImagePage(Draw, "/Width 3/Height 1/ColorSpace/DeviceGray/BitsPerComponent 8/Mask[100 200]",
                                          Bin({50, 150, 250}))));
  ASSERT_EQ(R.size(), 1u);
  const THtBitmapData B = PNGPicture(R[0], 3, 1);
  // Samples inside the range 100 to 200 become clear, so 150 vanishes while 50 and 250 on either
  // side stay opaque.
  EXPECT_EQ(B.GetPixel(0, 0) >> 24, 255u);
  EXPECT_EQ(B.GetPixel(1, 0) >> 24, 0u);
  EXPECT_EQ(B.GetPixel(2, 0) >> 24, 255u);
}

TEST_F(PdfImages, StencilTakesTheFillColourOfEachUse) {
  // One stencil drawn in red, then in blue: each use shows its own colour.
  const auto R = Hrefs(PageHTML(ImagePage("1 0 0 rg q 10 0 0 10 0 0 cm /Im0 Do Q 0 0 1 rg q 10 0 0 10 20 0 cm /Im0 Do Q",
                                          "/Width 2/Height 1/ImageMask true/BitsPerComponent 8", Bin({0x40}))));
  // The dictionary states 8 bits a component, yet the data is one byte for two pixels: a stencil
  // is read at one bit a pixel, and the top bits of 0x40 are 0 and 1. Both uses share one object,
  // so a picture kept from the red use must not serve the blue one.
  ASSERT_EQ(R.size(), 2u);
  const THtBitmapData Red = PNGPicture(R[0], 2, 1), Blue = PNGPicture(R[1], 2, 1);
  EXPECT_EQ(Red.GetPixel(0, 0), 0xFFFF0000u);  // a 0 bit paints
  EXPECT_EQ(Red.GetPixel(1, 0) >> 24, 0u);     // a 1 bit does not
  EXPECT_EQ(Blue.GetPixel(0, 0), 0xFF0000FFu);
}

TEST_F(PdfImages, PictureByNameIsPreparedWhenTheDocumentAsksForIt) {
  TPdfFixture F = PageFixture("1 0 0 rg q 10 0 0 10 0 0 cm /Im0 Do Q", "/XObject<</Im0 12 0 R>>");
  F.Obj(12, Stream("/Type/XObject/Subtype/Image/Width 2/Height 1/ImageMask true", Bin({0x40})));
  auto D = LoadPdf(F.Bytes());
  // Both settings are made before AsHTML, because they decide what the page writes: a name built
  // from the prefix, the object number and the fill colour instead of the picture's data.
  D->FEmbedImages = false;
  D->FImageURLPrefix = u"pic:";
  const std::string H = U8Text(D->Pages[0]->AsHTML());
  EXPECT_NE(H.find("xlink:href=\"pic:12.ff0000\""), std::string::npos) << H;
  const TBytes Bytes = D->GetImage(u"pic:12.ff0000");
  ASSERT_TRUE(IsPNG(Bytes));
  THtBitmapData B;
  ASSERT_TRUE(THtDocumentConverter::ImageConverter()->DecodePNG(Bytes, B));
  // The stored picture may be enlarged, but its top left pixel is the same at every whole factor,
  // so this check needs no scaling back.
  EXPECT_EQ(B.GetPixel(0, 0), 0xFFFF0000u);
  // The names fail for different reasons: an object number with no picture, no colour part, a
  // number that is not one, and a colour with letters that are no hexadecimal digits. Each has to
  // give empty bytes.
  for (const char16_t* Bad : {u"pic:13.ff0000", u"pic:12", u"pic:x.ff0000", u"pic:12.ff00zz"})
    EXPECT_TRUE(D->GetImage(Bad).empty()) << U8Text(Bad);
  // An inline image has no object to be named by: it stays a data URL.
  auto I = LoadPdf(PageFixture("q 10 0 0 10 0 0 cm BI /W 1 /H 1 /CS /G /BPC 8 ID\n\x80\nEI Q").Bytes());
  I->FEmbedImages = false;
  const auto R = Hrefs(U8Text(I->Pages[0]->AsHTML()));
  ASSERT_EQ(R.size(), 1u);
  EXPECT_EQ(R[0].rfind("data:image/bitmap;base64,", 0), 0u) << R[0];
}

TEST_F(PdfImages, TinyPicturesKeepSharpPixelsUnlessTheyAskForInterpolation) {
  // Width, extra dictionary entries, and the width and height of the encoded picture.
  struct TCase {
    int32_t Width;
    const char* Extra;
    int32_t EncodedWidth, EncodedHeight;
  };
  // The expected sizes follow a whole factor that keeps the longer side within 512: 512 / 2 gives
  // 256, and 512 / 63 rounded down gives 8, so 63 x 2 becomes 504 x 16. A width of 64 stays as it
  // is, although 8 would still fit, which sets the limit between 63 and 64.
  for (const TCase& C : {TCase{2, "", 512, 512}, TCase{2, "/Interpolate true", 2, 2}, TCase{63, "", 504, 16},
                         TCase{64, "", 64, 2}}) {
    std::string Samples;
    // As 37 is odd, the values do not repeat within 256 samples, and at most 128 are made. Each
    // pixel is thus recognisable by its value, a shifted or swapped one shows, and sample 0 alone
    // has the value that the colour key clears.
    for (int32_t i = 0; i < 2 * C.Width; ++i) Samples.push_back(char(i * 37 % 256));
    const std::string Dict = "/Width " + std::to_string(C.Width) +
                             "/Height 2/ColorSpace/DeviceGray/BitsPerComponent 8/Mask[0 0]" + C.Extra;
    const auto R = Hrefs(PageHTML(ImagePage(Draw, Dict, Samples)));
    ASSERT_EQ(R.size(), 1u) << C.Width << C.Extra;
    const THtBitmapData E = EncodedPicture(R[0]);
    EXPECT_EQ(E.Width(), C.EncodedWidth) << C.Width << C.Extra;
    EXPECT_EQ(E.Height(), C.EncodedHeight) << C.Width << C.Extra;
    // Whatever the size, every pixel of the file keeps its value (the sample 0 is masked out).
    const THtBitmapData B = PNGPicture(R[0], C.Width, 2);
    for (int32_t i = 0; i < 2 * C.Width; ++i) {
      const uint32_t V = uint8_t(Samples[size_t(i)]);
      const uint32_t Want = V == 0 ? 0u : 0xFF000000u | V << 16 | V << 8 | V;
      const uint32_t Got = B.GetPixel(i % C.Width, i / C.Width);
      // For the cleared sample the alpha is compared and nothing else, which leaves open what
      // colour lies under a fully transparent pixel.
      EXPECT_EQ(V == 0 ? Got >> 24 : Got, Want) << C.Width << C.Extra << " sample " << i;
    }
  }
}

TEST_F(PdfImages, ClipOpensOnlyWhereItCutsThePicture) {
  const std::string Gray = "/Width 1/Height 1/ColorSpace/DeviceGray/BitsPerComponent 8";
  // The picture spans 5 to 15 on both axes, wholly inside the clip of 0 to 100, so a clip would
  // change nothing and none may be written. In the second page it spans 5 to 55 against a clip
  // that ends at 10.
  const std::string Inside = PageHTML(ImagePage("0 0 100 100 re W n q 10 0 0 10 5 5 cm /Im0 Do Q", Gray, Bin({9})));
  EXPECT_EQ(Inside.find("clip-path"), std::string::npos) << Inside;
  const std::string Cut = PageHTML(ImagePage("0 0 10 10 re W n q 50 0 0 50 5 5 cm /Im0 Do Q", Gray, Bin({9})));
  EXPECT_NE(Cut.find("<g clip-path=\"url(#cl"), std::string::npos) << Cut;
  EXPECT_LT(Cut.find("<g clip-path"), Cut.find("<image")) << Cut;
}

TEST_F(PdfImages, HostileSizesAndResourcesDrawNothingAndTheRestGoesOn) {
  // The leading space keeps this text apart from the Q that ends Draw. The red square shows that
  // the page went on after the picture was refused.
  const std::string Rest = " 1 0 0 rg 0 0 5 5 re f";
  const struct {
    const char* Dict;
    std::string Data;
  } Cases[] = {
      {"/Width 100000/Height 100000/ColorSpace/DeviceGray/BitsPerComponent 8", Bin({1, 2, 3})},
      {"/Width 1000/Height 1000/ColorSpace/DeviceRGB/BitsPerComponent 8", Bin({1, 2, 3})},
      {"/Width -5/Height 2/ColorSpace/DeviceGray/BitsPerComponent 8", Bin({1, 2, 3})},
      {"/Width 2/Height 2/ColorSpace/DeviceGray/BitsPerComponent 7", Bin({1, 2, 3})},
      {"/Width 2/Height 2/ColorSpace/DeviceGray/Filter/CCITTFaxDecode/DecodeParms<</Columns 0>>", Bin({1})},
      {"/Width 2/Height 2/ColorSpace/DeviceGray/Filter/CCITTFaxDecode/DecodeParms<</Columns 100000/Rows 100000>>",
       Bin({1})},
  };
  for (const auto& C : Cases) {
    const std::string H = PageHTML(ImagePage(std::string(Draw) + Rest, C.Dict, C.Data));
    EXPECT_EQ(H.find("<image"), std::string::npos) << C.Dict;
    EXPECT_NE(H.find("#ff0000"), std::string::npos) << C.Dict;
  }
  // An XObject resource that is not a dictionary names nothing.
  const std::string H = PageHTML(PageFixture(std::string(Draw) + Rest, "/XObject 5"));
  // The resource here is the number 5 where a dictionary belongs, so looking up Im0 has to find
  // nothing and leave the fill after it untouched.
  EXPECT_NE(H.find("#ff0000"), std::string::npos) << H;
}

// ---- forms ----

TPdfFixture FormPage(const std::string& Content, const std::string& FormDict, const std::string& FormContent) {
  // The font is listed in the page's resources and not in the form's dictionary, so text inside a
  // form made here has no font entry of its own to refer to.
  TPdfFixture F = PageFixture(Content, "/Font<</F1<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>>>/XObject<</Fm0 5 0 R>>");
  F.Obj(5, Stream("/Type/XObject/Subtype/Form" + FormDict, FormContent));
  return F;
}

TEST_F(PdfImages, FormRunsItsContentWithItsMatrixClippedToItsBox) {
  const std::string H = PageHTML(
      FormPage("/Fm0 Do", "/BBox[0 0 10 10]/Matrix[1 0 0 1 30 0]", "0 0 1 rg 0 0 50 50 re f BT /F1 10 Tf 0 0 Td (Inside) Tj ET"));
  EXPECT_NE(H.find(">Inside</text>"), std::string::npos) << H;
  // The fill starts at x 30 points = 40 pixels, and is clipped to the 10-point box.
  EXPECT_NE(H.find("M40 133.33"), std::string::npos) << H;
  EXPECT_NE(H.find("clip-path=\"url(#cl"), std::string::npos) << H;
  // Ten points are 13.3333 pixels, and y runs downwards in the output: the page's lower edge lies
  // at 100 * 4/3 = 133.33, so the box rises with a negative v. A fill of 50 points written without
  // its clip would not give this path as its visible area.
  EXPECT_NE(H.find("M40 133.33h13.3333 v-13.3333 h-13.3333 z"), std::string::npos) << H;
}

TEST_F(PdfImages, FormUnderDarkenIsDrawnWithThatBlend) {
  TPdfFixture F = PageFixture("/G0 gs /Fm0 Do", "/ExtGState<</G0<</BM/Darken>>>>/XObject<</Fm0 5 0 R>>");
  F.Obj(5, Stream("/Type/XObject/Subtype/Form/BBox[0 0 100 100]", "1 0 0 rg 0 0 5 5 re f"));
  const std::string H = PageHTML(F);
  // The blend mode is set on the page before Do, and the form's content never mentions it, so it
  // has to be carried over to what the form draws.
  EXPECT_NE(H.find("mix-blend-mode:darken"), std::string::npos) << H;
  EXPECT_NE(H.find("#ff0000"), std::string::npos) << H;
}

TEST_F(PdfImages, FormThatDrawsItselfStops) {
  // Fm0 calls itself directly and also through Fm1, so comparing a form with its immediate parent
  // would not stop the second loop. The blue fill after Do belongs to the page and must still be
  // drawn.
  TPdfFixture F = PageFixture("/Fm0 Do 0 0 1 rg 0 0 5 5 re f", "/XObject<</Fm0 5 0 R>>");
  F.Obj(5, Stream("/Type/XObject/Subtype/Form/BBox[0 0 100 100]/Resources<</XObject<</Fm0 5 0 R/Fm1 6 0 R>>>>",
                  "1 0 0 rg 0 0 5 5 re f /Fm0 Do /Fm1 Do"));
  F.Obj(6, Stream("/Type/XObject/Subtype/Form/BBox[0 0 100 100]/Resources<</XObject<</Fm0 5 0 R>>>>", "/Fm0 Do /Fm0 Do"));
  TPageRun R(F);
  const std::string H = R.Run().Graphics();
  // Fm0 and Fm1 run once each; every further use is inside Fm0 itself.
  EXPECT_EQ(R.Output->NestedRuns, 2);
  EXPECT_NE(H.find("#0000ff"), std::string::npos) << H;
}

TEST_F(PdfImages, TextOfAFormIsPlainTextToo) {
  auto D = std::make_unique<TPDFDocument>();
  D->SetTextOnly(true);
  D->LoadFromBytes(
      FormPage("BT /F1 10 Tf 0 50 Td (Before) Tj ET /Fm0 Do", "/BBox[0 0 100 100]", "BT /F1 10 Tf 0 20 Td (Inside) Tj ET").Bytes());
  const std::string T = U8Text(D->Pages[0]->AsText(nullptr));
  // "Before" is in the page's content and "Inside" in the form's stream, so finding both shows
  // that text extraction follows the Do operator.
  EXPECT_NE(T.find("Before"), std::string::npos) << T;
  EXPECT_NE(T.find("Inside"), std::string::npos) << T;
}

// ---- against pdfimages ----

TEST_F(PdfImages, CorpusPicturesEqualThoseOfPdfimages) {
  // Every Flate-coded picture of the corpus files that have them, decoded (before its masks), is
  // the bitmap `pdfimages -png` writes, pixel for pixel.
  const std::string Dir = CorpusDir();
  std::string Out;
  if (Dir.empty() || CommandStatus("pdfimages -v 2>&1", Out) != 0) GTEST_SKIP() << "corpus or pdfimages missing";
  // The process number in the directory name keeps test processes running at the same time from
  // overwriting each other's pictures.
  const std::string Tmp = (std::filesystem::temp_directory_path() / ("qv_pdf_images_" + std::to_string(getpid()))).string();
  std::filesystem::create_directories(Tmp);
  int32_t Compared = 0;
  for (const char* Name : {"tracemonkey.pdf", "issue12963.pdf"}) {
    SCOPED_TRACE(Name);
    const std::string Path = Dir + "/" + Name;
    std::string List;
    ASSERT_EQ(CommandStatus("pdfimages -list '" + Path + "' 2>/dev/null", List), 0);
    // Both files are written under the same name pattern, so the pictures of one file are compared
    // before the next round of the loop replaces them.
    ASSERT_EQ(CommandStatus("pdfimages -png '" + Path + "' '" + Tmp + "/p' 2>/dev/null", Out), 0);
    auto D = LoadPdf(ReadFile(Path));
    std::istringstream Lines(List);
    std::string Line;
    while (std::getline(Lines, Line)) {
      std::istringstream F(Line);
      int Page, Num, W, H, Comp, Bpc, Obj;
      std::string Type, Color, Enc, Interp;
      // The heading and the ruler line of the list do not start with numbers, so reading fails and
      // they are skipped, as is any row whose object column is not a number.
      if (!(F >> Page >> Num >> Type >> W >> H >> Color >> Comp >> Bpc >> Enc >> Interp >> Obj)) continue;
      if (Type != "image" || Enc != "image" || Bpc != 8) continue;
      TPDFObject* O = D->Structure->GetObject(Obj, 0);
      if (auto* I = dynamic_cast<TPDFIndirectObject*>(O)) O = I->Value.get();
      auto* S = dynamic_cast<TPDFStreamObject*>(O);
      ASSERT_NE(S, nullptr) << Obj;
      TPDFImage Image(S, nullptr, D.get());
      Image.Decode();
      ASSERT_TRUE(Image.Decoded) << Obj;
      THtBitmapData& Ours = *Image.Bitmap;
      Ours.Convertto32(nullptr);
      char File[64];
      // The number from the list, padded to three digits, is the one pdfimages puts into its file
      // names, which links a row to both its object and its PNG file.
      snprintf(File, sizeof File, "/p-%03d.png", Num);
      THtBitmapData Peer;
      ASSERT_TRUE(THtDocumentConverter::ImageConverter()->DecodePNG(ReadFile(Tmp + File), Peer)) << File;
      ASSERT_EQ(Ours.Width(), Peer.Width());
      ASSERT_EQ(Ours.Height(), Peer.Height());
      int64_t Different = 0, Distance = 0;
      for (int32_t y = 0; y < Ours.Height(); ++y)
        for (int32_t x = 0; x < Ours.Width(); ++x) {
          const uint32_t a = Ours.GetPixel(x, y), b = Peer.GetPixel(x, y);
          Different += (a & 0xFFFFFF) != (b & 0xFFFFFF);
          for (int Shift : {0, 8, 16}) Distance += std::abs(int(a >> Shift & 0xFF) - int(b >> Shift & 0xFF));
        }
      // Distance adds up the differences of the three colour channels, so dividing by 3 * W * H
      // gives the mean per channel, which must stay below 24 of 255. For a 10 x 10 picture the sum
      // must be below 7200.
      if (Color == "icc") {
        // pdfimages applies the embedded profile, which is not read here: close, not equal.
        EXPECT_LT(double(Distance) / (3.0 * W * H), 24.0) << Name << " object " << Obj;
      } else {
        EXPECT_EQ(Different, 0) << Name << " object " << Obj;
      }
      ++Compared;
    }
  }
  std::filesystem::remove_all(Tmp);
  // Without this the test would pass when no row of the lists matched the filter and nothing had
  // been compared.
  EXPECT_GT(Compared, 0);
}

}  // namespace
}  // namespace qv
