// The EMF+ records: the record loop, the object table (ids, continued objects, bitmaps and
// nested metafiles), the image records, the world transforms, rectangles, ellipses, polygons,
// paths and strings with their brushes and fonts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "canvas/document_converter.h"
#include "foundation/checksums.h"
#include "office/image_converter.h"
#include "office/metafile/metafile_image.h"
#include "emf_writer.h"
#include "metafile_svg.h"

namespace qv {
namespace {

using qvtest::TEMFWriter;
using ::testing::HasSubstr;
using ::testing::Not;
using Bytes = TEMFWriter::Bytes;
using W = TEMFWriter;

std::string Svg(const TBytes& B) { return qvtest::MetafileSvg(B); }
std::string Body(const TBytes& B) { return qvtest::MetafileBody(B); }

// An EMF+ only picture of the given EMF+ records.
TBytes PlusPicture(std::initializer_list<Bytes> Records, int32_t R = 100, int32_t B = 100) {
  Bytes all = W::PlusHeader(false);
  for (const Bytes& r : Records) all.insert(all.end(), r.begin(), r.end());
  return TEMFWriter().Plus(all).File(0, 0, R, B);
}

Bytes FillRect(uint32_t Argb, float X, float Y, float Wd, float H) {
  return W::PlusRec(0x400A, 0x8000, W::Cat({W::Words({Argb, 1}), W::Floats({X, Y, Wd, H})}));
}
Bytes SetTransform(std::initializer_list<float> M) { return W::PlusRec(0x402A, 0, W::Floats(M)); }
// An object record: id, type, bytes.
Bytes Object(uint8_t Id, uint8_t Type, const Bytes& Data) { return W::PlusRec(0x4008, uint16_t(Type << 8 | Id), Data); }
Bytes DrawImage(uint8_t Id, float X, float Y, float Wd, float H) {
  return W::PlusRec(0x401A, Id, W::Cat({W::Words({0, 2}), W::Floats({0, 0, 1, 1, X, Y, Wd, H})}));
}
Bytes DrawImagePoints(uint8_t Id, float X0, float Y0, float X1, float Y2) {
  return W::PlusRec(0x401B, Id, W::Cat({W::Words({0, 2}), W::Floats({0, 0, 1, 1}), W::Words({3}),
                                        W::Floats({X0, Y0, X1, Y0, X0, Y2})}));
}

TEST(EMFPlusRecords, RecordBelowEightBytesEmptiesThePicture) {
  Bytes bad = W::PlusHeader(false);
  for (uint32_t v : {0x400Au, 4u}) TEMFWriter::Put32(bad, v);
  EXPECT_EQ(Svg(TEMFWriter().Plus(bad).File()), "");
}

TEST(EMFPlusRecords, ObjectTableAndImagesBeyondIt) {
  const TBytes b = PlusPicture({Object(200, 1, W::Words({0xDBC01002, 0, 0xFF00FF00})), DrawImage(201, 0, 0, 5, 5),
                                DrawImagePoints(201, 0, 0, 5, 5)});
  rtl::TPointerStream s(b.data(), int64_t(b.size()));
  THtEMFImage image(s);
  const std::string svg = rtl::UTF16ToUTF8(image.AsSVG(TRect(), String()));
  EXPECT_EQ(image.PlusObjects.size(), 201u);
  EXPECT_THAT(svg, Not(HasSubstr("<image")));
}

TEST(EMFPlusRecords, BitmapImages) {
  // A bitmap of 28 bytes holds no data: DrawImage draws nothing, DrawImagePoints an empty URL.
  const Bytes empty = W::Words({0xDBC01002, 1, 0, 0, 0, 0x0026200A, 0});
  EXPECT_EQ(Body(PlusPicture({Object(0, 5, empty), DrawImage(0, 0, 0, 5, 5)})), "");
  EXPECT_EQ(Body(PlusPicture({Object(0, 5, empty), DrawImagePoints(0, 1, 2, 11, 22)})),
            "<image x=\"1\" y=\"2\" width=\"10\" height=\"20\" xlink:href=\"data:image/PNG;base64,\"/>");
  // A compressed picture keeps its bytes under the type its signature names.
  const Bytes jpeg = W::Cat({W::Words({0xDBC01002, 1, 1, 1, 0, 0, 1}), {0xFF, 0xD8, 0xFF, 0xE0}});
  EXPECT_THAT(Body(PlusPicture({Object(0, 5, jpeg), DrawImage(0, 0, 0, 5, 5)})), HasSubstr("data:image/JPEG;base64,/9j/4A==\""));
  // Pixels are encoded as PNG: one opaque red pixel of 32-bit ARGB.
  TRef<THtImageConverter> conv(new THtImageConverter);
  THtDocumentConverter::RegisterImageConverter(conv);
  const Bytes pixels = W::Words({0xDBC01002, 1, 1, 1, 4, 0x0026200A, 0, 0xFFFF0000});
  const std::string s = Body(PlusPicture({Object(0, 5, pixels), DrawImage(0, 0, 0, 5, 5)}));
  const std::string key = "base64,";
  const size_t at = s.find(key) + key.size();
  THtBitmapData png;
  ASSERT_TRUE(conv->DecodePNG(DecodeBase64(rtl::UTF8ToUTF16(s.substr(at, s.find('"', at) - at))), png)) << s;
  EXPECT_EQ(png.Width(), 1);
  EXPECT_EQ(png.GetPixel(0, 0), 0xFFFF0000u);
  // Rows that are not all there give no picture.
  EXPECT_EQ(Body(PlusPicture({Object(0, 5, W::Words({0xDBC01002, 1, 1, 2, 4, 0x0026200A, 0, 1})), DrawImage(0, 0, 0, 5, 5)})), "");
  THtDocumentConverter::UnRegisterImageConverter();
}

TEST(EMFPlusRecords, ImagesArePlacedByTheWorldTransform) {
  const Bytes jpeg = W::Cat({W::Words({0xDBC01002, 1, 1, 1, 0, 0, 1}), {0xFF, 0xD8, 0xFF, 0xE0}});
  EXPECT_THAT(Body(PlusPicture({Object(0, 5, jpeg), SetTransform({2, 0, 0, 2, 1, 0}), DrawImage(0, 5, 5, 10, 10)})),
              HasSubstr("<image x=\"11\" y=\"10\" width=\"20\" height=\"20\""));
  // After ResetWorldTransform the picture stands at its recorded points.
  EXPECT_THAT(Body(PlusPicture({Object(0, 5, jpeg), SetTransform({2, 0, 0, 2, 0, 0}), W::PlusRec(0x402B, 0, {}),
                                DrawImagePoints(0, 5, 6, 15, 26)})),
              HasSubstr("<image x=\"5\" y=\"6\" width=\"10\" height=\"20\""));
}

// An EMF image object holding the metafile M.
Bytes MetafileImage(const Bytes& M) { return W::Cat({W::Words({0xDBC01002, 2, 3, uint32_t(M.size())}), M}); }

TEST(EMFPlusRecords, NestedMetafiles) {
  TEMFWriter inner;
  inner.Select(0x80000000).Rectangle(10, 10, 20, 20);
  const Bytes emf = inner.File(0, 0, 100, 50);
  const std::string s = Body(PlusPicture({Object(1, 5, MetafileImage(emf)), DrawImagePoints(1, 10, 20, 210, 120)}));
  EXPECT_THAT(s, HasSubstr("<g transform=\"translate(10, 20) scale(2, 2)\"><rect x=\"10\" y=\"10\" width=\"10\" height=\"10\""));
  EXPECT_THAT(s, ::testing::EndsWith("</g>"));
  // A picture whose view box starts elsewhere is placed by its corner.
  const std::string off = Body(PlusPicture({Object(1, 5, MetafileImage(inner.File(10, 10, 60, 35))), DrawImagePoints(1, 0, 0, 100, 50)}));
  EXPECT_THAT(off, HasSubstr("<g transform=\"translate(-20, -20) scale(2, 2)\">"));
  // DrawImage of a metafile draws nothing; nesting stops four levels down.
  EXPECT_EQ(Body(PlusPicture({Object(1, 5, MetafileImage(emf)), DrawImage(1, 0, 0, 5, 5)})), "");
  Bytes deep = emf;
  for (int i = 0; i < 7; ++i) deep = PlusPicture({Object(0, 5, MetafileImage(deep)), DrawImagePoints(0, 0, 0, 100, 100)});
  const std::string d = Svg(deep);
  size_t groups = 0;
  for (size_t at = d.find("<g "); at != std::string::npos; at = d.find("<g ", at + 1)) ++groups;
  EXPECT_EQ(groups, 4u) << d;
  EXPECT_THAT(d, Not(HasSubstr("<rect")));
}

TEST(EMFPlusRecords, ContinuedObjectsAreJoined) {
  // A solid brush of 12 bytes sent in two pieces: 8 bytes with the total, then the last 4.
  Bytes first = W::PlusRec(0x4008, 0x8000 | 0x0100 | 3, W::Words({12, 0xDBC01002, 0}));
  Bytes last = W::PlusRec(0x4008, 0x0100 | 3, W::Words({0xFF0000FF}));
  const Bytes fill = W::PlusRec(0x400A, 0, W::Cat({W::Words({3, 1}), W::Floats({0, 0, 1, 1})}));
  EXPECT_THAT(Body(PlusPicture({first, last, fill})), HasSubstr("fill=\"#0000ff\"/>"));
}

TEST(EMFPlusDrawing, RectanglesBrushesAndTransforms) {
  EXPECT_EQ(Body(PlusPicture({FillRect(0xFF00FF00, 1, 2, 3, 4)})), "<rect x=\"1\" y=\"2\" width=\"3\" height=\"4\"  fill=\"#00ff00\"/>");
  // A hatch of style 5, white over black, is mid-grey and opaque.
  const Bytes hatch = Object(2, 1, W::Words({0xDBC01002, 1, 5, 0xFFFFFFFF, 0xFF000000}));
  EXPECT_THAT(Body(PlusPicture({hatch, W::PlusRec(0x400A, 0, W::Cat({W::Words({2, 1}), W::Floats({0, 0, 1, 1})}))})),
              HasSubstr("fill=\"#808080\"/>"));
  // Under a scale of 2 a 10 x 10 rectangle at (5, 5) is at (10, 10), 20 wide.
  EXPECT_EQ(Body(PlusPicture({SetTransform({2, 0, 0, 2, 0, 0}), FillRect(0xFF000000, 5, 5, 10, 10)})),
            "<rect x=\"10\" y=\"10\" width=\"20\" height=\"20\"  fill=\"#000000\"/>");
  // The order of a multiplied transform: 0x2000 applies the new one first.
  const Bytes t = SetTransform({1, 0, 0, 1, 10, 0});
  EXPECT_THAT(Body(PlusPicture({t, W::PlusRec(0x402E, 0x2000, W::Floats({2, 2})), FillRect(0xFF000000, 5, 5, 1, 1)})),
              HasSubstr("x=\"20\" y=\"10\""));
  EXPECT_THAT(Body(PlusPicture({t, W::PlusRec(0x402C, 0, W::Floats({2, 0, 0, 2, 0, 0})), FillRect(0xFF000000, 5, 5, 1, 1)})),
              HasSubstr("x=\"30\" y=\"10\""));
  // A page transform changes nothing.
  EXPECT_EQ(Body(PlusPicture({W::PlusRec(0x4030, 2, W::Floats({3})), FillRect(0xFF000000, 5, 5, 1, 1)})),
            Body(PlusPicture({FillRect(0xFF000000, 5, 5, 1, 1)})));
  // Outlines are black; compressed coordinates are 16-bit.
  const Bytes draw = W::PlusRec(0x400B, 0x4000, W::Cat({W::Words({1}), {1, 0, 2, 0, 3, 0, 4, 0}}));
  EXPECT_EQ(Body(PlusPicture({draw})), "<rect x=\"1\" y=\"2\" width=\"3\" height=\"4\"  stroke=\"#000000\" fill=\"none\"/>");
  // Non-finite values never reach the picture.
  EXPECT_THAT(Body(PlusPicture({SetTransform({1, 0, 0, 1, std::numeric_limits<float>::infinity(), 0}),
                                FillRect(0xFF000000, std::numeric_limits<float>::quiet_NaN(), 0, 1, 1)})),
              Not(::testing::AnyOf(HasSubstr("nan"), HasSubstr("inf"))));
}

TEST(EMFPlusDrawing, EllipsesPolygonsAndPaths) {
  EXPECT_EQ(Body(PlusPicture({W::PlusRec(0x400E, 0x8000, W::Cat({W::Words({0xFF0000FF}), W::Floats({0, 0, 10, 4})}))})),
            "<ellipse cx=\"5\" cy=\"2\" rx=\"5\" ry=\"2\" fill=\"#0000ff\"/>");
  EXPECT_EQ(Body(PlusPicture({W::PlusRec(0x400C, 0x8000, W::Cat({W::Words({0xFF000000, 3}), W::Floats({0, 0, 4, 0, 4, 4})}))})),
            "<path style=\"shape-rendering: crispEdges\" fill=\"#000000\" d=\"M0 0 4 0 4 4z \"/>");
  // A path of one closed figure closes twice and is filled; a diagonal drops crisp edges.
  const Bytes path = Object(4, 3, W::Cat({W::Words({0xDBC01002, 3, 0}), W::Floats({0, 0, 5, 0, 5, 5}), {0, 1, 0x81, 0}}));
  EXPECT_EQ(Body(PlusPicture({path, W::PlusRec(0x4014, 0x8000 | 4, W::Words({0xFFFF0000}))})),
            "<path style=\"shape-rendering: crispEdges\" fill=\"#ff0000\" d=\"M0 0 5 0 5 5z z \"/>");
  const Bytes diagonal = Object(4, 3, W::Cat({W::Words({0xDBC01002, 2, 0}), W::Floats({0, 0, 5, 5}), {0, 1, 0, 0}}));
  EXPECT_THAT(Body(PlusPicture({diagonal, W::PlusRec(0x4014, 0x8000 | 4, W::Words({0xFFFF0000}))})), HasSubstr("<path fill="));
  // A path whose points its object does not hold draws nothing.
  const Bytes cut = Object(4, 3, W::Cat({W::Words({0xDBC01002, 1000, 0}), W::Floats({0, 0})}));
  EXPECT_EQ(Body(PlusPicture({cut, W::PlusRec(0x4014, 0x8000 | 4, W::Words({0xFFFF0000}))})), "");
}

// An EMF+ font object: em size, unit, style, family.
Bytes FontObject(float Em, uint32_t Unit, uint32_t Style, const std::u16string& Family) {
  Bytes b = W::Cat({W::Words({0xDBC01002}), W::Floats({Em}), W::Words({Unit, Style, 0, uint32_t(Family.size())})});
  for (char16_t c : Family) TEMFWriter::Put16(b, c);
  return b;
}

Bytes DrawString(uint8_t Font, const std::u16string& Text) {
  Bytes b = W::Cat({W::Words({0xFF000000, 0, uint32_t(Text.size())}), W::Floats({3.4f, 5.6f, 100, 20})});
  for (char16_t c : Text) TEMFWriter::Put16(b, c);
  return W::PlusRec(0x401C, uint16_t(0x8000 | Font), b);
}

TEST(EMFPlusDrawing, Strings) {
  // A 12-point bold font is 16 px; the text is escaped.
  EXPECT_EQ(Body(PlusPicture({Object(7, 6, FontObject(12, 3, 1, u"Arial")), DrawString(7, u"a<b")})),
            "<text x=\"3\" y=\"6\"  style=\"font-weight:bold;fill:#000000;font-size: 16px;font-family:'Arial'\">a&lt;b</text>");
  // A family from the file stays a CSS string inside the attribute.
  const std::string s = Body(PlusPicture({Object(7, 6, FontObject(10, 2, 0, u"x'\";<b>")), DrawString(7, u"t")}));
  EXPECT_THAT(s, HasSubstr("font-family:'x\\27 \\22 ;\\3c b\\3e '\">t</text>"));
  // Without a font object: size 1, no family.
  EXPECT_THAT(Body(PlusPicture({DrawString(9, u"t")})), HasSubstr("font-size: 1px;font-family:''\">t</text>"));
}

}  // namespace
}  // namespace qv
