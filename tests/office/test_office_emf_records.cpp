// The EMF records: lines, Béziers, polygons and path brackets, shapes and arcs, objects, text
// colour, bitmaps with their SRCPAINT/SRCAND masks, pattern blits, gradients, hostile sizes and
// counts, the choice between a picture's EMF and EMF+ records, and every corpus EMF.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "canvas/document_converter.h"
#include "foundation/checksums.h"
#include "office/image_converter.h"
#include "office/metafile/metafile_image.h"
#include "rtl/files.h"
#include "rtl/zip_file.h"
#include "emf_writer.h"
#include "metafile_svg.h"

namespace qv {
namespace {

using qvtest::TEMFWriter;
using ::testing::HasSubstr;
using ::testing::Not;
using Bytes = TEMFWriter::Bytes;

std::string Svg(const TBytes& B, bool Skip = false) { return qvtest::MetafileSvg(B, Skip); }
std::string Body(const TBytes& B) { return qvtest::MetafileBody(B); }
size_t Count(const std::string& s, const std::string& what) { return qvtest::CountOf(s, what); }

// A black pen and a white brush selected first, so that figures have visible attributes.
TEMFWriter Drawing() {
  TEMFWriter w;
  w.Select(0x80000007).Select(0x80000000);
  return w;
}

TEST(EMFRecords, PolylinesAndPolygons) {
  // A polyline of one point moves to it and draws nothing visible.
  EXPECT_THAT(Body(Drawing().Poly(4, {1, 2}).File()), HasSubstr("fill=\"none\"  stroke=\"#000000\"  stroke-width=\"1\" d=\"M1 2\"/>"));
  // A polygon of no points changes nothing and flushes nothing: the open figure goes on.
  const std::string none = Body(Drawing().MoveTo(0, 0).Poly(86, {}).Poly(6, {5, 0}).File());
  EXPECT_EQ(Count(none, "<path"), 1u) << none;
  EXPECT_THAT(none, HasSubstr("d=\"M0 0 5 0\""));
  // A closed polygon of 16-bit points is filled with the brush.
  EXPECT_THAT(Body(Drawing().Poly(86, {0, 0, 4, 0, 4, 4}).File()),
              HasSubstr(" fill=\"#ffffff\"  fill-rule=\"evenodd\"  stroke=\"#000000\"  stroke-width=\"1\" d=\"M0 0 4 0 4 4z \"/>"));
}

TEST(EMFRecords, PolylineToStartsOrContinuesTheFigure) {
  // Without an open figure the first point starts one.
  EXPECT_THAT(Body(Drawing().Poly(6, {1, 1, 2, 1, 2, 2}).File()), HasSubstr("d=\"M1 1 2 1 2 2\""));
  // With one, every point is a line from it.
  EXPECT_THAT(Body(Drawing().MoveTo(0, 0).Poly(89, {1, 0, 1, 1}).File()), HasSubstr("d=\"M0 0 1 0 1 1\""));
}

TEST(EMFRecords, BeziersTakeWholeCurves) {
  const std::string seven = Body(Drawing().Poly(2, {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6}).File());
  EXPECT_THAT(seven, HasSubstr("d=\"M0 0C1 1 ,2 2 ,3 3 C4 4 ,5 5 ,6 6 \""));
  // Six points: one curve, the last two points dropped.
  const std::string six = Body(Drawing().Poly(85, {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5}).File());
  EXPECT_THAT(six, HasSubstr("d=\"M0 0C1 1 ,2 2 ,3 3 \""));
  // A continuing curve starts at the open figure.
  EXPECT_THAT(Body(Drawing().MoveTo(9, 9).Poly(5, {1, 1, 2, 2, 3, 3}).File()), HasSubstr("d=\"M9 9C1 1 ,2 2 ,3 3 \""));
}

TEST(EMFRecords, PathBracketFilledByTheFillRule) {
  for (const uint32_t Mode : {1u, 2u}) {
    TEMFWriter w = Drawing();
    w.Rec(19, {Mode}).Rec(59, {}).Poly(4, {0, 0, 10, 0, 10, 10}).Rectangle(1, 1, 3, 3).Poly(6, {0, 10}).Rec(60, {});
    w.Rec(62, {16, 0, 0, 0, 0});
    const std::string s = Body(w.File());
    // The rectangle flushes the figure so far, unfilled; the rest is filled by the rule.
    const size_t first = s.find("<path"), rect = s.find("<rect"), last = s.rfind("<path");
    ASSERT_TRUE(first < rect && rect < last && last != std::string::npos) << s;
    EXPECT_THAT(s.substr(first, rect - first), HasSubstr("fill=\"none\""));
    EXPECT_THAT(s.substr(last), HasSubstr(Mode == 1 ? "fill-rule=\"evenodd\"" : "fill-rule=\"nonzero\""));
    EXPECT_THAT(s.substr(last), HasSubstr("fill=\"#ffffff\""));
    EXPECT_THAT(s.substr(last), Not(HasSubstr("stroke=\"#")));
  }
}

TEST(EMFRecords, PathBracketsKeepTheirFigureUntilPainted) {
  // A brush selected after the bracket fills it.
  TEMFWriter w = Drawing();
  w.Rec(59, {}).Poly(3, {0, 0, 10, 0, 10, 10}).Rec(60, {}).Brush(1, 0, 0x0000FF).Select(1).Rec(62, {16, 0, 0, 0, 0});
  const std::string s = Body(w.File());
  EXPECT_EQ(Count(s, "<path"), 1u) << s;
  EXPECT_THAT(s, HasSubstr("fill=\"#ff0000\""));
  // A bracket left unpainted does not keep later figures from their pens.
  TEMFWriter stale = Drawing();
  stale.Rec(59, {}).Poly(3, {0, 0, 1, 0, 1, 1}).Rec(60, {}).Rectangle(0, 0, 1, 1);
  stale.Pen(2, 0, 1, 0x0000FF).Select(2).Rec(45, {0, 0, 100, 100, 100, 50, 50, 0}).Pen(3, 0, 1, 0xFF0000).Select(3);
  EXPECT_THAT(Body(stale.File()), HasSubstr("stroke=\"#ff0000\"  stroke-width=\"1\" d=\"M100 50A50"));
  // A bracket made the clip, or given up, draws nothing.
  for (const uint32_t Type : {67u, 68u}) {
    TEMFWriter c = Drawing();
    c.Rec(59, {}).Poly(3, {0, 0, 10, 0, 10, 10}).Rec(60, {}).Rec(Type, {5}).Select(0x80000004).Rectangle(0, 0, 2, 2);
    EXPECT_EQ(Count(Body(c.File()), "<path"), 0u) << Type;
  }
}

TEST(EMFRecords, RectanglesEllipsesAndRoundRectangles) {
  const std::string s = Body(Drawing().Rectangle(10, 20, 30, 50).Rec(43, {30, 50, 10, 20}).Rec(42, {0, 0, 11, 20})
                                 .Rec(44, {0, 0, 10, 10, 4, 6}).File());
  // A box given the other way round is the same box.
  EXPECT_EQ(Count(s, "<rect x=\"10\" y=\"20\" width=\"20\" height=\"30\" stroke=\"#000000\" stroke-width=\"1\" fill=\"#ffffff\"/>"), 2u) << s;
  EXPECT_THAT(s, HasSubstr("<ellipse cx=\"5.50\" cy=\"10.00\" rx=\"5.50\" ry=\"10.00\"  stroke=\"#000000\""));
  EXPECT_THAT(s, HasSubstr("<rect rx=\"2\" ry=\"3\" x=\"0\" y=\"0\" width=\"10\" height=\"10\""));
}

TEST(EMFRecords, ArcsChordsAndPies) {
  // An arc is stroked with the pen selected before the next selection.
  TEMFWriter w;
  w.Pen(1, 0, 1, 0x0000FF).Select(1).Rec(45, {0, 0, 100, 100, 100, 50, 50, 0}).Pen(2, 0, 1, 0xFF0000).Select(2);
  const std::string arc = Body(w.File());
  EXPECT_THAT(arc, HasSubstr("stroke=\"#ff0000\"  stroke-width=\"1\" d=\"M100 50A50 50 0 0 0 50 0 \"/>"));
  EXPECT_THAT(arc, Not(HasSubstr("#0000ff")));
  // Clockwise, the same end points take the long way round.
  EXPECT_THAT(Body(Drawing().Rec(57, {2}).Rec(45, {0, 0, 100, 100, 100, 50, 50, 0}).File()), HasSubstr("A50 50 0 1 1 50 0 "));
  // A pie runs from the centre and back; chords and pies are closed and filled.
  const std::string pie = Body(Drawing().Rec(47, {0, 0, 100, 100, 100, 50, 50, 0}).Rec(46, {0, 0, 100, 100, 100, 50, 50, 0}).File());
  EXPECT_THAT(pie, HasSubstr("d=\"M50 50 100 50A50 50 0 0 0 50 0 L50 50z \""));
  EXPECT_THAT(pie, HasSubstr("d=\"M100 50A50 50 0 0 0 50 0 L100 50z \""));
  EXPECT_EQ(Count(pie, "fill=\"#ffffff\""), 2u);
}

TEST(EMFRecords, ObjectsTextColourAndAlignment) {
  TEMFWriter w;
  w.Font(1, -12, 700, u"Arial").Select(1).Rec(24, {0x1FFFFFFF}).Rec(22, {0x18}).Text(5, 6, u"a");
  w.Rec(24, {0x0000FF}).Rec(22, {0x06}).Text(5, 6, u"b");
  const std::string s = Body(w.File());
  EXPECT_THAT(s, HasSubstr("<text x=\"5\" y=\"6\"  style=\"font-weight:bold;fill:#000000;font-size: 12px;font-family:'Arial'\">a</text>"));
  EXPECT_THAT(s, HasSubstr("text-anchor=\"middle\" dy=\"9.6\" style=\"font-weight:bold;fill:#ff0000;"));
  // A null brush and a hatched one; a handle beyond the header's count plus its margin is ignored.
  const std::string b = Body(Drawing().Brush(1, 1, 0xFF).Select(1).Rectangle(0, 0, 1, 1).Brush(2, 2, 0x00FF00, 3)
                                 .Select(2).Rectangle(0, 0, 1, 1).Brush(5000, 0, 0xFF).Select(5000).Rectangle(0, 0, 1, 1).File(0, 0, 100, 100, 4));
  EXPECT_THAT(b, HasSubstr("fill=\"none\"/>"));
  EXPECT_EQ(Count(b, "fill=\"#00ff0080\"/>"), 2u) << b;
}

TEST(EMFRecords, ExtCreatePenWidthsAndStyles) {
  // A geometric pen 100 units wide in 0.01 mm is 3.78 px; a cosmetic solid pen is 1 px, a
  // dashed one keeps its width.
  TEMFWriter w;
  w.Rec(17, {3}).Rec(95, {1, 0, 0, 0, 0, 0x10000, 100, 0, 0x00FF00, 0, 0}).Select(1).Poly(4, {0, 0, 5, 5});
  w.Rec(95, {2, 0, 0, 0, 0, 0x0, 7, 0, 0xFF0000, 0, 0}).Select(2).Poly(4, {0, 0, 5, 5});
  w.Rec(95, {3, 0, 0, 0, 0, 0x1, 7, 0, 0xFF, 0, 0}).Select(3).Poly(4, {0, 0, 5, 5});
  // Under a window of 100 units shown at 10, a pen 30 units wide is 3 device units, a thin one 1.
  w.Rec(9, {100, 100}).Rec(11, {10, 10}).Pen(4, 0, 30, 0xFFFF00).Select(4).Poly(4, {0, 0, 50, 50});
  w.Pen(5, 0, 2, 0xFFFF00).Select(5).Poly(4, {0, 0, 50, 50});
  const std::string s = Body(w.File());
  EXPECT_THAT(s, HasSubstr("stroke=\"#00ffff\"  stroke-width=\"3\" d=\"M0 0 5 5\""));
  EXPECT_THAT(s, HasSubstr("stroke=\"#00ffff\"  stroke-width=\"1\" d=\"M0 0 5 5\""));
  EXPECT_THAT(s, HasSubstr("stroke=\"#00ff00\"  stroke-width=\"3.8\" d="));
  EXPECT_THAT(s, HasSubstr("stroke=\"#0000ff\"  stroke-width=\"1\" d="));
  EXPECT_THAT(s, HasSubstr("stroke=\"#ff0000\"  stroke-width=\"7\" stroke-dasharray=\"8\" d="));
}

Bytes DIB24(int32_t W, int32_t H, std::vector<uint8_t> Pixels) {
  Bytes d;
  for (uint32_t v : {40u, uint32_t(W), uint32_t(H)}) TEMFWriter::Put32(d, v);
  TEMFWriter::Put16(d, 1);
  TEMFWriter::Put16(d, 24);
  for (int i = 0; i < 6; ++i) TEMFWriter::Put32(d, 0);
  d.insert(d.end(), Pixels.begin(), Pixels.end());
  return d;
}

// The pixels of the PNG pictures the SVG holds, in order.
std::vector<THtBitmapData> Pictures(const std::string& s) {
  std::vector<THtBitmapData> r;
  const std::string key = "data:image/PNG;base64,";
  for (size_t at = s.find(key); at != std::string::npos; at = s.find(key, at + 1)) {
    const size_t from = at + key.size();
    const TBytes png = DecodeBase64(rtl::UTF8ToUTF16(s.substr(from, s.find('"', from) - from)));
    r.emplace_back();
    EXPECT_TRUE(THtDocumentConverter::ImageConverter()->DecodePNG(png, r.back()));
  }
  return r;
}

TEST(EMFRecords, MaskPairsAndPictures) {
  TRef<THtImageConverter> conv(new THtImageConverter);
  THtDocumentConverter::RegisterImageConverter(conv);
  // 1 x 1 pictures: a red pixel, and a mask of grey 0x40 (its alpha).
  const Bytes Red = DIB24(1, 1, {0, 0, 255, 0}), Mask = DIB24(1, 1, {0x40, 0x40, 0x40, 0});
  const std::string pair = Body(TEMFWriter().StretchDIBits(3, 4, 10, 10, 0x00EE0086, Mask)
                                    .StretchDIBits(3, 4, 10, 10, 0x008800C6, Red).File());
  std::vector<THtBitmapData> p = Pictures(pair);
  ASSERT_EQ(p.size(), 1u) << pair;
  EXPECT_THAT(pair, HasSubstr("<image x=\"3\" y=\"4\" width=\"10\" height=\"10\" xlink:href=\"data:image/PNG;base64,"));
  EXPECT_EQ(p[0].GetPixel(0, 0), 0x40FF0000u);
  // Followed by a SRCCOPY one, the remembered record is a picture of its own, drawn first.
  p = Pictures(Body(TEMFWriter().StretchDIBits(0, 0, 10, 10, 0x00EE0086, Mask)
                        .StretchDIBits(0, 0, 10, 10, 0x00CC0020, Red).File()));
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0].GetPixel(0, 0), 0xFF404040u);
  EXPECT_EQ(p[1].GetPixel(0, 0), 0xFFFF0000u);
  // A SRCAND of another width does not take the mask; a remembered record that nothing follows
  // is drawn at the end.
  EXPECT_EQ(Pictures(Body(TEMFWriter().StretchDIBits(0, 0, 10, 10, 0x00EE0086, Mask)
                              .StretchDIBits(0, 0, 20, 10, 0x008800C6, Red).File())).size(), 2u);
  EXPECT_EQ(Pictures(Body(TEMFWriter().StretchDIBits(0, 0, 10, 10, 0x00EE0086, Mask).File())).size(), 1u);
  // Offsets outside the record draw nothing.
  Bytes cut = TEMFWriter().StretchDIBits(0, 0, 10, 10, 0x00CC0020, Red).File();
  cut[108 + 8 + 16 + 36 + 3] = 0xF0;  // cbBitsSrc far beyond the record
  EXPECT_THAT(Body(cut), Not(HasSubstr("<image")));
  THtDocumentConverter::UnRegisterImageConverter();
}

// A 1 x 1 picture of 8 bits whose one palette entry is the colour (RGBQUAD: blue, green, red).
Bytes DIB8(uint8_t B, uint8_t G, uint8_t R) {
  Bytes d;
  for (uint32_t v : {40u, 1u, 1u}) TEMFWriter::Put32(d, v);
  TEMFWriter::Put16(d, 1);
  TEMFWriter::Put16(d, 8);
  for (uint32_t v : {0u, 0u, 0u, 0u, 1u, 0u}) TEMFWriter::Put32(d, v);
  for (uint8_t v : {B, G, R, uint8_t(0), uint8_t(0), uint8_t(0), uint8_t(0), uint8_t(0)}) d.push_back(v);
  return d;
}

TEST(EMFRecords, PalettePicturesKeepTheirColours) {
  TRef<THtImageConverter> conv(new THtImageConverter);
  THtDocumentConverter::RegisterImageConverter(conv);
  // The pixels follow a palette of one entry: offBits is 40 + 4 past the header.
  auto stretch = [](uint32_t Rop, const Bytes& Dib) {
    Bytes p(16, 0);
    for (uint32_t v : {0u, 0u, 0u, 0u, 1u, 1u, 80u, 44u, 124u, 4u, 0u, Rop, 10u, 10u}) TEMFWriter::Put32(p, v);
    p.insert(p.end(), Dib.begin(), Dib.end());
    return p;
  };
  const Bytes Blue = DIB8(255, 0, 0), Grey = DIB8(0x40, 0x40, 0x40);
  std::vector<THtBitmapData> p = Pictures(Body(TEMFWriter().Raw(81, stretch(0x00CC0020, Blue)).File()));
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].GetPixel(0, 0), 0xFF0000FFu);
  p = Pictures(Body(TEMFWriter().Raw(81, stretch(0x00EE0086, Grey)).Raw(81, stretch(0x008800C6, Blue)).File()));
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].GetPixel(0, 0), 0x400000FFu);
  THtDocumentConverter::UnRegisterImageConverter();
}

TEST(EMFRecords, PatternBlitsAreMapped) {
  // A window of 10 x 10 shown at 100 x 100: the blit's rectangle is scaled as the shapes are.
  TEMFWriter w;
  w.Rec(9, {10, 10}).Rec(11, {100, 100});
  Bytes blit(16, 0);
  for (uint32_t v : {1u, 2u, 3u, 4u, 0x00FF0062u}) TEMFWriter::Put32(blit, v);
  blit.resize(100 - 8, 0);
  w.Raw(76, blit);
  EXPECT_THAT(Body(w.File()), HasSubstr("<rect x=\"10\" y=\"20\" width=\"30\" height=\"40\"  fill=\"#ffffff\"/>"));
}

TEST(EMFRecords, TheTextMappingModeDropsTheExtents) {
  // A flipped and doubled mapping, then the text mapping mode: one logical unit is one device
  // unit again, and extents set under it change nothing; another mode takes extents again.
  const std::string s = Body(Drawing()
                                 .Rec(17, {8}).Rec(9, {10, 10}).Rec(11, {20, -20}).Poly(87, {1, 1, 2, 2})
                                 .Rec(17, {1}).Poly(87, {3, 3, 4, 4})
                                 .Rec(9, {10, 10}).Rec(11, {20, -20}).Poly(87, {5, 5, 6, 6})
                                 .Rec(17, {8}).Rec(9, {10, 10}).Rec(11, {30, 30}).Poly(87, {7, 7, 8, 8})
                                 .File());
  EXPECT_THAT(s, HasSubstr("d=\"M2 -2 4 -4\""));
  EXPECT_THAT(s, HasSubstr("d=\"M3 3 4 4\""));
  EXPECT_THAT(s, HasSubstr("d=\"M5 5 6 6\""));
  EXPECT_THAT(s, HasSubstr("d=\"M21 21 24 24\""));
}

TEST(EMFRecords, GradientRectangles) {
  // Two vertices, the second left of and above the first; a rectangle naming a third vertex
  // is skipped.
  Bytes g(16, 0);
  for (uint32_t v : {2u, 2u, 0u}) TEMFWriter::Put32(g, v);
  for (int32_t v : {50, 40}) TEMFWriter::Put32(g, uint32_t(v));
  for (uint16_t c : {0xFF00, 0, 0, 0}) TEMFWriter::Put16(g, c);
  for (int32_t v : {10, 20}) TEMFWriter::Put32(g, uint32_t(v));
  for (uint16_t c : {0, 0, 0xFF00, 0}) TEMFWriter::Put16(g, c);
  for (uint32_t v : {0u, 1u, 0u, 2u}) TEMFWriter::Put32(g, v);
  const std::string s = Svg(TEMFWriter().Raw(118, g).File());
  EXPECT_THAT(s, HasSubstr("<defs><linearGradient id=\"grad1\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"0\"> <stop offset=\"0%\" "
                           "stop-color=\"#ff0000\"/><stop offset=\"100%\" stop-color=\"#0000ff\"/></linearGradient></defs>"));
  EXPECT_THAT(s, HasSubstr("<rect x=\"10\" y=\"20\" width=\"40\" height=\"20\" fill=\"url(#grad1)\" stroke=\"none\"/>"));
  EXPECT_EQ(Count(s, "<linearGradient"), 1u);
}

TEST(EMFRecords, CommentsSkipGraphicsAndDamage) {
  // An EMF+ comment of DataSize 4 plays nothing.
  EXPECT_EQ(Body(TEMFWriter().Rec(70, {4, 0x2B464D45}).File()), "");
  // Under SkipGraphics shapes go, text stays.
  const TBytes b = Drawing().Rectangle(0, 0, 5, 5).Text(1, 1, u"t").File();
  EXPECT_THAT(Svg(b, true), Not(HasSubstr("<rect")));
  EXPECT_THAT(Svg(b, true), HasSubstr(">t</text>"));
  // A record below 8 bytes empties the picture; type 0xFFFFFFFF ends it with what was drawn.
  EXPECT_EQ(Svg(Drawing().Rectangle(0, 0, 5, 5).Sized(43, 4, {}).File()), "");
  EXPECT_THAT(Body(Drawing().Rectangle(0, 0, 5, 5).Sized(0xFFFFFFFF, 8, {}).Rectangle(0, 0, 7, 7).File()),
              Not(HasSubstr("width=\"7\"")));
  // Counts beyond the record's bytes draw nothing.
  Bytes poly(16, 0);
  TEMFWriter::Put32(poly, 0x40000000);
  EXPECT_EQ(Count(Body(TEMFWriter().Raw(3, poly).Raw(8, Bytes(24, 0xFF)).Raw(2, poly).File()), "<path"), 0u);
}

TEST(EMFRecords, TextBudget) {
  // A picture whose text outgrows its budget is empty, however well its records read.
  TEMFWriter w = Drawing();
  for (int i = 0; i < 20; ++i) w.Rectangle(0, 0, i, i);
  const TBytes b = w.File();
  rtl::TPointerStream s(b.data(), int64_t(b.size()));
  THtEMFImage image(s);
  image.TextBudget = 1000;
  EXPECT_EQ(image.AsSVG(TRect(), String()), u"");
  rtl::TPointerStream again(b.data(), int64_t(b.size()));
  THtEMFImage roomy(again);
  EXPECT_NE(roomy.AsSVG(TRect(), String()), u"");
}

std::string CorpusFile(const char* Name) {
  const char* env = std::getenv("QV_CORPUS");
  return env ? std::string(env) + "/emf/" + Name : std::string();
}

TEST(EMFRecords, DualPicturesAreDrawnOnce) {
  if (CorpusFile("").empty() || !std::filesystem::exists(CorpusFile("SimpleEMF_windows.emf"))) GTEST_SKIP() << "corpus not found (set QV_CORPUS)";
  auto play = [](const char* n) { return Svg(rtl::ReadAllBytes(rtl::UTF8ToUTF16(CorpusFile(n)))); };
  // Its EMF+ records draw nothing themselves and hand everything to a GetDC section.
  const std::string simple = play("SimpleEMF_windows.emf");
  EXPECT_EQ(Count(simple, "<text"), 7u);
  EXPECT_THAT(simple, HasSubstr(">testPDF.pdf</text>"));
  // Its EMF+ records hold paths this player does not draw: the EMF records draw it, each text once.
  const std::string ea = play("EA-test-file-020.emf");
  EXPECT_EQ(Count(ea, ">Veglenke</text>"), 1u);
  EXPECT_EQ(Count(ea, "<text"), 195u);
  EXPECT_EQ(Count(ea, "stroke=\"#000000\" fill=\"none\"/>"), 0u);  // no EMF+ outline
  // The nested picture is drawn from the EMF+ image, not again from the EMF records.
  const std::string nested = play("nested_wmf.emf");
  EXPECT_EQ(Count(nested, "<g transform=\"translate("), 1u);
  EXPECT_EQ(Count(nested, "<ellipse"), Count(nested.substr(nested.find("<g ")), "<ellipse"));
  EXPECT_GT(Count(nested, "<ellipse"), 40u);
  // Only EMF+ records: they draw it.
  const std::string plus = play("test-038.emf");
  EXPECT_GT(Count(plus, "<text"), 200u);
}

// Every corpus EMF plays under the sanitizers; the damaged one gives an empty picture or what
// comes before the damage.
TEST(EMFRecords, CorpusFiles) {
  const std::string dir = CorpusFile("");
  if (dir.empty() || !std::filesystem::is_directory(dir)) GTEST_SKIP() << "corpus not found (set QV_CORPUS)";
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    const std::string s = Svg(rtl::ReadAllBytes(rtl::UTF8ToUTF16(e.path().string())));
    if (e.path().filename().string().rfind("bad_", 0) == 0) continue;
    ++files;
    ASSERT_THAT(s, ::testing::StartsWith("<svg ")) << e.path();
    EXPECT_NE(s.find('>') + 1, s.size() - 6) << e.path() << " draws nothing";
  }
  EXPECT_GE(files, 10);
}

// The EMF pictures inside the corpus's DOCX, XLSX and PPTX packages play too.
TEST(EMFRecords, CorpusPackagePictures) {
  const char* env = std::getenv("QV_CORPUS");
  if (!env || !std::filesystem::is_directory(env)) GTEST_SKIP() << "corpus not found (set QV_CORPUS)";
  int pictures = 0;
  for (const char* kind : {"docx", "xlsx", "pptx"}) {
    const std::string dir = std::string(env) + "/" + kind;
    if (!std::filesystem::is_directory(dir)) continue;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
      TBytes package = rtl::ReadAllBytes(rtl::UTF8ToUTF16(e.path().string()));
      rtl::TPointerStream st(package.data(), int64_t(package.size()));
      rtl::TZipFile zip;
      try {
        zip.Open(&st);
      } catch (const std::exception&) {
        continue;  // not a package this test reads (an encrypted one)
      }
      for (int32_t i = 0; i < zip.FileCount(); ++i) {
        const std::string name = rtl::UTF16ToUTF8(zip.FileName(i));
        if (name.size() < 4 || name.substr(name.size() - 4) != ".emf") continue;
        TBytes emf;
        zip.Read(i, emf);
        ++pictures;
        const std::string s = Svg(emf);
        ASSERT_THAT(s, ::testing::StartsWith("<svg ")) << e.path() << " " << name;
        EXPECT_NE(s.find('>') + 1, s.size() - 6) << e.path() << " " << name << " draws nothing";
      }
    }
  }
  EXPECT_GT(pictures, 0);
}

}  // namespace
}  // namespace qv
