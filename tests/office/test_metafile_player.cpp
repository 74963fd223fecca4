// The metafile player: kinds of input, the root element and its view box, the device context
// (mapping, stock objects, pens under transforms, saved states, the object table) and the SVG
// output primitives (figures, strokes, fills, EMF text, bitmaps through both picture paths).
#include "office/metafile/metafile_image.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "canvas/document_converter.h"
#include "foundation/checksums.h"
#include "rtl/codepage.h"
#include "test_image_converter.h"
#include "wmf_writer.h"

namespace qv {
namespace {

using qvtest::TWMFWriter;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

std::string Svg(const TBytes& B, TRect R = TRect(), const String& Style = String(), bool Skip = false) {
  return rtl::UTF16ToUTF8(THtEMFImage::MetafiletoSVG(B, R, Style, Skip));
}

// An EMF header record of 108 bytes followed by an end-of-file record.
TBytes EMF(TRect Bounds, uint32_t nSizeOverride = 0) {
  TBytes b(108 + 20, 0);
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); };
  put32(0, 1);
  put32(4, nSizeOverride ? nSizeOverride : 108);
  put32(8, uint32_t(Bounds.Left));
  put32(12, uint32_t(Bounds.Top));
  put32(16, uint32_t(Bounds.Right));
  put32(20, uint32_t(Bounds.Bottom));
  std::memcpy(b.data() + 40, " EMF", 4);
  put32(44, 0x10000);
  put32(48, uint32_t(b.size()));
  put32(108, 14);  // EMR_EOF
  put32(112, 20);
  return b;
}

void Put32(std::vector<uint8_t>& o, uint32_t v) { qvtest::TWMFWriter::Put32(o, v); }

std::string RootOf(const std::string& s) { return s.substr(0, s.find('>') + 1); }

// --- kinds of input and the root element ---

TEST(MetafilePlayer, PlaceableBoundsBecomePixels) {
  const std::string s = Svg(TWMFWriter().WindowExt(2000, 1000).Eof().Bytes(true, 0, 0, 2000, 1000, 1440));
  EXPECT_EQ(RootOf(s), "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"133\" height=\"67\" viewbox=\"0 0 2000 1000\" "
                       "style=\"\">");
  EXPECT_EQ(s.substr(s.size() - 6), "</svg>");
}

TEST(MetafilePlayer, PlaceableWithoutUnitsPerInchTakes1440) {
  const std::string s = Svg(TWMFWriter().Eof().Bytes(true, 0, 0, 2000, 1000, 0));
  EXPECT_THAT(RootOf(s), HasSubstr("width=\"133\" height=\"67\""));
}

TEST(MetafilePlayer, ViewBoxAndSizeResolution) {
  // No window extent, no R: four zeros.
  EXPECT_THAT(RootOf(Svg(TWMFWriter().Eof().Bytes())), HasSubstr("width=\"0\" height=\"0\" viewbox=\"0 0 0 0\""));
  // The window extent after playing is the view box; R the size.
  EXPECT_THAT(RootOf(Svg(TWMFWriter().WindowExt(400, 300).Eof().Bytes(), TRect(0, 0, 40, 30))),
              HasSubstr("width=\"40\" height=\"30\" viewbox=\"0 0 400 300\""));
  // An EMF with empty bounds and nothing played takes R for both.
  EXPECT_THAT(RootOf(Svg(EMF(TRect()), TRect(0, 0, 50, 20))), HasSubstr("width=\"50\" height=\"20\" viewbox=\"0 0 50 20\""));
  // An EMF's bounds are its view box and size.
  EXPECT_THAT(RootOf(Svg(EMF(TRect(10, 20, 110, 70)))), HasSubstr("width=\"100\" height=\"50\" viewbox=\"10 20 100 50\""));
  // A window whose y axis runs upward is mirrored into the view box.
  const std::string up = Svg(TWMFWriter().WindowOrg(5, 0).WindowExt(100, -80).Rectangle(10, -10, 20, -30).Eof().Bytes());
  EXPECT_THAT(RootOf(up), HasSubstr("viewbox=\"0 0 100 80\""));
  EXPECT_THAT(up, HasSubstr("<rect x=\"5\" y=\"10\" width=\"10\" height=\"20\""));
}

TEST(MetafilePlayer, StyleWithWidthDropsTheSizeAttributes) {
  const TBytes b = TWMFWriter().WindowExt(10, 10).Eof().Bytes();
  EXPECT_THAT(RootOf(Svg(b, TRect(), u"width: 5px")), Not(HasSubstr(" width=\"")));
  EXPECT_THAT(RootOf(Svg(b, TRect(), u"Width: 5px")), HasSubstr(" width=\"10\""));
  // The style is an attribute value: quotes from a document cannot end it.
  EXPECT_THAT(RootOf(Svg(b, TRect(), u"left:1px\" onload=\"x")), HasSubstr("style=\"left:1px&quot; onload=&quot;x\""));
}

TEST(MetafilePlayer, EMFHeaderWithWMFSignatureIsReadAsWMF) {
  // First byte 1 and 0x0300 at offset 4: a WMF header (whose mtSize then lies in the bounds).
  const TBytes b = EMF(TRect(), 0x00010300);
  rtl::TPointerStream s(b.data(), int64_t(b.size()));
  THtEMFImage image(s);
  EXPECT_TRUE(image.IsWMF);
  EXPECT_EQ(image.Header.nSize, 0u);
  const TBytes e = EMF(TRect());
  rtl::TPointerStream es(e.data(), int64_t(e.size()));
  EXPECT_FALSE(THtEMFImage(es).IsWMF);
}

TEST(MetafilePlayer, DamagedPicturesAreEmpty) {
  // A record error after records that drew.
  EXPECT_EQ(Svg(TWMFWriter().Brush(0, 0xFF).Rectangle(0, 0, 5, 5).Sized(2, 0x041B, {}).Eof().Bytes()), "");
  // A file shorter than its header says.
  const TBytes whole = TWMFWriter().Rectangle(0, 0, 5, 5).Eof().Bytes();
  EXPECT_EQ(Svg(TBytes(whole.begin(), whole.begin() + 30)), "");
  // A record of exactly its header is accepted.
  EXPECT_THAT(Svg(TWMFWriter().Sized(3, 0x0102, {}).Eof().Bytes()), StartsWith("<svg"));
}

// --- device context ---

TEST(MetafileDeviceContext, WindowToViewportMapping) {
  TBytes b = TWMFWriter().Eof().Bytes();
  rtl::TPointerStream s(b.data(), int64_t(b.size()));
  THtEMFImage image(s);
  image.State.WorldTransform.Reset();
  image.State.WindowExt = TPoint(1000, 1000);
  image.State.ViewportExt = TPoint(500, 500);
  image.State.WindowOrg = TPoint(100, 0);
  EXPECT_EQ(image.LogicalToDevice(TPoint(300, 40)), TPoint(100, 20));
  image.State.ViewportExt = TPoint(0, 0);
  EXPECT_EQ(image.LogicalToDevice(TPoint(300, 40)), TPoint(200, 40));
  // Extents that overflow 32 bits clamp instead of wrapping.
  image.State.WindowExt = TPoint(1, 1);
  image.State.ViewportExt = TPoint(2000000000, 2000000000);
  image.State.WindowOrg = TPoint(-2000000000, 0);
  EXPECT_EQ(image.LogicalToDevice(TPoint(2000000000, 1)).X, INT32_MAX);
  // A world transform of NaN never reaches the output as a number it is not.
  image.State = TEMFState();
  image.State.WorldTransform.Init(NAN, 0, 0, 1, 0, 0);
  image.State.WorldTransform.UpdateFlags();
  EXPECT_EQ(image.LogicalToDevice(TPoint(5, 7)), TPoint(0, 7));
}

TEST(MetafileDeviceContext, TransformsClipsAndLengths) {
  const TBytes b = EMF(TRect(0, 0, 10, 10));
  rtl::TPointerStream s(b.data(), int64_t(b.size()));
  THtEMFImage image(s);
  // An XFORM and a mode, as the EMF record carries them.
  auto Modify = [&](std::initializer_list<float> X, uint32_t Mode) {
    std::vector<uint8_t> r;
    for (float f : X) {
      uint32_t u;
      std::memcpy(&u, &f, 4);
      Put32(r, u);
    }
    Put32(r, Mode);
    TMetafileRecord rec(r.data(), int64_t(r.size()));
    image.ModifyWorldTransform(rec);
  };
  image.State.WorldTransform.Reset();
  Modify({2, 0, 0, 2, 0, 0}, 4);   // set: scale 2
  Modify({1, 0, 0, 1, 10, 0}, 2);  // left: translate first, then scale
  EXPECT_EQ(image.LogicalToDevice(TPoint(1, 1)), TPoint(22, 2));
  Modify({1, 0, 0, 1, 10, 0}, 3);  // right: the old transform first, then translate
  EXPECT_EQ(image.LogicalToDevice(TPoint(1, 1)), TPoint(32, 2));
  Modify({5, 0, 0, 5, 0, 0}, 1);   // identity
  EXPECT_EQ(image.LogicalToDevice(TPoint(3, 4)), TPoint(3, 4));
  EXPECT_FLOAT_EQ(image.ScaleFontHeight(10), 10.0f);

  TEMFState st;
  st.ClipRect = TRect(0, 0, 100, 100);
  THtEMFImage::IntersectClipRect(st, TRect(50, 60, 200, 70));
  EXPECT_EQ(st.ClipRect, TRect(50, 60, 100, 70));
  THtEMFImage::IntersectClipRect(st, TRect(5, 5, 5, 50));  // empty: nothing changes
  EXPECT_EQ(st.ClipRect, TRect(50, 60, 100, 70));
  THtEMFImage::IntersectClipRect(st, TRect(0, 0, 10, 10));  // no overlap: the zero rectangle
  EXPECT_EQ(st.ClipRect, TRect());

  const struct {
    int32_t Mode;
    float L, Px;
  } lengths[] = {{2, 254, 96}, {3, 2540, 96}, {4, 100, 96}, {5, 1000, 96}, {6, 1440, 96}, {1, 7, 7}};
  for (const auto& c : lengths) {
    st.MapMode = c.Mode;
    EXPECT_FLOAT_EQ(THtEMFImage::LengthToPixels(st, c.L), c.Px) << c.Mode;
  }
  EXPECT_EQ(image.NextId(), 1);
  EXPECT_EQ(image.NextId(), 2);
}

TEST(MetafileDeviceContext, StockObjectsAndPenWidths) {
  const TBytes b = EMF(TRect(0, 0, 10, 10));
  rtl::TPointerStream s(b.data(), int64_t(b.size()));
  THtEMFImage image(s);
  image.State.WorldTransform.Reset();
  image.State.BrushColor = 0xFF112233;
  image.State.BrushStyle = 3;
  image.SelectObjectNumber(int32_t(0x80000005u));
  EXPECT_EQ(image.State.BrushColor, 0u);
  EXPECT_EQ(image.State.BrushStyle, -1);
  image.State.BrushColor = 0xFF112233;
  image.State.BrushStyle = 3;
  image.SelectObjectNumber(int32_t(0x8000000Au));  // a stock font
  EXPECT_EQ(image.State.BrushColor, 0xFF112233u);
  EXPECT_EQ(image.State.BrushStyle, -1);

  TEMFObject* pen = image.ObjectSlot(0);
  ASSERT_NE(pen, nullptr);
  pen->Kind = eotPen;
  pen->PenWidth = 2;
  pen->PenColor = 0xFF000000;
  for (const auto& m : {std::pair{0.5f, 0.5f}, std::pair{-1.0f, 0.0f}}) {
    image.State.WorldTransform.Init(m.first, m.second, 0, 1, 0, 0);
    image.State.WorldTransform.UpdateFlags();
    image.State.PenWidth = 0;
    image.SelectObjectNumber(1);
    EXPECT_FLOAT_EQ(image.State.PenWidth, 2.0f) << m.first << " " << m.second;
  }
  // A hostile handle neither grows the table nor addresses outside it.
  EXPECT_EQ(image.ObjectSlot(-1), nullptr);
  EXPECT_EQ(image.ObjectSlot(INT32_MAX), nullptr);
  image.SelectObjectNumber(INT32_MAX);
  EXPECT_LE(int64_t(image.Objects.size()), image.MaxObjects());
}

TEST(MetafileDeviceContext, WMFStockSlotAndDeletedObjects) {
  // Slot -1 selects the white stock brush.
  EXPECT_THAT(Svg(TWMFWriter().Brush(0, 0x0000FF).Select(0).Select(-1).Rectangle(0, 0, 4, 4).Eof().Bytes()),
              HasSubstr("fill=\"#ffffff\"/>"));
  // A deleted brush is still selectable.
  EXPECT_THAT(Svg(TWMFWriter().Brush(0, 0x0000FF).Delete(0).Select(0).Rectangle(0, 0, 4, 4).Eof().Bytes()),
              HasSubstr("fill=\"#ff0000\"/>"));
}

TEST(MetafileDeviceContext, SavedStates) {
  // Two saves and three restores: the third finds nothing and changes nothing.
  const std::string s = Svg(TWMFWriter()
                                .Brush(0, 0x0000FF).Brush(0, 0x00FF00).Brush(0, 0xFF0000)
                                .Select(0).Rec(0x001E, {}).Select(1).Rec(0x001E, {}).Select(2)
                                .Rec(0x0127, {-1}).Rec(0x0127, {-1}).Rec(0x0127, {-1})
                                .Rectangle(0, 0, 4, 4).Eof().Bytes());
  EXPECT_THAT(s, HasSubstr("fill=\"#ff0000\"/>"));

  // Saves beyond the bound are ignored together with their restores.
  TWMFWriter w;
  w.Brush(0, 0x0000FF).Brush(0, 0x00FF00).Select(0);
  for (size_t i = 0; i < kMaxSavedStates + 5; ++i) w.Rec(0x001E, {});
  w.Select(1);
  for (size_t i = 0; i < kMaxSavedStates + 5; ++i) w.Rec(0x0127, {-1});
  w.Rectangle(0, 0, 4, 4).Eof();
  const TBytes b = w.Bytes();
  rtl::TPointerStream st(b.data(), int64_t(b.size()));
  THtEMFImage image(st);
  EXPECT_THAT(rtl::UTF16ToUTF8(image.AsSVG(TRect(), String())), HasSubstr("fill=\"#ff0000\"/>"));
  EXPECT_TRUE(image.SavedStates.empty());
}

TEST(MetafileDeviceContext, ObjectTableIsBoundedByTheHeader) {
  TWMFWriter w;
  for (int i = 0; i < 3000; ++i) w.Brush(0, 0x0000FF);
  w.Eof();
  const TBytes b = w.Bytes(false, 0, 0, 0, 0, 1440, 4);
  rtl::TPointerStream st(b.data(), int64_t(b.size()));
  THtEMFImage image(st);
  EXPECT_FALSE(image.AsSVG(TRect(), String()).empty());
  EXPECT_EQ(int64_t(image.Objects.size()), 4 + kObjectTableMargin);
}

// --- output primitives ---

TEST(MetafileOutput, FiguresFillsAndCrispEdges) {
  const std::string s = Svg(TWMFWriter()
                                .Brush(0, 0x0000FF).Select(0).Pen(0, 3, 0x00FF00).Select(1)
                                .Poly(0x0324, {0, 0, 10, 0, 10, 10})
                                .Poly(0x0325, {0, 0, 10, 0, 10, 10})
                                .Poly(0x0324, {0, 0, 10, 0, 0, 10})
                                .Eof().Bytes());
  std::vector<std::string> paths;
  for (size_t at = s.find("<path "); at != std::string::npos; at = s.find("<path ", at + 1))
    paths.push_back(s.substr(at, s.find("/>", at) + 2 - at));
  ASSERT_EQ(paths.size(), 3u);
  EXPECT_THAT(paths[0], HasSubstr("fill=\"#ff0000\"  fill-rule=\"evenodd\""));
  EXPECT_THAT(paths[0], HasSubstr("shape-rendering: crispEdges"));
  EXPECT_THAT(paths[0], HasSubstr("stroke=\"#00ff00\"  stroke-width=\"3\""));
  EXPECT_THAT(paths[1], HasSubstr("fill=\"none\""));
  EXPECT_THAT(paths[1], Not(HasSubstr("fill-rule")));
  EXPECT_THAT(paths[2], Not(HasSubstr("crispEdges")));
  // Winding fill mode.
  EXPECT_THAT(Svg(TWMFWriter().Brush(0, 0xFF).Select(0).Rec(0x0106, {2}).Poly(0x0324, {0, 0, 4, 0, 4, 4}).Eof().Bytes()),
              HasSubstr("fill-rule=\"nonzero\""));
}

TEST(MetafileOutput, PenOfWidthZeroStrokesOneUnit) {
  const TBytes b = TWMFWriter().Pen(0, 0, 0x000000).Select(0).MoveTo(0, 0).LineTo(10, 0).Eof().Bytes();
  rtl::TPointerStream st(b.data(), int64_t(b.size()));
  THtEMFImage image(st);
  EXPECT_THAT(rtl::UTF16ToUTF8(image.AsSVG(TRect(), String())), HasSubstr("stroke-width=\"1\""));
  EXPECT_FLOAT_EQ(image.State.PenWidth, 1.0f);
  // Rectangles follow the same rule; a null pen strokes nothing visible.
  EXPECT_THAT(Svg(TWMFWriter().Pen(0, 0, 0xFF).Select(0).Rectangle(0, 0, 5, 5).Eof().Bytes()),
              HasSubstr("stroke=\"#ff0000\" stroke-width=\"1\""));
  EXPECT_THAT(Svg(TWMFWriter().Pen(5, 3, 0xFF).Select(0).Rectangle(0, 0, 5, 5).Eof().Bytes()),
              HasSubstr("stroke=\"#00000000\""));
}

TEST(MetafileOutput, HatchAndPatternColours) {
  const TBytes b = EMF(TRect(0, 0, 1, 1));
  rtl::TPointerStream st(b.data(), int64_t(b.size()));
  THtEMFImage image(st);
  TEMFState s;
  s.BrushColor = 0xFF00FF00;
  s.BrushStyle = 2;
  s.BkMode = 1;
  EXPECT_EQ(rtl::UTF16ToUTF8(image.BrushColorText(s)), "#00ff0080");
  s.BkMode = 2;
  s.BkColor = 0x0000FF;  // red as a Windows colour
  EXPECT_EQ(image.BrushFillColor(s), 0xFF808000u);
  s.BrushStyle = 8;
  s.TextColor = 0xFF0000;  // blue
  EXPECT_EQ(image.BrushFillColor(s), 0xFF0000FFu);
  s.BrushStyle = -1;
  s.BrushColor = 0;
  EXPECT_EQ(rtl::UTF16ToUTF8(image.BrushColorText(s)), "none");
}

// An EMF text record: the 8-byte record header, then the parameters.
TMetafileRecord EMFRecord(std::vector<uint8_t>& Bytes) { return TMetafileRecord(Bytes.data(), int64_t(Bytes.size())); }

TEST(MetafileOutput, EMFTextRecords) {
  const TBytes b = EMF(TRect(0, 0, 100, 100));
  rtl::TPointerStream st(b.data(), int64_t(b.size()));
  THtEMFImage image(st);
  image.State.WorldTransform.Reset();
  image.State.FontHeight = -20;
  image.State.FontEscapement = 90;
  image.State.FontName = u"A'b<c";
  image.State.TextAlignV = 1;
  image.Body = std::make_unique<TFastString>(64);

  // EMR_EXTTEXTOUTW of "Hi" at (30, 40).
  std::vector<uint8_t> r;
  Put32(r, 84);
  Put32(r, 0);
  for (int i = 0; i < 7; ++i) Put32(r, 0);  // bounds, graphics mode, scales
  Put32(r, 30);
  Put32(r, 40);
  Put32(r, 2);   // characters
  Put32(r, 76);  // string offset from the record start
  for (int i = 0; i < 6; ++i) Put32(r, 0);  // options, clip, spacing offset
  for (char16_t c : u"Hi") qvtest::TWMFWriter::Put16(r, c);
  TMetafileRecord rec = EMFRecord(r);
  rec.SetPosition(8);
  image.ExtTextOut(rec, 84);
  const std::string t = rtl::UTF16ToUTF8(image.Body->AsString());
  EXPECT_THAT(t, HasSubstr("<text x=\"30\" y=\"40\" transform=\"rotate(-90, 30, 40)\" "));
  EXPECT_THAT(t, HasSubstr("dy=\"16\""));
  EXPECT_THAT(t, HasSubstr("font-size: 20px;font-family:'A\\27 b\\3c c'\">Hi</text>"));

  // EMR_SMALLTEXTOUT with options 0x300: three ANSI bytes, no clip rectangle.
  image.Body = std::make_unique<TFastString>(64);
  image.State.FontEscapement = 0;
  image.State.TextAlignV = 2;
  std::vector<uint8_t> s;
  Put32(s, 108);
  Put32(s, 0);
  for (uint32_t v : {5u, 6u, 3u, 0x300u, 1u, 0u, 0u}) Put32(s, v);
  for (char c : std::string("abc")) s.push_back(uint8_t(c));
  s.push_back('X');
  TMetafileRecord small = EMFRecord(s);
  small.SetPosition(8);
  image.SmallTextOut(small);
  EXPECT_THAT(rtl::UTF16ToUTF8(image.Body->AsString()), HasSubstr("<text x=\"5\" y=\"6\"  dy=\"-4\" style=\"fill:#000000;font-size: 20px"));
  EXPECT_THAT(rtl::UTF16ToUTF8(image.Body->AsString()), HasSubstr(">abc</text>"));
}

class TRecordingConverter : public qvtest::TTestImageConverter {
 public:
  bool EncodePNG(THtBitmapData& B, TBytes& Res) override {
    Width = B.Width();
    Height = B.Height();
    Bits = B.PixelBits();
    if (!Answer) return false;
    Res = {1, 2, 3};
    return true;
  }
  bool Answer = true;
  int32_t Width = -1, Height = -1, Bits = -1;
};

TEST(MetafileOutput, BitmapsThroughTheImageConverterOrAsGIF) {
  // A 2 x 1 picture of 24 bits, a red and a blue pixel, drawn at (10, 20).
  const TBytes b = TWMFWriter().BitBlt(10, 20, 2, 1, TWMFWriter::DIB(2, 1, 24, {0, 0, 255, 255, 0, 0, 0, 0})).Eof().Bytes();

  THtDocumentConverter::UnRegisterImageConverter();
  const std::string gif = Svg(b);
  const std::string head = "<image x=\"10\" y=\"20\" width=\"2\" height=\"1\" xlink:href=\"data:image/GIF;base64,";
  const size_t at = gif.find(head);
  ASSERT_NE(at, std::string::npos) << gif;
  const size_t from = at + head.size();
  const std::string data = gif.substr(from, gif.find('"', from) - from);
  const TBytes g = DecodeBase64(rtl::UTF8ToUTF16(data));
  ASSERT_GE(g.size(), 10u);
  EXPECT_EQ(std::string(g.begin(), g.begin() + 3), "GIF");
  EXPECT_EQ(g[6] | g[7] << 8, 2);
  EXPECT_EQ(g[8] | g[9] << 8, 1);

  TRef<TRecordingConverter> conv(new TRecordingConverter);
  THtDocumentConverter::RegisterImageConverter(conv);
  EXPECT_THAT(Svg(b), HasSubstr("xlink:href=\"data:image/PNG;base64,AQID\"/>"));
  EXPECT_EQ(conv->Width, 2);
  EXPECT_EQ(conv->Height, 1);
  EXPECT_EQ(conv->Bits, 24);
  // A converter that cannot encode leaves the picture to the GIF path.
  conv->Answer = false;
  EXPECT_THAT(Svg(b), HasSubstr("data:image/GIF;base64,"));
  THtDocumentConverter::UnRegisterImageConverter();
}

TEST(MetafileOutput, CharsetCodePagesAreSupplied) {
  for (int cs : {0, 77, 128, 129, 130, 134, 136, 161, 162, 163, 177, 178, 186, 204, 222, 238, 255})
    EXPECT_TRUE(rtl::IsCodePageSupported(uint32_t(THtEMFImage::CharsetToCodePage(cs)))) << cs;
  EXPECT_EQ(THtEMFImage::CharsetToCodePage(2), 2);
  EXPECT_EQ(THtEMFImage::CharsetToCodePage(3), 0);
}

}  // namespace
}  // namespace qv
