// Shapes as HTML: fills, gradients, outlines, shadows, rotation and flips, pictures, text and
// groups, and colour indexes that name each other.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "office/drawing/shape_library.h"
#include "officeart_writer.h"
#include "rtl/strings.h"

namespace qv {
namespace {

using namespace qvtest;
using ::testing::HasSubstr;
using ::testing::Not;

// Builds a shape directly, without a record stream. Properties keep the order given and repeated
// ids stay separate entries, which the picture test relies on. Values are given unsigned so that
// words such as 0xFF0000FF can be written plainly; the cast to int32_t keeps their bits. The shape
// is given the owner's address, so the owner is declared first in each test and outlives it.
std::unique_ptr<TOfficeArtShape> MakeShape(TTestOwner& Owner, int32_t Type, TRect Anchor,
                                           std::vector<std::pair<uint16_t, uint32_t>> Props, bool DefaultLine = false) {
  auto s = std::make_unique<TOfficeArtShape>(&Owner, DefaultLine);
  s->FShapeType = Type;
  // A fixed id, so expectations can look for shape-id="1024" in the HTML.
  s->FFSP.spid = 1024;
  s->FAnchor = Anchor;
  for (auto& p : Props) s->FProperties.push_back({p.first, int32_t(p.second), {}});
  return s;
}

// Renders with a counter that starts at 0 on each call, so generated ids restart too. A test that
// needs distinct ids across several shapes has to call AsHTML itself with one shared counter.
std::string Html(TOfficeArtShape& Shape, TTestOwner& Owner, const String& Extra = u"position:absolute;") {
  int32_t counter = 0;
  return rtl::UTF16ToUTF8(Shape.AsHTML(&Owner, counter, Extra, nullptr));
}

TEST(OfficeArtRenderer, FilledRectanglesAndTheirOutlines) {
  TTestOwner owner;
  const TRect box(10, 20, 110, 70);
  // Stored colours hold red in the lowest byte, so 0x000000FF comes out as #ff0000 and 0x00FF0000
  // would be blue.
  auto plain = MakeShape(owner, 1, box, {{0x0181, 0x000000FF}});
  const std::string html = Html(*plain, owner);
  EXPECT_THAT(html, HasSubstr(" background: #ff0000;"));
  EXPECT_THAT(html, Not(HasSubstr("border")));
  EXPECT_THAT(html, HasSubstr(" left: 10px; top: 20px; width: 100px; height: 50px;\">"));
  EXPECT_THAT(html, HasSubstr("<div shape-id=\"1024\" style=\"white-space: pre-line;position:absolute; background:"));

  // The last argument turns the default outline on: with no line property at all the shape still
  // gets a plain black border. The first shape has the same fill without it and must have none.
  auto word = MakeShape(owner, 1, box, {{0x0181, 0x000000FF}}, true);
  EXPECT_THAT(Html(*word, owner), HasSubstr(" border: solid black 1px;"));
  // 0x00080000 sets bit 19 and leaves bit 3 clear. The upper half of such a flag word says which
  // flags are given, the lower half their values, so this is an explicit "no" that beats the
  // default outline.
  auto noLine = MakeShape(owner, 1, box, {{0x0181, 0x000000FF}, {0x017F, 0x00080000}}, true);
  EXPECT_THAT(Html(*noLine, owner), Not(HasSubstr("border")));

  // Line widths are in EMU, 12700 to the point. At 96 pixels to 72 points that is 1.33px, written
  // for each side separately.
  auto solid = MakeShape(owner, 1, box, {{0x01C0, 0}, {0x01CB, 12700}});
  EXPECT_THAT(Html(*solid, owner), HasSubstr("border-top: solid #000000 1.33px;border-left: solid #000000 1.33px;"
                                             "border-bottom: solid #000000 1.33px;border-right: solid #000000 1.33px;"));
  auto sides = MakeShape(owner, 1, box, {{0x01C0, 0}, {0x01CB, 12700}, {0x01CE, 2}});
  EXPECT_THAT(Html(*sides, owner), HasSubstr("border-top: dotted #000000 1.33px;border-left: dotted #000000 1.33px;"
                                             "border-bottom: dotted #000000 1.33px;border-right: dotted #000000 1.33px;"));
  // A line switched off by the line style flags.
  auto off = MakeShape(owner, 1, box, {{0x0181, 0xFF}, {0x01C0, 0}, {0x01FF, 0x00080000}});
  EXPECT_THAT(Html(*off, owner), Not(HasSubstr("border")));
}

TEST(OfficeArtRenderer, FillsThatDrawNothing) {
  TTestOwner owner;
  auto empty = MakeShape(owner, 1, TRect(0, 0, 10, 10), {});
  EXPECT_EQ(Html(*empty, owner), "");
  auto transparent = MakeShape(owner, 1, TRect(0, 0, 10, 10), {{0x0181, 0xFF0000FF}});
  EXPECT_EQ(Html(*transparent, owner), "") << "a fill with the top byte 0xFF is no fill";
  // Bit 20 is set and bit 4 is clear, so the fill is given as switched off although a colour is
  // present. With nothing else to draw, the result is an empty string and not an empty div.
  auto disabled = MakeShape(owner, 1, TRect(0, 0, 10, 10), {{0x0181, 0xFF}, {0x01BF, 0x00100000}});
  EXPECT_EQ(Html(*disabled, owner), "");
  // Opacity is 16.16 fixed point: 0x8000 of 0x10000 is one half, which becomes the alpha byte 80
  // after the colour.
  auto halfOpaque = MakeShape(owner, 1, TRect(0, 0, 10, 10), {{0x0181, 0xFF}, {0x0182, 0x8000}});
  EXPECT_THAT(Html(*halfOpaque, owner), HasSubstr(" background: #ff000080;"));
}

TEST(OfficeArtRenderer, AnEmbeddedObjectKeepsAShapeWithoutFillLineOrText) {
  TTestOwner owner;
  // The owner supplies the object's markup under the id that the shape holds in FExObjRef. Only id
  // 7 is known, so the reference to 8 further down yields no content.
  owner.Objects[7] = u"<svg class=\"object\"></svg>";
  auto shows = MakeShape(owner, 1, TRect(0, 0, 10, 10), {});
  shows->FExObjRef = 7;
  const std::string html = Html(*shows, owner);
  EXPECT_THAT(html, HasSubstr("<div shape-id=\"1024\""));
  EXPECT_THAT(html, HasSubstr("<svg class=\"object\"></svg>"));
  // An object the document cannot draw leaves the shape as empty as before.
  auto unknown = MakeShape(owner, 1, TRect(0, 0, 10, 10), {});
  unknown->FExObjRef = 8;
  EXPECT_EQ(Html(*unknown, owner), "");
}

TEST(OfficeArtRenderer, BoxesAtTheEndsOfTheCoordinateRange) {
  TTestOwner owner;
  // A child anchor from one end of the 32-bit range to the other, outside any group, turned a
  // quarter: the box is kept within 2^29 pixels, so its width and placement stay exact.
  auto s = MakeShape(owner, 1, TRect(), {{0x0181, 0xFF}, {0x0004, 90u << 16}});
  // The left edge goes from -2147483647 to -536870912 and the right edge from 2147483647 to
  // 536870912, so the width is 2^30 and still fits in 32 bits. The unclamped width would be 2^32 -
  // 2, which does not.
  s->FChildAnchor = TRect(INT32_MIN + 1, -5, INT32_MAX, 5);
  EXPECT_EQ(RoundedShapeBounds(s.get()), TRect(-(1 << 29), -5, 1 << 29, 5));
  // The centre is (0, 0) and the quarter turn swaps the sides: the 10 pixel side becomes the
  // width, hence left -5, and the 2^30 side becomes the height, hence top -536870912.
  EXPECT_THAT(Html(*s, owner), HasSubstr(" left: -5px; top: -536870912px; height: 1073741824px; width: 10px;\">"));
}

TEST(OfficeArtRenderer, RotationAndFlips) {
  TTestOwner owner;
  struct Case {
    uint32_t Rotation;
    uint32_t Flags;
    const char* Placement;
    const char* Transform;
  };
  // Angles are 16.16 degrees, so 90 is 90 << 16. For 90 and 270 the box is written with its sides
  // swapped about the same centre: 200 x 100 around (110, 70) becomes 100 x 200 at left 60, top
  // -30, and the CSS rotation turns it back over the anchor. 45 and 135 stay unswapped, which pins
  // both ends of that range.
  const Case cases[] = {
      {90u << 16, 0, " left: 60px; top: -30px; height: 200px; width: 100px;\">", "transform:  rotate(90deg);"},
      {270u << 16, 0x40, " left: 60px; top: -30px; height: 200px; width: 100px;\">",
       "transform:  scale(-1, 1) rotate(270deg);"},
      {45u << 16, 0x80, " left: 10px; top: 20px; width: 200px; height: 100px;\">", "transform:  scale(1, -1) rotate(45deg);"},
      {135u << 16, 0xC0, " left: 10px; top: 20px; width: 200px; height: 100px;\">",
       "transform:  scale(-1, -1) rotate(135deg);"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Placement);
    auto s = MakeShape(owner, 1, TRect(10, 20, 210, 120), {{0x0181, 0xFF}, {0x0004, c.Rotation}});
    // Bit 0x40 mirrors left to right and 0x80 top to bottom. CSS applies a transform list from
    // right to left, so the shape is rotated first and mirrored afterwards; the order in the
    // expected strings matters.
    s->FFSP.flags = c.Flags;
    const std::string html = Html(*s, owner);
    EXPECT_THAT(html, HasSubstr(c.Placement));
    EXPECT_THAT(html, HasSubstr(c.Transform));
  }
}

TEST(OfficeArtRenderer, Gradients) {
  TTestOwner owner;
  // A focus of 50 puts the second colour in the middle and the fill colour at both ends. No second
  // colour is given here, so the middle is fully transparent white, #ffffff00.
  auto focus = MakeShape(owner, 1, TRect(0, 0, 10, 10), {{0x0181, 0xFF}, {0x0180, 7}, {0x018C, 50}});
  EXPECT_THAT(Html(*focus, owner),
              HasSubstr(" background: linear-gradient(to bottom,#ff0000 0%, #ffffff00 50%,#ff0000 100%);"));
  auto angled = MakeShape(owner, 1, TRect(0, 0, 10, 10),
                          {{0x0181, 0xFF}, {0x0180, 7}, {0x018B, 90 * 300000}, {0x0183, 0xFF0000}});
  EXPECT_THAT(Html(*angled, owner), HasSubstr(" background: linear-gradient(90deg,#ff0000 0%, #0000ff 100%);"));

  // Shade colours: red at 0 and blue at one half; an array that claims more than it holds draws none.
  Bytes stops;
  // Each stop is 8 bytes: a colour, then its position in 16.16 fixed point. 0x8000 is therefore
  // 50%.
  Put32(stops, 0x0000FF);
  Put32(stops, 0);
  Put32(stops, 0xFF0000);
  Put32(stops, 0x8000);
  auto shade = MakeShape(owner, 1, TRect(0, 0, 10, 10), {{0x0181, 0xFF}});
  shade->FProperties.push_back({0x0197, 0, ArrayData(2, 8, stops)});
  EXPECT_THAT(Html(*shade, owner), HasSubstr(" background: linear-gradient(to bottom, #ff0000 0%,#0000ff 50%);"));
  // Three stops of 8 bytes need 24 bytes, but only 16 follow the header. The whole gradient is
  // dropped; the two stops that would fit are not drawn.
  shade->FProperties.back().Complex = ArrayData(3, 8, stops);
  EXPECT_EQ(FillShadeGradient(shade.get(), &shade->FProperties.back()), u"");
}

TEST(OfficeArtRenderer, GradientsReachGeometryAsSVGDefinitions) {
  // The preset shape takes its outline from the shape library, so the library is started before
  // anything is rendered.
  StartShapeLibrary();
  TTestOwner owner;
  // A preset and a custom geometry with the same two-colour gradient: each gets a gradient
  // element with its own id, and its paint refers to it, never to CSS text.
  auto preset = MakeShape(owner, 5, TRect(0, 0, 100, 100), {{0x0181, 0xFF}, {0x0180, 7}, {0x0183, 0xFF0000}});
  Bytes pts;
  // Three points of two 32-bit coordinates each, which matches the count of 3 and the element size
  // of 8 passed to ArrayData below.
  for (int32_t v : {0, 0, 100, 0, 100, 100}) Put32(pts, uint32_t(v));
  auto custom = MakeShape(owner, 0, TRect(0, 0, 100, 100), {{0x0181, 0xFF}, {0x0180, 7}, {0x0183, 0xFF0000}});
  custom->FProperties.push_back({0x0145, 0, ArrayData(3, 8, pts)});
  // Both shapes share this counter, as shapes on one page do, so the ids run on from oagrad1 to
  // oagrad2. With a counter each, both would define oagrad1 and one paint could refer to the other
  // shape's gradient.
  int32_t counter = 0;
  const std::string a = rtl::UTF16ToUTF8(preset->AsHTML(&owner, counter, u"", nullptr));
  const std::string b = rtl::UTF16ToUTF8(custom->AsHTML(&owner, counter, u"", nullptr));
  for (const std::string& html : {a, b}) {
    EXPECT_THAT(html, HasSubstr("<linearGradient id=\"oagrad"));
    EXPECT_THAT(html, HasSubstr("<stop offset=\"0%\" stop-color=\"#ff0000\"/><stop offset=\"100%\" stop-color=\"#0000ff\"/>"));
    EXPECT_THAT(html, Not(HasSubstr("fill=\"linear-gradient")));
  }
  EXPECT_THAT(a, HasSubstr("url(#oagrad1)"));
  EXPECT_THAT(b, HasSubstr("fill=\"url(#oagrad2)\""));
}

TEST(OfficeArtRenderer, ShapeTypesAndSystemColours) {
  TTestOwner owner;
  auto ellipse = MakeShape(owner, 3, TRect(0, 0, 10, 10), {{0x0181, 0xFF}});
  // The marker X; shows where the caller's style lands: after the white-space rule and before the
  // style that comes from the shape type.
  EXPECT_THAT(Html(*ellipse, owner, u"X;"), HasSubstr("white-space: pre-line;X;border-radius: 50%;"));
  auto rounded = MakeShape(owner, 2, TRect(0, 0, 10, 10), {{0x0181, 0xFF}});
  EXPECT_THAT(Html(*rounded, owner, u"X;"), HasSubstr("X; border-radius: 20px;"));

  struct Case {
    const char* Name;
    std::vector<std::pair<uint16_t, uint32_t>> Props;
    uint32_t Expected;
  };
  // A top byte of 0x10 makes the colour a reference: 0xF0 names the fill and 0xF7 is followed here
  // from the line back to the fill. When the references form a loop, the low bytes of the last one
  // are taken as a plain colour, so 0x100000F7 ends as red F7. The expected values are ARGB, with
  // red moved up from the low byte: 0x00112233 gives 0xFF332211.
  const Case cases[] = {
      {"fill names itself", {{0x0181, 0x100000F0}}, 0xFFF00000},
      {"fill and line name each other", {{0x0181, 0x100000F1}, {0x01C0, 0x100000F7}}, 0xFFF70000},
      {"line colour through the fill", {{0x0181, 0x100000F1}, {0x01C0, 0x00112233}}, 0xFF332211},
      {"low system index", {{0x0181, 0x10000005}}, 0xFFEEEEEE},
      {"scheme colour", {{0x0181, 0x08000002}}, 0xFF0A0B0C},
      {"transparent", {{0x0181, 0xFF123456}}, 0},
  };
  // The scheme index moves to the top byte for the look-up: 0x08000002 asks the owner for
  // 0x02000000.
  owner.Colors[0x02000000] = 0x0C0B0A;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto s = MakeShape(owner, 1, TRect(0, 0, 10, 10), c.Props);
    EXPECT_EQ(PropertyColor(s.get(), &owner, 0x0181, 0), c.Expected);
  }
  // A scheme colour cannot be resolved without an owner, and the result is then 0, the same as
  // transparent.
  EXPECT_EQ(OfficeArtColor(nullptr, 0x08000002, nullptr), 0u);
}

TEST(OfficeArtRenderer, ShadowsAndTextPlacement) {
  TTestOwner owner;
  // 28575 EMU at 9525 to the pixel is 3px for the horizontal offset, and the opacity 0x8000 gives
  // the alpha 80. The vertical offset and the blur have no property here, so the 2px values are
  // defaults. 0x00020002 has both the "given" bit and the value bit set; the shape without a
  // shadow below has only the first.
  auto s = MakeShape(owner, 1, TRect(0, 0, 10, 10),
                     {{0x0181, 0xFF}, {0x0201, 0x00808080}, {0x0204, 0x8000}, {0x0205, 28575}, {0x023F, 0x00020002},
                      {0x0087, 1}});
  const std::string html = Html(*s, owner);
  EXPECT_THAT(html, HasSubstr("box-shadow: 3px 2px 2px #80808080;"));
  EXPECT_THAT(html, HasSubstr("<div style=\"position: absolute; top: 50%; width:100%; transform: translatey(-50%);\">"));
  auto noShadow = MakeShape(owner, 1, TRect(0, 0, 10, 10), {{0x0181, 0xFF}, {0x0201, 0x808080}, {0x023F, 0x00020000}});
  EXPECT_THAT(Html(*noShadow, owner), Not(HasSubstr("box-shadow")));
}

TEST(OfficeArtRenderer, PicturesInStoredOrder) {
  TTestOwner owner;
  owner.SetDrawGraphics(true);
  owner.AddPicture(u"PNG", TBytes{1, 2, 3});
  owner.AddPicture(u"JPEG", TBytes{4, 5, 6});
  // Picture numbers count from 1 while the index in the HTML counts from 0, so 2, 1, 9, 2 asks for
  // indexes 1 and 0, then a picture that does not exist, then a repeat. The first two are drawn,
  // in that order and not in the order of the store.
  auto s = MakeShape(owner, 75, TRect(0, 0, 40, 30),
                     {{0x0104, 2}, {0x0104, 1}, {0x0104, 9}, {0x0104, 2}, {0x0107, 0xFFFFFF}});
  const std::string html = Html(*s, owner);
  const size_t jpeg = html.find("<img index=\"1\" style=\"position: absolute;left: 0px; top: 0px; \" "
                                "src=\"data:image/JPEG;base64,BAUG\" loading=\"lazy\" width=\"40\"/>");
  const size_t png = html.find("<img index=\"0\"");
  ASSERT_NE(jpeg, std::string::npos) << html;
  ASSERT_NE(png, std::string::npos);
  EXPECT_LT(jpeg, png);
  EXPECT_EQ(html.find("<img index=\"1\"", jpeg + 1), std::string::npos) << "a picture named twice is drawn once";
  // One call for each image drawn, none for the missing or the repeated picture. This is checked
  // before the shape is rendered again.
  EXPECT_EQ(owner.TransparentCalls, (std::vector<uint32_t>{0xFFFFFF, 0xFFFFFF}));
  owner.FEmbedImages = false;
  owner.FImageURLPrefix = u"pic:";
  EXPECT_THAT(Html(*s, owner), HasSubstr("src=\"pic:1\""));
  // Without graphics no image is written, but the shape still has content.
  owner.SetDrawGraphics(false);
  const std::string text = Html(*s, owner);
  EXPECT_THAT(text, Not(HasSubstr("<img")));
  EXPECT_THAT(text, HasSubstr("shape-id"));
}

TEST(OfficeArtRenderer, PictPicturesArePlayedNotLinked) {
  TTestOwner owner;
  owner.SetDrawGraphics(true);
  // A version 1 picture of 10 x 10 that ends at once.
  owner.AddPicture(u"PICT", TBytes{0, 12, 0, 0, 0, 0, 0, 10, 0, 10, 0x11, 0x01, 0xFF});
  auto s = MakeShape(owner, 75, TRect(0, 0, 10, 10), {{0x0104, 1}});
  const std::string html = Html(*s, owner);
  // Browsers cannot show PICT data, so the picture has to arrive as SVG drawing and not as an
  // image link.
  EXPECT_THAT(html, Not(HasSubstr("data:image/PICT")));
  EXPECT_THAT(html, HasSubstr("<svg"));
}

TEST(OfficeArtRenderer, PictureFills) {
  TTestOwner owner;
  owner.SetDrawGraphics(true);
  // 100 bytes give 136 base64 characters, longer than the 76 at which MIME encoders break lines,
  // so the newline check below has something to catch.
  owner.AddPicture(u"PNG", TBytes(100, 7));
  auto tiled = MakeShape(owner, 1, TRect(0, 0, 20, 20), {{0x0186, 1}, {0x0180, 1}});
  const std::string html = Html(*tiled, owner);
  EXPECT_THAT(html, HasSubstr("<div style=\"position: absolute;overflow:hidden;left: 0px; top: 0px; width: 20px;"));
  // The background keeps its data on one line, which a CSS string needs.
  EXPECT_THAT(html, HasSubstr(" background: url('data:image/PNG;base64,BwcH"));
  EXPECT_EQ(html.find('\n'), std::string::npos);
  // A picture the document serves by name stays a link: a CSS url, a pattern's image, and no
  // paint at all for a preset, which draws data URLs only.
  owner.FEmbedImages = false;
  owner.FImageURLPrefix = u"pic:";
  EXPECT_THAT(Html(*tiled, owner), HasSubstr(" background: url('pic:0');"));
  auto custom = MakeShape(owner, 0, TRect(0, 0, 20, 20), {{0x0186, 1}, {0x0180, 1}});
  Bytes pts;
  for (int32_t v : {0, 0, 100, 100}) Put32(pts, uint32_t(v));
  custom->FProperties.push_back({0x0145, 0, ArrayData(2, 8, pts)});
  const std::string linked = Html(*custom, owner);
  EXPECT_THAT(linked, HasSubstr("<image xlink:href=\"pic:0\"/></pattern></defs><path stroke=\"none\"  fill=\"url(#img1)\""));
  StartShapeLibrary();
  auto preset = MakeShape(owner, 5, TRect(0, 0, 20, 20), {{0x0186, 1}, {0x0180, 1}});
  EXPECT_THAT(Html(*preset, owner), Not(HasSubstr("pic:0")));
  // Embedding is switched back on because the stretched picture is expected as a data URL. Without
  // the tile fill type the picture becomes an img element and not a CSS background.
  owner.FEmbedImages = true;
  auto stretched = MakeShape(owner, 1, TRect(0, 0, 20, 20), {{0x0186, 1}});
  EXPECT_THAT(Html(*stretched, owner), HasSubstr("<img style=\"position: absolute;\" src=\"data:image/PNG;base64,"));
}

TEST(OfficeArtRenderer, TextParagraphsAndBullets) {
  TTestOwner owner;
  owner.Fonts[0] = u"Arial";
  auto s = MakeShape(owner, 202, TRect(0, 0, 100, 50), {});
  s->FText = u"one\rtwo";
  TCSSStyleSet none;
  // Run positions count from 1. The text has 7 characters and the run covers 8, one more for the
  // closing paragraph mark that the text does not hold. Passing "li" as the bullet asks for list
  // items.
  s->AddParagraphRun(1, 8, none, u"li", 0);
  TCSSStyleSet big;
  big.SetValue(u"font-size", u"20pt");
  s->AddCharacterRun(1, 8, big, 0, -1);
  const std::string html = Html(*s, owner);
  EXPECT_THAT(html, HasSubstr("<ul><li style=\"font-size:20pt;position:relative;margin-left: 10px;margin-right: 10px;\">"
                              "<span style=\"font-size:20pt;\">one<br></span></li><li"));
  EXPECT_THAT(html, HasSubstr("two</span></li></ul></div>"));

  // A character bullet stands in front of the text, a font with "li" in its name changes nothing.
  auto c = MakeShape(owner, 202, TRect(0, 0, 100, 50), {});
  c->FText = u"x";
  c->AddParagraphRun(1, 1, none, u"<span style=\"font-family: 'Calibri'\">&#8226;</span>", 0);
  const std::string bullet = Html(*c, owner);
  EXPECT_THAT(bullet, HasSubstr("\"><span style=\"font-family: 'Calibri'\">&#8226;</span>x</div>"));
  EXPECT_THAT(bullet, Not(HasSubstr("<ul>")));

  // Paragraphs inside outline levels above 0 are list items; where two levels meet the earlier
  // wins, whether the levels are looked up in order or not.
  for (bool negative : {false, true}) {
    auto levels = MakeShape(owner, 202, TRect(0, 0, 100, 50), {});
    levels->FText = u"abcdefgh";
    // Each entry is a length and a level: 3 characters at level 0, then 4 at level 1. Counted from
    // 0, "d" stands at 3, where the two ranges meet, and stays a div; "e" at 4 is inside level 1
    // and becomes a list item.
    levels->FMasterTextProps = {{3, 0}, {4, 1}};
    // A negative length makes the range ends run 3, 7, 5. They no longer rise, so a search that
    // counts on sorted ends cannot be used, yet the HTML must stay the same.
    if (negative) levels->FMasterTextProps.push_back({-2, 0});
    for (int32_t start : {1, 4, 5}) levels->AddParagraphRun(start, 1, none, String(), 0);
    const std::string h = Html(*levels, owner);
    EXPECT_THAT(h, HasSubstr("\">a</div><div style=\"position:relative;margin-left: 10px;margin-right: 10px;\">d</div>"
                             "<li style=\"position:relative;margin-left: 10px;margin-right: 10px;\">e</li>"));
  }

  // Lines end at carriage returns inside each paragraph run.
  auto lines = MakeShape(owner, 202, TRect(0, 0, 100, 50), {});
  lines->FText = u"ab\rcd\ref";
  // The runs split the text as "a", "b\rcd" and "\ref", and the last claims one character past the
  // end. The second gives two lines, and the third starts with a carriage return, so it opens with
  // a line that holds only a break.
  for (auto [start, count] : {std::pair{1, 1}, {2, 4}, {6, 4}}) lines->AddParagraphRun(start, count, none, String(), 0);
  std::string texts;
  const std::string linesHtml = Html(*lines, owner);
  const std::string open = "margin-right: 10px;\">";
  // Collects the content of each line's div, from the end of its opening tag to the next closing
  // tag, with a bar after each, so that one comparison checks both the texts and the line count.
  for (size_t at = linesHtml.find(open); at != std::string::npos; at = linesHtml.find(open, at + 1))
    texts += linesHtml.substr(at + open.size(), linesHtml.find("</div>", at) - at - open.size()) + "|";
  EXPECT_EQ(texts, "a|b<br>|cd|<br>|ef|");

  // Without runs the text is one div with the insets.
  auto plain = MakeShape(owner, 202, TRect(0, 0, 100, 50), {});
  plain->FText = u"a<b";
  EXPECT_THAT(Html(*plain, owner),
              HasSubstr("<div style=\"margin-left: 10px;margin-right: 10px;margin-top: 5px;margin-bottom: 5px;\">a&lt;b</div>"));
}

TEST(OfficeArtRenderer, GroupsPlaceTheirChildren) {
  TTestOwner owner;
  auto group = MakeShape(owner, 0, TRect(100, 100, 300, 200), {});
  group->FFSP.flags = 1;
  // The children's coordinates live in this 1000 x 1000 space, which is mapped onto the 200 x 100
  // anchor: x 500 becomes 100 + 500 * 200 / 1000 = 200, and y 500 becomes 100 + 500 * 100 / 1000 =
  // 150.
  group->FGroupRect = TRect(0, 0, 1000, 1000);
  group->FChildren = std::make_unique<TOfficeArtShapes>();
  auto* child = new TOfficeArtShape(&owner, false);
  child->FShapeType = 1;
  child->FChildAnchor = TRect(500, 0, 1000, 500);
  // ShapeBounds is given the child alone and reaches the group's rectangles through FParent.
  // Adding the child to FChildren is a separate link, so the tests set both.
  child->FParent = group.get();
  child->FProperties.push_back({0x0181, 0xFF, {}});
  group->FChildren->Add(child);
  const TRectF b = ShapeBounds(child);
  EXPECT_EQ(b.Left, 200);
  EXPECT_EQ(b.Top, 100);
  EXPECT_EQ(b.Right, 300);
  EXPECT_EQ(b.Bottom, 150);
  const std::string html = Html(*group, owner);
  EXPECT_THAT(html, HasSubstr("isgroup=\"true\""));
  // The child is placed at its mapped coordinates, 200 and 100, not at an offset from the group's
  // own corner.
  EXPECT_THAT(html, HasSubstr("position: absolute; background: #ff0000; left: 200px; top: 100px; width: 100px; height: 50px;"));

  // A chain of groups deeper than the bound is drawn down to the bound and no further.
  TOfficeArtShape* parent = group.get();
  for (int i = 0; i < 100; ++i) {
    auto* g = new TOfficeArtShape(&owner, false);
    g->FFSP.spid = uint32_t(5000 + i);
    g->FParent = parent;
    g->FChildren = std::make_unique<TOfficeArtShapes>();
    parent->FChildren->Add(g);
    parent = g;
  }
  const std::string deep = Html(*group, owner);
  // The outer group is depth 0 and 5000 is depth 1, so 5062 is depth 63 and 5064 is depth 65. Id
  // 5063, at depth 64, is left unchecked.
  EXPECT_THAT(deep, HasSubstr("shape-id=\"5062\""));
  EXPECT_THAT(deep, Not(HasSubstr("shape-id=\"5064\"")));
  ShapeBounds(parent);  // bounded, whatever the chain's length
}

}  // namespace
}  // namespace qv
