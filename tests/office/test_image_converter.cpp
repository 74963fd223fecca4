/*
 * Checks THtImageConverter from its picture codecs up to rendering whole HTML pages, mostly by
 * producing a picture from known content and reading pixels back. PNG output is read with the
 * ReadPNG helper, so the encoder is not judged by its own decoder alone. Tests that expect HTML to
 * be drawn call qvtest::StartRendering first. A small document class supplies the picture and the
 * page size that the document-based calls ask for.
 */
#include "office/image_converter.h"

#include <gtest/gtest.h>

#include "fmx/image_limits.h"
#include "foundation/checksums.h"
#include "office/office_document.h"
#include "picture_support.h"

namespace qv {
namespace {

using qvtest::ReadPNG;
using qvtest::TPicture;

// A 2 x 2 raster of four colours (0xAARRGGBB), rows top first.
THtBitmapData FourColours() {
  const uint32_t c[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0x80FFFFFFu};
  THtBitmapData b(2, 2, 32);
  // Index i maps to column i % 2 and row i / 2, so the half-transparent white, i = 3, lands at (1,
  // 1).
  for (int i = 0; i < 4; ++i) b.SetPixel(i % 2, i / 2, c[i]);
  return b;
}

// A limit of 0 means none. With both limits set the height has the last word: 1000 x 500 within
// 400 x 100 becomes 400 x 200, then 200 x 100.
TEST(ImageConverter, FitsTheSizeToWidthThenHeight) {
  struct {
    int32_t W, H, MaxW, MaxH, ExpectW, ExpectH;
  } cases[] = {{1000, 500, 400, 0, 400, 200}, {1000, 500, 0, 100, 200, 100}, {1000, 500, 0, 0, 1000, 500},
               {300, 500, 400, 100, 60, 100}, {1000, 500, 400, 100, 200, 100}};
  for (const auto& c : cases) {
    // FitRenderSize changes its first two arguments in place, so it works on copies and the row
    // stays intact for the failure messages.
    int32_t w = c.W, h = c.H;
    FitRenderSize(w, h, c.MaxW, c.MaxH);
    EXPECT_EQ(w, c.ExpectW) << c.W << "x" << c.H << " max " << c.MaxW << "," << c.MaxH;
    EXPECT_EQ(h, c.ExpectH) << c.W << "x" << c.H << " max " << c.MaxW << "," << c.MaxH;
  }
}

TEST(ImageConverter, PNGRoundTripKeepsPixelsAndAlpha) {
  THtImageConverter conv;
  THtBitmapData b = FourColours();
  TBytes png;
  ASSERT_TRUE(conv.EncodePNG(b, png));
  const TPicture p = ReadPNG(png);
  ASSERT_EQ(p.Width, 2);
  ASSERT_EQ(p.Height, 2);
  EXPECT_EQ(p.Pixel(0, 0), 0xFFFF0000u);
  // Shows that colour is not multiplied by alpha on the way: a premultiplied pixel would read
  // 0x80808080.
  EXPECT_EQ(p.Pixel(1, 1), 0x80FFFFFFu);
  THtBitmapData back;
  ASSERT_TRUE(conv.DecodePNG(png, back));
  ASSERT_EQ(back.PixelBits(), 32);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) EXPECT_EQ(back.GetPixel(x, y), b.GetPixel(x, y)) << x << "," << y;
}

// The 8-bit values are grey levels, so 128 becomes opaque 0xFF808080. The bitmap passed in is
// itself changed to 32 bits; a caller that still needs the 8-bit form must copy it first.
TEST(ImageConverter, EncodePNGConvertsAnEightBitBitmapInPlace) {
  THtImageConverter conv;
  THtBitmapData b(3, 1, 8);
  b.GetScanLine(0)[0] = 0;
  b.GetScanLine(0)[1] = 128;
  b.GetScanLine(0)[2] = 255;
  TBytes png;
  ASSERT_TRUE(conv.EncodePNG(b, png));
  EXPECT_EQ(b.PixelBits(), 32);
  const TPicture p = ReadPNG(png);
  ASSERT_EQ(p.Width, 3);
  EXPECT_EQ(p.Pixel(0, 0), 0xFF000000u);
  EXPECT_EQ(p.Pixel(1, 0), 0xFF808080u);
  EXPECT_EQ(p.Pixel(2, 0), 0xFFFFFFFFu);
}

// JPEG is lossy, so each channel may differ by 4. One flat colour keeps the error small, and alpha
// is not compared because JPEG does not carry it.
TEST(ImageConverter, JPEGRoundTripIsClose) {
  THtImageConverter conv;
  THtBitmapData b(16, 16, 32);
  b.Clear(0xFF3070B0u);
  TBytes jpg;
  ASSERT_TRUE(conv.EncodeJPEG(b, jpg));
  ASSERT_GE(jpg.size(), 3u);
  EXPECT_EQ(jpg[0], 0xFF);
  EXPECT_EQ(jpg[1], 0xD8);
  THtBitmapData back;
  ASSERT_TRUE(conv.DecodeJPEG(jpg, back));
  ASSERT_EQ(back.Width(), 16);
  const uint32_t px = back.GetPixel(8, 8);
  EXPECT_NEAR(int((px >> 16) & 0xFF), 0x30, 4);
  EXPECT_NEAR(int((px >> 8) & 0xFF), 0x70, 4);
  EXPECT_NEAR(int(px & 0xFF), 0xB0, 4);
}

TEST(ImageConverter, BadDataLeavesTheResultUntouched) {
  THtImageConverter conv;
  // Begins like a PNG signature and then departs from it, so a check of the first four bytes alone
  // would not reject it.
  const TBytes junk = {0x89, 'P', 'N', 'G', 1, 2, 3};
  THtBitmapData res(5, 5, 32);
  EXPECT_FALSE(conv.DecodePNG(junk, res));
  EXPECT_FALSE(conv.DecodeJPEG(junk, res));
  EXPECT_FALSE(conv.DecodeGIF(junk, res));
  EXPECT_EQ(res.Width(), 5);
}

TEST(ImageConverter, DecodingObeysThePixelBudget) {
  THtImageConverter conv;
  THtBitmapData b(4, 4, 32);
  b.Clear(0xFF000000u);
  TBytes png;
  ASSERT_TRUE(conv.EncodePNG(b, png));
  const int64_t budget = fmx::ImagePixelBudget();
  // The picture has 4 x 4 = 16 pixels, one more than this budget. The setting is shared with other
  // tests, so the result is kept in a variable and the old budget restored before anything is
  // checked.
  fmx::SetImagePixelBudget(15);
  THtBitmapData res;
  const bool decoded = conv.DecodePNG(png, res);
  fmx::SetImagePixelBudget(budget);
  EXPECT_FALSE(decoded);
  EXPECT_TRUE(conv.DecodePNG(png, res));
}

// A GIF of one pixel whose two frames are red and green.
TBytes TwoFrameGIF() {
  TBytes g = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0};
  // The two frames differ in this one byte, which selects the pixel's colour.
  for (uint8_t code : {uint8_t(0x44), uint8_t(0x4C)}) {
    const uint8_t frame[] = {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, code, 0x01, 0};
    g.insert(g.end(), std::begin(frame), std::end(frame));
  }
  g.push_back(0x3B);
  return g;
}

TEST(ImageConverter, GIFDecodesItsFirstFrameOnly) {
  THtImageConverter conv;
  THtBitmapData res;
  ASSERT_TRUE(conv.DecodeGIF(TwoFrameGIF(), res));
  ASSERT_EQ(res.Width(), 1);
  ASSERT_EQ(res.Height(), 1);
  // Running on to the last frame would give green, 0xFF00FF00.
  EXPECT_EQ(res.GetPixel(0, 0), 0xFFFF0000u);
}

// Knows one picture, named "7", and answers empty bytes for any other name. Each part index gives
// the same Page, which the document owns, so the pointer is valid only while the document lives.
class TPicturesDocument : public THtOfficeDocument {
 public:
  void LoadDocument() override {}
  TBytes GetImage(const String& Name) override { return Name == u"7" ? TBytes{7, 7, 7} : TBytes(); }
  int32_t PartCount() override { return 1; }
  TOfficeObject* Parts(int32_t Index) override { return &Page; }
  TOfficeObject Page;
};

// In "docimages?doc=a&img=7" the text after the second equals sign is "7", the name passed to
// GetImage. Another prefix or a null document gives an empty result.
TEST(ImageConverter, DocImagesURLResolvesThePictureAfterTheSecondEquals) {
  TPicturesDocument doc;
  EXPECT_EQ(THtImageConverter::ResolveDocumentImage(&doc, u"docimages?doc=a&img=7"), (TBytes{7, 7, 7}));
  EXPECT_TRUE(THtImageConverter::ResolveDocumentImage(&doc, u"images?doc=a&img=7").empty());
  EXPECT_TRUE(THtImageConverter::ResolveDocumentImage(nullptr, u"docimages?doc=a&img=7").empty());
}

TEST(ImageConverter, PagedRenderingScalesThePartsPage) {
  qvtest::StartRendering();
  THtImageConverter conv;
  TPicturesDocument doc;
  // The page size arguments of HTMLtoPNG are 0 below, so the size comes from the part. At a
  // maximum width of 400 the scale is 0.4, and the 500-pixel box covers 200 of 400 pixels.
  doc.Page.FPageWidth = 1000;
  doc.Page.FPageHeight = 500;
  // The zero margin matters: a default body margin would shift the box off the page's exact half.
  const String html = u"<body style=\"margin:0\"><div style=\"width:500px;height:500px;background:#ff0000\"></div></body>";
  struct {
    int32_t MaxW, MaxH, W, H;
  } cases[] = {{400, 0, 400, 200}, {0, 100, 200, 100}};
  for (const auto& c : cases) {
    TBytes png;
    ASSERT_TRUE(conv.HTMLtoPNG(&doc, html, c.MaxW, c.MaxH, 0, 0, nullptr, png, true));
    const TPicture p = ReadPNG(png);
    ASSERT_EQ(p.Width, c.W);
    ASSERT_EQ(p.Height, c.H);
    // The red box covers the left half of the page, white the right half.
    EXPECT_EQ(p.Pixel(c.W / 4, c.H / 2), 0xFFFF0000u);
    EXPECT_EQ(p.Pixel(c.W * 3 / 4, c.H / 2), 0xFFFFFFFFu);
  }
}

// The output starts with one byte and must come back empty: a failed rendering clears its result,
// whereas the failed decoders above leave theirs alone.
TEST(ImageConverter, PagedRenderingWithoutPartsAnswersFalse) {
  THtImageConverter conv;
  TBytes png = {1};
  EXPECT_FALSE(conv.HTMLtoPNG(nullptr, u"<p>x</p>", 0, 0, 0, 0, nullptr, png, true));
  EXPECT_TRUE(png.empty());
}

TEST(ImageConverter, UnpagedRenderingPaintsTheFirstPrintPage) {
  qvtest::StartRendering();
  THtImageConverter conv;
  TBytes png;
  ASSERT_TRUE(conv.HTMLtoPNG(nullptr, u"<body style=\"background:#0000ff\"><p>x</p></body>", 300, 0, 0, 0, nullptr,
                             png, false));
  const TPicture p = ReadPNG(png);
  ASSERT_EQ(p.Width, 300);
  ASSERT_GT(p.Height, 300);  // a portrait page
  // The paragraph is short, so blue at mid-height shows that the body's background fills the whole
  // page.
  EXPECT_EQ(p.Pixel(150, p.Height / 2), 0xFF0000FFu);
}

TEST(ImageConverter, SVGPagesOnlyWhenPaged) {
  qvtest::StartRendering();
  THtImageConverter conv;
  const String html = u"<p>Hello</p>";
  EXPECT_EQ(conv.HTMLtoSVG(html, u"p{}", 0, 0, false), String());
  const String svg = conv.HTMLtoSVG(html, u"p{}", 0, 0, true);
  // Searching backwards from position 0 can match only there, so this tests how the text begins.
  EXPECT_EQ(svg.rfind(u"<style>p{}text {white-space:pre}\r\n", 0), 0u);
  EXPECT_NE(svg.find(u"</style><body><div class=\"part\">"), String::npos);
  EXPECT_NE(svg.find(u"<svg"), String::npos);
  // 13 is the length of the closing tags, 6 + 7 characters.
  EXPECT_EQ(svg.substr(svg.size() - 13), u"</div></body>");
}

}  // namespace
}  // namespace qv
